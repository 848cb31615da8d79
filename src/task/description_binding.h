#pragma once

// The task panel's description editor kept in step with the task record: filled once from the
// first loaded record, editable by the ability "tasks_description", both editors' mention lists
// following the task's people.

#include <optional>

#include "abilities.h"

namespace rich_text {
class RichEditor;
}
namespace task {
class SharedDescription;
class TaskDetail;
}

namespace description_editor {

// Runs once when the panel is made and again on every change of the detail. `first_load_seen`
// is the panel's: it turns true at the first bind after the task's load reply, which is the one
// that fills the description. Before it the description stays read-only whatever the ability,
// so that nothing typed into the still empty editor can replace the stored text. A shared
// description still loading its document keeps it read-only too.
void bind(const task::TaskDetail& detail, const std::optional<abilities::Abilities>& abilities,
          rich_text::RichEditor& description, rich_text::RichEditor& comment, bool& first_load_seen,
          const task::SharedDescription* shared = nullptr);

}  // namespace description_editor
