#pragma once

// The "Devices" section: the account's API tokens (this app, the CLI, other devices) with when
// each was made and last used, the one this app signs in with marked, and a Revoke button on
// every other. A revoke is sent at once (no confirmation) and the list is loaded again after
// it, whether it went through or not.
//
//   auto* section = new settings::SessionsSection(api);   // loads at once
//   section->revoke(QStringLiteral("42"));                // DELETE /settings/tokens/42, then a reload
//   SessionsSectionView.qml { section: section }          the view

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/models/account.h"
#include "sdk/result.h"

namespace sdk {
class ApiClient;
}

namespace sessions {

// The local calendar date ("%d.%m.%Y") of an RFC 3339 date-time with its offset; "" without a
// value or for any other text.
std::string format_date(const std::optional<std::string>& text);

// One token as its row shows it.
struct TokenRow {
    std::int64_t id = 0;
    QString id_text;   // the id in decimal: the button's "revoke-{id}" and what revoke() takes
    std::string name;  // as it came
    bool is_current = false;
    std::string meta;  // "Created 05.03.2025 · Last used 06.03.2025"
    bool operator==(const TokenRow&) const = default;
};
// The created text always (its date may be empty), then " · " and the last-used text when the
// token has a last use.
TokenRow token_row(const sdk::SettingsTokensIndexResult& token);

}  // namespace sessions

namespace settings {

class SessionsSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // Ready once a list came, and kept while later loads run or fail (until then the view shows
    // its skeleton, also after a failed first load).
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    // Roles: token_id (text), name, is_current, meta.
    Q_PROPERTY(kit::RecordListModelBase* rows READ rows CONSTANT)

public:
    // Starts the first load at once.
    explicit SessionsSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);

    kit::LoadState load_state() const { return load_; }
    const std::optional<std::vector<sdk::SettingsTokensIndexResult>>& tokens() const { return tokens_; }
    kit::RecordListModelBase* rows() { return &rows_; }
    const std::vector<sessions::TokenRow>& row_records() const { return rows_.records(); }

    // GET /settings/tokens; a failure is reported and changes nothing.
    Q_INVOKABLE void load();
    // DELETE /settings/tokens/{id} (the id in decimal, as the row's token_id gives it), then a
    // reload either way. A text that is no 64-bit integer sends nothing.
    Q_INVOKABLE void revoke(const QString& id);

    // What the continuations do with the answers.
    void apply_load(sdk::Result<std::vector<sdk::SettingsTokensIndexResult>> result);
    void apply_revoke(const sdk::Result<void>& result);

Q_SIGNALS:
    void changed();

private:
    void refresh_rows();

    std::shared_ptr<sdk::ApiClient> api_;
    std::optional<std::vector<sdk::SettingsTokensIndexResult>> tokens_;
    kit::LoadState load_;
    kit::RecordListModel<sessions::TokenRow> rows_;
};

}  // namespace settings
