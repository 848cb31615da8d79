#include "kit/layers.h"

#include <QQmlEngine>
#include <QTimer>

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
// The roles of a toast: "toast_id", "kind", "text", "action_label", "action_id", "stays".
RecordRoles<Toast> toast_roles() {
    return {role("toast_id", &Toast::id),
            role<Toast>("kind", [](const Toast& toast) { return Toasts::Kind(toast.kind); }),
            role("text", &Toast::text), role("action_label", &Toast::action_label),
            role("action_id", &Toast::action_id), role("stays", &Toast::stays)};
}
}  // namespace

Toasts::Toasts() : RecordListModel<Toast>(toast_roles()) {}

int Toasts::add(Toast toast) {
    toast.id = next_id_++;
    const int id = toast.id;
    append(std::move(toast));
    return id;
}

int Toasts::show(Kind kind, QString text, QString action_label, std::function<void()> action, QString action_id) {
    return add(Toast{0, int(kind), std::move(text), std::move(action_label), std::move(action), std::move(action_id), true});
}

int Toasts::show_for(int hide_after_ms, Kind kind, QString text, QString action_label, std::function<void()> action,
                     QString action_id) {
    const int id =
        add(Toast{0, int(kind), std::move(text), std::move(action_label), std::move(action), std::move(action_id), false});
    QTimer::singleShot(hide_after_ms, this, [this, id] { dismiss(id); });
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
