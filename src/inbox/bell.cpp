/*
 * Turns one notification into the words shown for it. notification_text() takes the actor, lets
 * the kind choose a translated line, fills that line from the JSON payload and adds the button
 * label; badge_text() stands apart and works on a bare count. Nothing is cached, so a call after a
 * language change gives the new wording. Payload values that are missing fall back to a default
 * text or an empty string instead of failing.
 */
#include "inbox/bell.h"

#include "i18n.h"

namespace bell {

std::string action_label(const std::string& kind) {
    if (kind == "mention") return i18n::translate("dashboard.actions.reply");
    if (kind == "agent_run") return i18n::translate("dashboard.actions.review");
    return i18n::translate("dashboard.actions.open");
}

namespace {

// The line of one kind; the key is looked up with a literal so the texts check can see it.
std::string line_for(const inbox::Notification& n, const std::optional<sdk::UserBrief>& actor) {
    const sdk::Json& data = n.data;
    const std::string name = actor ? actor->display_label() : std::string();
    // A title that is missing, not a string or empty becomes the translated untitled text, so the
    // lines below still have something to put in the task's place.
    auto title = inbox::string_at(data, "/task/title");
    const std::string task = title && !title->empty() ? *title : i18n::translate("dashboard.untitled");
    const std::string automation = inbox::string_at(data, "/automation/name").value_or(std::string());
    const std::string text = inbox::string_at(data, "/text").value_or(std::string());
    const auto status = inbox::string_at(data, "/status");
    const auto source = inbox::string_at(data, "/source");

    const std::string& kind = n.kind;
    if (kind == "mention") {
        // An absent source compares unequal to the literal, so such a mention is worded as one in
        // a comment.
        if (source == "description")
            return i18n::translate_with("dashboard.notes_text.mention_description", {{"name", name}, {"task", task}});
        return i18n::translate_with("dashboard.notes_text.mention_comment", {{"name", name}, {"task", task}});
    }
    if (kind == "assigned") return i18n::translate_with("dashboard.notes_text.assigned", {{"name", name}, {"task", task}});
    if (kind == "commented") return i18n::translate_with("dashboard.notes_text.commented", {{"name", name}, {"task", task}});
    if (kind == "agent_run") {
        // Any status but "succeeded", a missing one included, is worded as a failure.
        if (status == "succeeded")
            return i18n::translate_with("dashboard.notes_text.agent_succeeded", {{"name", name}, {"task", task}});
        return i18n::translate_with("dashboard.notes_text.agent_failed", {{"name", name}, {"task", task}});
    }
    if (kind == "automation") {
        // Tests presence, not content: an empty title still picks this line, with the untitled
        // text as its task.
        if (inbox::at_pointer(data, "/task/title"))
            return i18n::translate_with("dashboard.notes_text.automation_task",
                                        {{"name", automation}, {"task", task}, {"text", text}});
        return i18n::translate_with("dashboard.notes_text.automation", {{"name", automation}, {"text", text}});
    }
    if (kind == "task_started") return i18n::translate_with("dashboard.notes_text.task_started", {{"task", task}});
    if (kind == "task_overdue") return i18n::translate_with("dashboard.notes_text.task_overdue", {{"task", task}});
    if (kind == "task_completed") {
        if (actor) return i18n::translate_with("dashboard.notes_text.task_completed", {{"name", name}, {"task", task}});
        return i18n::translate_with("dashboard.notes_text.task_done", {{"task", task}});
    }
    // A kind not handled above shows the task title alone.
    return task;
}

}  // namespace

NotificationText notification_text(const inbox::Notification& notification) {
    NotificationText result;
    result.actor = notification.actor;
    result.text = line_for(notification, result.actor);
    result.action = action_label(notification.kind);
    return result;
}

std::string badge_text(int unread) {
    // A negative count is treated like 0.
    if (unread <= 0) return {};
    if (unread > 99) return "99+";
    return std::to_string(unread);
}

}  // namespace bell
