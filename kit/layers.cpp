#include "kit/layers.h"

#include <QQmlEngine>

namespace kit {

Toasts& Toasts::instance() {
    static Toasts* toasts = new Toasts;
    return *toasts;
}

Toasts* Toasts::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

namespace {
// The roles of a toast: "toast_id", "kind", "text", "action_label", "action_id".
RecordRoles<Toast> toast_roles() {
    return {role("toast_id", &Toast::id),
            role<Toast>("kind", [](const Toast& toast) { return Toasts::Kind(toast.kind); }),
            role("text", &Toast::text), role("action_label", &Toast::action_label),
            role("action_id", &Toast::action_id)};
}
}  // namespace

Toasts::Toasts() : RecordListModel<Toast>(toast_roles()) {}

int Toasts::show(Kind kind, QString text, QString action_label, std::function<void()> action, QString action_id) {
    const int id = next_id_++;
    append(Toast{id, int(kind), std::move(text), std::move(action_label), std::move(action), std::move(action_id)});
    return id;
}

void Toasts::dismiss(int id) { remove(id); }

void Toasts::run_action(int id) {
    const int row = row_of(id);
    if (row < 0) return;
    // Dismissed first, so an action that shows a new toast or runs again finds this one gone.
    auto action = at(row).action;
    dismiss(id);
    if (action) action();
}

void Toasts::dialog_opened() {
    ++dialog_count_;
    Q_EMIT dialogs_changed();
}

void Toasts::dialog_closed() {
    if (dialog_count_ == 0) return;  // an unmatched close must not drive the count below zero
    --dialog_count_;
    Q_EMIT dialogs_changed();
}

}  // namespace kit
