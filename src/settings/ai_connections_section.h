#pragma once

// The AI connections page of the settings: the user's connections grouped under the providers
// the service offers, a check again and a delete per connection, and the form that adds one.
// AiConnectionsSectionView.qml draws it.
//
//   auto* section = new settings::AiConnectionsSection(api, parent);   // GET /settings/ai at once
//   section->remove("c1");    // the row goes at once, then DELETE; either way a reload follows
//   section->check("c2");     // POST /settings/ai/c2/check, then a reload

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kit/popup_menu.h"
#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/instant.h"
#include "sdk/models/ai_connections.h"
#include "settings/ai_connection_form.h"
#include "settings/ai_connections.h"

namespace sdk {
class ApiClient;
}

namespace settings {

// One provider card as the view draws it.
struct ProviderCard {
    std::string value;
    QString label;
    QString description;  // "ai.providers.{value}"
    QString logo;         // "icons/ai/{value}.svg", or empty: the letter is shown
    QString letter;       // the label's first character
    QString color;        // "#RRGGBB", "foreground", or empty for the theme's neutral colour
    double tint = 0.25;   // the logo box's share of the colour
    QObject* connections = nullptr;  // the card's rows (a list model)
    bool operator==(const ProviderCard&) const = default;
};

class AiConnectionsSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // Failed only while no list came: a later failed load keeps the list shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* cards READ cards CONSTANT)
    Q_PROPERTY(QQuickWindow* window READ window WRITE set_window NOTIFY window_changed)

public:
    // What the rows use of the clock and the zone; tests fix them.
    struct Services {
        std::function<sdk::Instant()> now;
        QTimeZone zone;
        static Services real();
    };

    explicit AiConnectionsSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);
    AiConnectionsSection(std::shared_ptr<sdk::ApiClient> api, Services services, QObject* parent = nullptr);
    ~AiConnectionsSection() override;

    // The last answer of GET /settings/ai, with the removals made since; none before the first.
    const std::optional<sdk::SettingsAiIndexResult>& data() const { return data_; }
    kit::LoadState load_state() const { return load_; }
    QAbstractItemModel* cards() { return &cards_; }
    const std::vector<ProviderCard>& card_records() const { return cards_.records(); }
    // The rows of the card of this provider value; nullptr when there is no such card.
    const kit::RecordListModel<ai_connections::ConnectionRow>* rows_of(const std::string& value) const;

    // The window that shows the section: the one whose dialog closes after an add.
    QQuickWindow* window() const { return window_; }
    void set_window(QQuickWindow* window);

    // GET /settings/ai; the answer replaces the data, a failure keeps what is shown.
    Q_INVOKABLE void load();
    // A load's answer: replaces the data and the cards.
    void apply(sdk::SettingsAiIndexResult answer);
    // POST /settings/ai/{id}/check, then a reload; a refusal toasts the error's text.
    Q_INVOKABLE void check(const QString& id);
    // Takes the connection out at once, then DELETE /settings/ai/{id} and a reload.
    Q_INVOKABLE void remove(const QString& id);
    // The row menu of a connection: "Check again", "Delete", and the warning when agents use it.
    Q_INVOKABLE void fill_menu(kit::PopupMenu* menu, const QString& id);
    // The form of the card at `index` (a copy of its provider), kept until drop_form; nullptr for
    // no such card. The form's added connection closes the dialog, toasts and reloads.
    Q_INVOKABLE settings::ConnectionForm* new_form(int index);
    // The form's dialog closed: the form goes (an answer on its way is dropped).
    Q_INVOKABLE void drop_form(settings::ConnectionForm* form);
    // A form made a connection.
    void on_connection_added();

Q_SIGNALS:
    void changed();
    void window_changed();

private:
    void refresh();

    std::shared_ptr<sdk::ApiClient> api_;
    Services services_;
    std::optional<sdk::SettingsAiIndexResult> data_;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    kit::RecordListModel<ProviderCard, &ProviderCard::value> cards_;
    // The rows of every card shown so far, by provider value (kept while the section lives, so a
    // card's delegate keeps its list across reloads).
    std::map<std::string, std::unique_ptr<kit::RecordListModel<ai_connections::ConnectionRow>>> rows_;
    QPointer<QQuickWindow> window_;
};

}  // namespace settings

namespace ai_connections {

// The row menu of a connection: check again, delete at once, and the warning that its agents
// sleep when agents use it. The actions do nothing once the section is gone.
void connection_menu(kit::PopupMenu& menu, const std::string& id, bool agents_use_it,
                     QPointer<settings::AiConnectionsSection> section);

}  // namespace ai_connections
