#pragma once

// The general section of the settings: the interface card (theme and language, kept with the
// account) and the notification card (channels and events, kept only on the service).
//
//   auto* section = new settings::GeneralSection(api);   // starts loading the notifications
//   section->set_channel("email", false);                // PATCH {"notify_email":false}
//   section->set_event("assigned", true);                // PATCH {"notification_events":[...]}
//
// The notification controls are not optimistic: they show what the service's last answer says.
// Each click sends its own request. An event click builds its list from the last list sent
// (while saves are on their way) or else the last answer, so two quick clicks keep both changes;
// and the requests go one at a time, in click order, so the service applies them in that order
// (two at once could arrive the other way round and leave the older list in force).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/api_client.h"
#include "sdk/models/account.h"

namespace settings {

// A channel row: "desktop", "mobile" or "email".
struct ChannelRow {
    std::string id;
    bool on = false;
    bool operator==(const ChannelRow&) const = default;
};

// An event check box, of the fixed eight the service offers.
struct EventRow {
    std::string id;
    bool checked = false;
    bool operator==(const EventRow&) const = default;
};

// The events that get a check box, in the order shown.
const std::vector<std::string>& shown_events();

// The list without every entry equal to `name` (exact bytes), the rest in order.
std::vector<std::string> list_without(const std::vector<std::string>& list, const std::string& name);

// The body of one channel switch: "desktop" and "mobile" their own flag, any other name e-mail.
sdk::UpdateNotificationsRequest channel_update(const std::string& channel, bool on);
// The body of one event check box from the list it starts from: the name taken out, and put at
// the end when checked. Names the client does not know are carried as they are.
sdk::UpdateNotificationsRequest event_update(const std::vector<std::string>& from, const std::string& name,
                                             bool checked);

class GeneralSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    // The theme preference and the interface language now, with their pills' options
    // ({ value, label }).
    Q_PROPERTY(QString theme READ theme NOTIFY changed)
    Q_PROPERTY(QString language READ language NOTIFY changed)
    Q_PROPERTY(QVariantList theme_options READ theme_options NOTIFY changed)
    Q_PROPERTY(QVariantList language_options READ language_options CONSTANT)
    // Of the notification settings: ready once they arrived.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    // Rows: channel_id, on.
    Q_PROPERTY(QObject* channels READ channels_object CONSTANT)
    // Rows: event_id, checked.
    Q_PROPERTY(QObject* events READ events_object CONSTANT)

public:
    explicit GeneralSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);
    ~GeneralSection() override;

    QString theme() const;
    QString language() const;
    QVariantList theme_options() const;
    QVariantList language_options() const;
    kit::LoadState load_state() const { return load_; }
    QString email() const;
    QObject* channels_object() { return &channels_; }
    QObject* events_object() { return &events_; }
    const std::vector<ChannelRow>& channel_rows() const { return channels_.records(); }
    const std::vector<EventRow>& event_rows() const { return events_.records(); }
    const std::optional<sdk::SettingsNotificationsShowResult>& notifications() const { return notifications_; }

    // The theme pill: stored, applied, and sent with the account ({"theme": ...}).
    Q_INVOKABLE void choose_theme(const QString& theme);
    // The language pill: stored, made current, and sent with the account ({"locale": ...}).
    Q_INVOKABLE void choose_language(const QString& locale);
    Q_INVOKABLE void set_channel(const QString& channel, bool on);
    Q_INVOKABLE void set_event(const QString& event, bool checked);

    // GET /settings/notifications; the answer replaces the settings.
    void load();
    // PATCH /settings/notifications with the body; the answer replaces the settings, a failure
    // is reported and toasted ("settings.save_failed") and changes nothing.
    void save_notifications(sdk::UpdateNotificationsRequest request);
    // The answer of a save; `events`: it carried the event list.
    void save_finished(sdk::Result<sdk::SettingsNotificationsShowResult> result, bool events);

Q_SIGNALS:
    void changed();

private:
    void apply(sdk::SettingsNotificationsShowResult settings);

    std::shared_ptr<sdk::ApiClient> api_;
    std::optional<sdk::SettingsNotificationsShowResult> notifications_;
    kit::LoadState load_;
    // The event list of the newest event save asked for, while event saves are on their way.
    std::optional<std::vector<std::string>> events_sent_;
    int event_saves_ = 0;
public:
    // Saves asked for and not answered yet, sent one at a time; shared with the coroutine that
    // sends them, so that what was asked for is still sent when the section is gone.
    struct SaveQueue {
        std::deque<sdk::UpdateNotificationsRequest> queued;
        bool sending = false;
    };

private:
    std::shared_ptr<SaveQueue> saves_ = std::make_shared<SaveQueue>();
    kit::RecordListModel<ChannelRow> channels_;
    kit::RecordListModel<EventRow> events_;
};

}  // namespace settings
