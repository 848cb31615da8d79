/*
 * Backs the general settings page, whose settings are saved in two ways. Theme and language are
 * stored locally, then handed to the shared account queue without waiting for an answer.
 * Notification changes go through this section's own queue, one request at a time, and the rows
 * change when an answer arrives: load and save answers both end in apply(). The sending coroutine
 * shares that queue, so saves can outlive the section; the queue has no lock, so queueing and
 * sending must stay on one thread.
 */
#include "settings/general_section.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "appearance.h"
#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "prefs.h"
#include "sdk/api/settings.h"
#include "settings/general.h"
#include "view_failure.h"

namespace settings {

namespace {

kit::RecordRoles<ChannelRow> channel_roles() {
    return {kit::role("channel_id", &ChannelRow::id), kit::role("on", &ChannelRow::on)};
}

kit::RecordRoles<EventRow> event_roles() {
    return {kit::role("event_id", &EventRow::id), kit::role("checked", &EventRow::checked)};
}

QVariantMap option(const QVariant& value, const QString& label) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

// A name other than "light" or "dark", known or not, becomes System.
sdk::AccountTheme account_theme(const std::string& theme) {
    if (theme == "light") return sdk::AccountTheme::Light;
    if (theme == "dark") return sdk::AccountTheme::Dark;
    return sdk::AccountTheme::System;
}

}  // namespace

const std::vector<std::string>& shown_events() {
    // The order here is the order of the rows. apply() shows an event only if it is listed here
    // and offered by the service, so a new event needs its name added.
    static const std::vector<std::string> events{"assigned",       "mentioned",      "commented",
                                                 "task_started",   "task_overdue",   "task_completed",
                                                 "agent_finished", "automation"};
    return events;
}

std::vector<std::string> list_without(const std::vector<std::string>& list, const std::string& name) {
    std::vector<std::string> out;
    out.reserve(list.size());
    std::copy_if(list.begin(), list.end(), std::back_inserter(out), [&](const std::string& entry) { return entry != name; });
    return out;
}

sdk::UpdateNotificationsRequest channel_update(const std::string& channel, bool on) {
    sdk::UpdateNotificationsRequest request;
    // Sets one member and leaves the rest unset, so the request says nothing of the other
    // channels. A name that is neither desktop nor mobile counts as email.
    if (channel == "desktop") request.notify_desktop = on;
    else if (channel == "mobile") request.notify_mobile = on;
    else request.notify_email = on;
    return request;
}

sdk::UpdateNotificationsRequest event_update(const std::vector<std::string>& from, const std::string& name,
                                             bool checked) {
    // Removed before being added, so a repeated tick makes no duplicate: from {a, b}, ticking a
    // gives {b, a} and unticking it gives {b}. Chosen events without a row stay in the list.
    // Unticking the last one sends an empty list, not an unset member.
    auto names = list_without(from, name);
    if (checked) names.push_back(name);
    std::vector<sdk::NotificationEvent> events;
    events.reserve(names.size());
    for (const auto& entry : names) events.push_back(sdk::NotificationEvent::from_name(entry));
    sdk::UpdateNotificationsRequest request;
    request.notification_events = std::move(events);
    return request;
}

GeneralSection::GeneralSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : QObject(parent), api_(std::move(api)), channels_(channel_roles()), events_(event_roles()) {
    // The theme labels are translated on each read, so a language change must make the view read
    // them again.
    i18n::on_language_changed(this, [this] { Q_EMIT changed(); });
    load();
}

GeneralSection::~GeneralSection() = default;

QString GeneralSection::theme() const { return QString::fromStdString(prefs::current().theme); }

QString GeneralSection::language() const { return QString::fromStdString(i18n::current_locale()); }

QVariantList GeneralSection::theme_options() const {
    QVariantList out;
    for (const char* value : {"system", "light", "dark"}) {
        out.append(option(QString::fromLatin1(value),
                          QString::fromStdString(i18n::translate(std::string("settings.theme_") + value))));
    }
    return out;
}

QVariantList GeneralSection::language_options() const {
    // The languages' own names, whatever the interface language.
    return {option(QStringLiteral("ru"), QStringLiteral("Русский")), option(QStringLiteral("en"), QStringLiteral("English"))};
}

QString GeneralSection::email() const {
    return notifications_ ? QString::fromStdString(notifications_->email) : QString();
}

void GeneralSection::choose_theme(const QString& theme) {
    const std::string value = theme.toStdString();
    // Stored and applied before the save is queued, so without a client the theme still changes
    // locally.
    prefs::store_theme(value);
    appearance::apply_prefs(value);
    sdk::AccountSettingsUpdate update;
    update.theme = account_theme(value);
    if (api_) general::save_account_settings_in_order(api_, std::move(update));
    Q_EMIT changed();
}

void GeneralSection::choose_language(const QString& locale) {
    const std::string value = locale.toStdString();
    prefs::set_language(value);
    sdk::AccountSettingsUpdate update;
    // Sets the locale alone, so a waiting theme save isn't covered by it and both are sent.
    update.locale = sdk::AccountLocale::from_wire(i18n::account_locale(value));
    if (api_) general::save_account_settings_in_order(api_, std::move(update));
    Q_EMIT changed();
}

void GeneralSection::set_channel(const QString& channel, bool on) {
    save_notifications(channel_update(channel.toStdString(), on));
}

void GeneralSection::set_event(const QString& event, bool checked) {
    if (!notifications_) return;
    // Each event save carries the whole list, so a click builds on the last list sent while saves
    // are unanswered. With {assigned} answered, ticking mentioned and then commented sends
    // {assigned, mentioned}, then {assigned, mentioned, commented}; built on the answer, the
    // second would lose mentioned.
    const auto& from = events_sent_ ? *events_sent_ : notifications_->events;
    auto request = event_update(from, event.toStdString(), checked);
    std::vector<std::string> sent;
    for (const auto& entry : *request.notification_events) sent.push_back(std::string(entry.wire()));
    events_sent_ = std::move(sent);
    save_notifications(std::move(request));
}

void GeneralSection::load() {
    if (!api_) return;
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_] { return sdk::settings::notifications_show(api); },
        [](GeneralSection& self, sdk::Result<sdk::SettingsNotificationsShowResult> result) {
            if (!result) {
                view_failure::handle(result.error(),
                                     {.report = view_failure::Report::api("load the notification settings")});
                // Once an answer has been shown, a failed load leaves the rows and the ready state
                // alone.
                if (!self.load_.ready())
                    self.load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
                Q_EMIT self.changed();
                return;
            }
            self.apply(std::move(result.value()));
        });
}

namespace {

// Not tied to the section's life: saves go on when the user opens another section, and their
// failures are still told.
QCoro::Task<> send_queued(QPointer<GeneralSection> section, std::shared_ptr<sdk::ApiClient> api,
                          std::shared_ptr<GeneralSection::SaveQueue> saves) {
    while (!saves->queued.empty()) {
        auto request = std::move(saves->queued.front());
        saves->queued.pop_front();
        // Read before the request is moved away; save_finished() needs it to keep its count.
        const bool events = request.notification_events.has_value();
        auto pending = bridge::spawn_network(&sdk::settings::update_notifications, api, std::move(request));
        auto result = co_await std::move(pending);
        if (QCoreApplication::closingDown()) co_return;
        if (bridge::alive(section)) {
            // A live section reports the failure itself in save_finished(), so it is told once.
            section->save_finished(std::move(result), events);
        } else if (!result) {
            view_failure::handle(result.error(), {.report = view_failure::Report::api("save the notification settings"),
                                                  .toast = view_failure::Toast::text("settings.save_failed")});
        }
    }
    // Nothing suspends between the empty check and this line, so no request can be queued in
    // between and left without a sender.
    saves->sending = false;
}

}  // namespace

void GeneralSection::save_notifications(sdk::UpdateNotificationsRequest request) {
    if (!api_) return;
    // Counted when queued, not when sent, so events_sent_ lasts until the last waiting event save
    // is answered.
    if (request.notification_events) ++event_saves_;
    saves_->queued.push_back(std::move(request));
    if (saves_->sending) return;
    // Set before the call, because the coroutine runs at once up to its first suspension.
    saves_->sending = true;
    send_queued(this, api_, saves_);
}

void GeneralSection::save_finished(sdk::Result<sdk::SettingsNotificationsShowResult> result, bool events) {
    // Comes before the failure check so that failed saves are counted off too; after the last one,
    // the next click builds on the service's list again.
    if (events && --event_saves_ == 0) events_sent_.reset();
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("save the notification settings"),
                                              .toast = view_failure::Toast::text("settings.save_failed")});
        // The rows still show the last answer; nothing to undo.
        return;
    }
    apply(std::move(result.value()));
}

void GeneralSection::apply(sdk::SettingsNotificationsShowResult settings) {
    notifications_ = std::move(settings);
    load_ = kit::LoadState::done();
    // These ids are the names channel_update() tests for, so the two must change together.
    channels_.replace({{"desktop", notifications_->channels.desktop},
                       {"mobile", notifications_->channels.mobile},
                       {"email", notifications_->channels.email}});
    std::vector<EventRow> rows;
    for (const auto& name : shown_events()) {
        const auto& offered = notifications_->event_options;
        if (std::find(offered.begin(), offered.end(), name) == offered.end()) continue;
        const auto& chosen = notifications_->events;
        rows.push_back({name, std::find(chosen.begin(), chosen.end(), name) != chosen.end()});
    }
    events_.replace(std::move(rows));
    Q_EMIT changed();
}

}  // namespace settings
