/*
 * Keeps the last index answer and derives from it a list of provider cards, each pointing to its
 * own list of rows. Loads, checks and removals go out through the bridge, and a check or removal
 * ends in a new load, so the service's list has the last word. Each accepted answer passes through
 * apply to refresh, which rebuilds rows and cards and then signals the change. A generation
 * counter decides which load may still write. Requests can outlive the section, so the code that
 * runs after them holds it through a guarded pointer.
 */
#include "settings/ai_connections_section.h"

#include <QDateTime>
#include <QQmlEngine>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <utility>

#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/dialog_slot.h"
#include "shell/dashboard/dates.h"
#include "view_failure.h"
#include "sdk/api/settings.h"
#include "view_notice.h"

namespace settings {

namespace {

using RowModel = kit::RecordListModel<ai_connections::ConnectionRow>;

// The strings are the names QML reads the fields by, so renaming one also means changing the view.
kit::RecordRoles<ai_connections::ConnectionRow> connection_row_roles() {
    using ai_connections::ConnectionRow;
    return {
        kit::role("connection_id", &ConnectionRow::id),
        kit::role("title", &ConnectionRow::title),
        kit::role("detail", &ConnectionRow::detail),
        kit::role("second_line", &ConnectionRow::second_line),
        kit::role("status", &ConnectionRow::status),
        kit::role("tone", &ConnectionRow::tone),
        kit::role("warns", &ConnectionRow::warns),
    };
}

// The role for the colour field is "accent", not "color". The "connections" role hands out the
// pointer to the card's row model, which rows_ owns, not a copy of the rows.
kit::RecordRoles<ProviderCard> card_roles() {
    return {
        kit::role("value", &ProviderCard::value),
        kit::role("label", &ProviderCard::label),
        kit::role("description", &ProviderCard::description),
        kit::role("logo", &ProviderCard::logo),
        kit::role("letter", &ProviderCard::letter),
        kit::role("accent", &ProviderCard::color),
        kit::role("tint", &ProviderCard::tint),
        kit::role<ProviderCard>("connections", [](const ProviderCard& card) { return QVariant::fromValue(card.connections); }),
    };
}

// The check's and the removal's answers are reported and toasted also when the section has gone
// meanwhile; only the reload needs the section.
QCoro::Task<> send_check(QPointer<AiConnectionsSection> section, std::shared_ptr<sdk::ApiClient> api, std::string id) {
    // The parameters are taken by value because the coroutine outlives its caller; references
    // would dangle once it suspends.
    auto pending = bridge::spawn_network(&sdk::settings::check_ai_connection, std::move(api), std::move(id));
    auto result = co_await std::move(pending);
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("check an AI connection"),
                                              .toast = view_failure::Toast::display_text()});
    }
    // The pointer is tested only after the wait, since the section may have been destroyed during
    // it. The reload also follows a failed check.
    if (section) section->load();
}

QCoro::Task<> send_removal(QPointer<AiConnectionsSection> section, std::shared_ptr<sdk::ApiClient> api, std::string id) {
    auto pending = bridge::spawn_network(&sdk::settings::delete_ai_connection, std::move(api), std::move(id));
    auto result = co_await std::move(pending);
    if (!result)
        view_failure::handle(result.error(), {.report = view_failure::Report::api("remove an AI connection"),
                                              .toast = view_failure::Toast::text("ai.delete_failed")});
    // After a refused removal this reload is what brings back the row that remove had already
    // taken out.
    if (section) section->load();
}

}  // namespace

}  // namespace settings

namespace ai_connections {

// Both actions capture the id and the guarded pointer by value, because they run long after this
// call has returned and the caller's string may be gone.
void connection_menu(kit::PopupMenu& menu, const std::string& id, bool agents_use_it,
                     QPointer<settings::AiConnectionsSection> section) {
    menu.add_action({.label = QString::fromStdString(i18n::translate("ai.recheck")),
                     .icon = "refresh-cw",
                     .on_activate = [section, id] {
                         if (section) section->check(QString::fromStdString(id));
                     }});
    menu.add_action({.label = QString::fromStdString(i18n::translate("common.delete")),
                     .icon = "trash",
                     .on_activate = [section, id] {
                         if (section) section->remove(QString::fromStdString(id));
                     }});
    if (agents_use_it) menu.add_label(QString::fromStdString(i18n::translate("ai.remove_warning")));
}

}  // namespace ai_connections

namespace settings {

AiConnectionsSection::Services AiConnectionsSection::Services::real() {
    return {[] {
                // Splits milliseconds into whole seconds and the rest as nanoseconds: 5,250 ms
                // becomes 5 s and 250,000,000 ns.
                const auto ms = QDateTime::currentMSecsSinceEpoch();
                return sdk::Instant::from_unix(ms / 1000, (ms % 1000) * 1'000'000);
            },
            QTimeZone::systemTimeZone()};
}

AiConnectionsSection::AiConnectionsSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : AiConnectionsSection(std::move(api), Services::real(), parent) {}

AiConnectionsSection::AiConnectionsSection(std::shared_ptr<sdk::ApiClient> api, Services services, QObject* parent)
    : QObject(parent), api_(std::move(api)), services_(std::move(services)), cards_(card_roles()) {
    // Row and card texts are stored already translated, so a new language needs them rebuilt; the
    // kept data is enough and no request is sent.
    i18n::on_language_changed(this, [this] { refresh(); });
    load();
}

AiConnectionsSection::~AiConnectionsSection() = default;

const kit::RecordListModel<ai_connections::ConnectionRow>* AiConnectionsSection::rows_of(const std::string& value) const {
    // rows_ also keeps models of providers that have since left the list, so the current cards are
    // asked first.
    if (!cards_.find(value)) return nullptr;
    const auto found = rows_.find(value);
    return found == rows_.end() ? nullptr : found->second.get();
}

void AiConnectionsSection::set_window(QQuickWindow* window) {
    if (window_ == window) return;
    window_ = window;
    Q_EMIT window_changed();
}

void AiConnectionsSection::load() {
    if (!api_) return;
    // With two loads under way the counter stands at 2. The answer carrying 1 is dropped whichever
    // comes first, and a failure carrying 1 is dropped unreported.
    const std::uint64_t generation = ++load_generation_;
    // A list already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_] { return sdk::settings::ai_index(api); },
        [generation](AiConnectionsSection& self, sdk::Result<sdk::SettingsAiIndexResult> result) {
            if (generation != self.load_generation_) return;
            if (result) {
                self.apply(std::move(result.value()));
                return;
            }
            view_failure::handle(result.error(), {.report = view_failure::Report::api("load the AI connections")});
            // A list already shown stays ready after a failed reload; only a load without a list
            // behind it turns into the failed state.
            if (!self.load_.ready()) self.load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
            self.refresh();
        });
}

void AiConnectionsSection::apply(sdk::SettingsAiIndexResult answer) {
    data_ = std::move(answer);
    // Must be set before refresh, whose signal makes the view read the load state again.
    load_ = kit::LoadState::done();
    refresh();
}

void AiConnectionsSection::check(const QString& id) {
    // The returned task is not kept: a QCoro task starts at once and runs on after its handle is
    // gone.
    if (api_) send_check(this, api_, id.toStdString());
}

void AiConnectionsSection::remove(const QString& id) {
    // Copied before the list is touched, and used for both the local removal and the request.
    const std::string connection = id.toStdString();
    if (data_) {
        auto& list = data_->connections;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.id == connection; }), list.end());
        refresh();
    }
    if (api_) send_removal(this, api_, connection);
}

void AiConnectionsSection::fill_menu(kit::PopupMenu* menu, const QString& id) {
    if (!menu) return;
    bool warns = false;
    // Applies the same rule as the row's warns field, so the two must change together. An id not
    // in the data gives a menu without the warning.
    if (data_)
        for (const auto& connection : data_->connections)
            if (connection.id == id.toStdString()) warns = connection.agents_count && *connection.agents_count > 0;
    ai_connections::connection_menu(*menu, id.toStdString(), warns, this);
}

ConnectionForm* AiConnectionsSection::new_form(int index) {
    // The negative test has to come before the cast, which would turn -1 into a huge index. The
    // index counts providers in the order refresh builds the cards.
    if (!data_ || index < 0 || std::size_t(index) >= data_->providers.size()) return nullptr;
    auto* form = new ConnectionForm(api_, data_->providers[std::size_t(index)], this);
    // Keeps the QML engine's garbage collector from deleting the form. It lives until drop_form,
    // or until the section, its parent, is destroyed.
    QQmlEngine::setObjectOwnership(form, QQmlEngine::CppOwnership);
    QPointer<AiConnectionsSection> section(this);
    connect(form, &ConnectionForm::connection_added, this, [section] {
        if (section) section->on_connection_added();
    });
    return form;
}

void AiConnectionsSection::drop_form(ConnectionForm* form) {
    // The parent test limits this to forms made by this section. Deletion waits for the event
    // loop, so a handler of the form that is still running can finish.
    if (form && form->parent() == this) form->deleteLater();
}

void AiConnectionsSection::on_connection_added() {
    // The guarded pointer is null once the window is gone; the notice and the reload still follow.
    if (window_) kit::DialogSlot::instance().close(window_);
    view_notice::show_for(view_notice::Kind::Success, QString::fromStdString(i18n::translate("ai.added")));
    load();
}

void AiConnectionsSection::refresh() {
    // Before the first answer there is nothing to build, but the load state may have changed, so
    // the signal is still sent.
    if (!data_) {
        Q_EMIT changed();
        return;
    }
    // Read once, so all rows of one rebuild measure their age from the same instant.
    const auto now = services_.now ? services_.now() : Services::real().now();
    const QTimeZone zone = services_.zone;
    const ai_connections::TimeAgo time_ago = [now, zone](const sdk::Instant& then) {
        return dashboard::time_ago(then, now, zone).toStdString();
    };
    std::vector<ProviderCard> cards;
    cards.reserve(data_->providers.size());
    for (const auto& provider : data_->providers) {
        // The first sight of a provider inserts an empty pointer, filled on the next line. Later
        // rebuilds reuse that model and replace only its rows, so the pointer held by the card
        // stays the same.
        auto& rows = rows_[provider.value];
        if (!rows) rows = std::make_unique<RowModel>(connection_row_roles());
        rows->replace(ai_connections::connection_rows(
            ai_connections::connections_of(data_->connections, provider),
            [&](const sdk::AiConnection& connection) { return ai_connections::connection_row(connection, time_ago, zone); }));
        ProviderCard card;
        card.value = provider.value;
        card.label = QString::fromStdString(provider.label);
        card.description = QString::fromStdString(i18n::translate("ai.providers." + provider.value));
        card.logo = QString::fromStdString(ai_connections::provider_logo_path(provider.value).value_or(""));
        card.letter = ai_connections::first_character(provider.label);
        card.color = ai_connections::provider_color(provider.value);
        card.tint = ai_connections::logo_tint(provider.value);
        card.connections = rows.get();
        cards.push_back(std::move(card));
    }
    // Cards compare their rows by pointer, so a card with only its rows changed equals its old
    // record; row changes travel through the row model. The rows are filled first, so a new card
    // never points to an unfilled list.
    cards_.replace(std::move(cards));
    Q_EMIT changed();
}

}  // namespace settings
