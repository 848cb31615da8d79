/*
 * Brings the panel's editors in line with the task on repeated calls. The stored text goes in on
 * one call only, so later ones leave typing alone, while the right to edit and the mention lists
 * are worked out afresh.
 */
#include "task/description_binding.h"

#include "appearance.h"
#include "avatar.h"
#include "rich_text/editor_view.h"
#include "rich_text/mentions.h"
#include "task/model.h"
#include "task/shared_description.h"

namespace description_editor {

void bind(const task::TaskDetail& detail, const std::optional<abilities::Abilities>& abilities,
          rich_text::RichEditor& description, rich_text::RichEditor& comment, bool& first_load_seen,
          const task::SharedDescription* shared) {
    if (!detail.has_task()) return;
    const sdk::Task task = *detail.task();
    const auto users = detail.member_users();
    auto people = rich_text::MentionCandidate::from(users);
    // The picker shows each person's own picture and colour.
    for (std::size_t i = 0; i < people.size(); ++i)
        people[i].avatar = QVariant::fromValue(avatar::user_avatar(users[i], 22.0 * ui::scale()));

    // Worked out before the flag is raised below: false while unloaded, true on the first loaded
    // call, false on later ones.
    const bool first = detail.is_loaded() && !first_load_seen;
    first_load_seen = first_load_seen || detail.is_loaded();
    if (first) {
        // Stays empty without a body_doc, and set_content then has only the plain body to go by.
        std::optional<sdk::Json> document;
        if (task.body_doc) {
            document = sdk::Json::object();
            for (const auto& [key, value] : *task.body_doc) (*document)[key] = value;
        }
        description.set_content(document, task.body);
    }
    // Uses the flag as just raised, so the call that fills the editor can also unlock it.
    description.set_editable(first_load_seen && task_abilities::text_edit_allowed(abilities, false, shared));
    // Only a new list is handed over: each hand-over redraws the editor.
    if (description.core().mention_people != people) description.set_mention_people(people);
    if (comment.core().mention_people != people) comment.set_mention_people(people);
}

}  // namespace description_editor
