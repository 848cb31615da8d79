#pragma once

// The one way a view shows a short notice in the window's toasts (kit::Toasts): a localised
// text by its key, shown on the UI thread (from another thread it is handed to it).
//
//   view_notice::show(view_notice::Kind::Success, "task.copied");
//   view_notice::show_for(view_notice::Kind::Success, text, {.label = undo, .run = undo_it, .id = "undo"});
//
// Failures do not come here directly: view_failure::handle shows theirs, after the report and
// the rollback.

#include <functional>
#include <string_view>

#include <QString>

namespace view_notice {

enum class Kind { Info, Success, Warning, Error };

// A button on the toast: runs once and dismisses it. An empty label: no button.
struct Action {
    QString label;
    std::function<void()> run;
    QString id;  // the button's element id
};

// The translation of `key`; the toast stays until it is closed.
void show(Kind kind, std::string_view key);
// A text already made (a message of the service); an empty text shows nothing. The toast stays
// until it is closed or its action is used.
void show_text(Kind kind, QString text, Action action = {});
// The same, hiding itself after the toasts' usual delay when still shown.
void show_for(Kind kind, QString text, Action action = {});

}  // namespace view_notice
