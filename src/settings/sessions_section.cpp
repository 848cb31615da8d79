/*
 * Lists the account's tokens as rows and revokes one by its id. load() fetches the list,
 * apply_load() keeps it in tokens_ and refresh_rows() turns it into rows through token_row().
 * revoke() hands over to the send_revoke coroutine, whose answer comes back through apply_revoke()
 * and starts a new load. Whether tokens_ holds a value tells a first load from a later one.
 */
#include "settings/sessions_section.h"

#include <charconv>

#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "sdk/api/settings.h"
#include "settings/dates.h"
#include "view_failure.h"

namespace sessions {

std::string format_date(const std::optional<std::string>& text) {
    return settings::local_date(text);
}

TokenRow token_row(const sdk::SettingsTokensIndexResult& token) {
    TokenRow row;
    row.id = token.id;
    // QML gets the id as text because a JavaScript number is exact only up to 2^53, and a 64-bit
    // id can be larger.
    row.id_text = QString::number(token.id);
    row.name = token.name;
    row.is_current = token.is_current;
    row.meta = i18n::translate_with("settings.created", {{"date", format_date(token.created_at)}});
    if (token.last_used_at) {
        row.meta += " \u00B7 ";
        row.meta += i18n::translate_with("settings.last_used", {{"date", format_date(token.last_used_at)}});
    }
    return row;
}

}  // namespace sessions

namespace settings {

namespace {

using sessions::TokenRow;

kit::RecordRoles<TokenRow> token_roles() {
    return {
        kit::role("token_id", &TokenRow::id_text),
        kit::role("name", &TokenRow::name),
        kit::role("is_current", &TokenRow::is_current),
        kit::role("meta", &TokenRow::meta),
    };
}

// The revoke runs to its end even when the section goes first; its answer then goes nowhere.
QCoro::Task<> send_revoke(QPointer<SessionsSection> section, std::shared_ptr<sdk::ApiClient> api, std::int64_t id) {
    auto pending = bridge::spawn_network(&sdk::settings::revoke_token, std::move(api), id);
    auto result = co_await std::move(pending);
    // The pointer is looked at only after the wait, since the section can be destroyed while the
    // request runs.
    if (!bridge::alive(section)) co_return;
    section->apply_revoke(result);
}

}  // namespace

SessionsSection::SessionsSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : QObject(parent), api_(std::move(api)), rows_(token_roles()) {
    // The rows carry translated words and have to be made again; tokens_ and the load state stay
    // as they are.
    i18n::on_language_changed(this, [this] { refresh_rows(); });
    load();
}

void SessionsSection::load() {
    if (!api_) return;
    if (!tokens_) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_] { return sdk::settings::list_tokens(api); },
        [](SessionsSection& self, sdk::Result<std::vector<sdk::SettingsTokensIndexResult>> result) {
            self.apply_load(std::move(result));
        });
}

void SessionsSection::apply_load(sdk::Result<std::vector<sdk::SettingsTokensIndexResult>> result) {
    if (result) {
        tokens_ = std::move(*result);
        load_ = kit::LoadState::done();
        refresh_rows();
    } else {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load the sessions")});
        // Only a failure before the first list shows as failed; later the old rows and the ready
        // state remain.
        if (!tokens_) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
    }
    Q_EMIT changed();
}

void SessionsSection::revoke(const QString& id) {
    const std::string text = id.toStdString();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "42" passes, while "42x" stops early, "+42" and " 42" do
    // not parse, and a value beyond 64 bits sets the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return;
    if (api_) send_revoke(this, api_, value);
}

void SessionsSection::apply_revoke(const sdk::Result<void>& result) {
    if (!result) view_failure::handle(result.error(), {.report = view_failure::Report::api("revoke a session")});
    // Loads after a failure too, so the rows show what the service now holds.
    load();
}

void SessionsSection::refresh_rows() {
    std::vector<TokenRow> rows;
    if (tokens_) {
        rows.reserve(tokens_->size());
        for (const auto& token : *tokens_) rows.push_back(sessions::token_row(token));
    }
    // With no list yet this leaves the model empty.
    rows_.replace(std::move(rows));
}

}  // namespace settings
