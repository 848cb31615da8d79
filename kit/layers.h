#pragma once

// The window root's layers above the page: how many dialogs are open (views stop global keys
// while any is) and the toasts, each with a kind, a text and an optional action button.

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "kit/record_list_model.h"

class QJSEngine;
class QQmlEngine;

namespace kit {

// One toast as the list holds it; `kind` is a Toasts::Kind.
struct Toast {
    int id = 0;
    int kind = 0;
    QString text;
    QString action_label;
    std::function<void()> action;
    QString action_id;  // the element id of the action button; empty: "toast-action-" and the id
    bool stays = true;  // waits for the user, who closes it with its close button; else it hides itself
};

class Toasts final : public RecordListModel<Toast> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int dialog_count READ dialog_count NOTIFY dialogs_changed)

public:
    enum class Kind { Info, Success, Warning, Error };
    Q_ENUM(Kind)

    static Toasts& instance();
    static Toasts* create(QQmlEngine*, QJSEngine*);

    // How long a toast that hides itself stays.
    static constexpr int hide_delay_ms = 5000;

    // Shows a toast; the action (empty label: none) runs once and dismisses it. Returns its id.
    // The toast stays until it is used or closed (its close button "toast-close-<id>").
    int show(Kind kind, QString text, QString action_label = {}, std::function<void()> action = {},
             QString action_id = {});
    // The same, dismissed by itself after `hide_after_ms` when still shown.
    int show_for(int hide_after_ms, Kind kind, QString text, QString action_label = {},
                 std::function<void()> action = {}, QString action_id = {});
    Q_INVOKABLE void dismiss(int id);
    Q_INVOKABLE void run_action(int id);

    int dialog_count() const { return dialog_count_; }
    Q_INVOKABLE void dialog_opened();
    Q_INVOKABLE void dialog_closed();

Q_SIGNALS:
    void dialogs_changed();

private:
    Toasts();
    int add(Toast toast);
    int next_id_ = 1;
    int dialog_count_ = 0;
};

}  // namespace kit
