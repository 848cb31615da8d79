#pragma once

// The one way a view shows a short notice in the window's toasts (kit::Toasts): a localised
// text by its key, shown on the UI thread (from another thread it is handed to it).
//
//   view_notice::show(view_notice::Kind::Success, "task.copied");
//
// Failures do not come here directly: view_failure::handle shows theirs, after the report and
// the rollback.

#include <string_view>

#include <QString>

namespace view_notice {

enum class Kind { Info, Success, Error };

// The translation of `key`.
void show(Kind kind, std::string_view key);
// A text already made (a message of the service); an empty text shows nothing.
void show_text(Kind kind, QString text);

}  // namespace view_notice
