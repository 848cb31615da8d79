#pragma once

// How every place that shows a notification words it: the bell's rows, the dashboard's aside and
// the body of the desktop notice.

#include <optional>
#include <string>

#include "inbox/notification.h"
#include "sdk/models/people.h"

namespace bell {

struct NotificationText {
    std::string text;    // the translated line, placeholders filled
    std::string action;  // the label of the row's action button
    std::optional<sdk::UserBrief> actor;  // absent when "actor" is missing or no UserBrief
};

NotificationText notification_text(const inbox::Notification& notification);
// The action label alone.
std::string action_label(const std::string& kind);

// The unread badge: nothing at 0, the count up to 99, then "99+".
std::string badge_text(int unread);

}  // namespace bell
