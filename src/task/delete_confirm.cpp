/*
 * Checks that a delete may be offered, words the question and opens its dialog; confirming only
 * emits a signal, so the deleting is left to whoever connects to it.
 */
#include "task/delete_confirm.h"

#include <QQuickItem>

#include "i18n.h"
#include "task/dialogs.h"
#include "task/model.h"

namespace delete_confirm {

std::optional<QString> body(const task::TaskDetail& detail, const std::optional<abilities::Abilities>& abilities) {
    if (!detail.task()) return std::nullopt;
    const std::string title = detail.task()->title;
    if (!abilities::has(abilities, "tasks_delete")) return std::nullopt;
    std::string text = i18n::translate_with("board.task_delete_body", {{"title", title}});
    if (abilities::has(abilities, "history_revert")) text += "\n" + i18n::translate("board.task_delete_restore_hint");
    return QString::fromStdString(text);
}

DeleteConfirm::DeleteConfirm(QString body, QObject* panel, QObject* parent)
    : QObject(parent), body_(std::move(body)), panel_(panel) {}

void DeleteConfirm::confirm() {
    if (panel_) Q_EMIT delete_requested();
}

DeleteConfirm* confirm_delete(QQuickItem* parent, const task::TaskDetail& detail,
                              const std::optional<abilities::Abilities>& abilities, QObject* panel) {
    // The guards run before anything is allocated, so a refusal has nothing to free.
    auto text = body(detail, abilities);
    if (!text) return nullptr;
    // Made without a parent: open_dialog hands it to the dialog, which then owns it, or deletes it
    // when opening fails, so the pointer must not be returned then.
    auto* confirm = new DeleteConfirm(std::move(*text), panel);
    return task::open_dialog(parent, "DeleteDialog", confirm) ? confirm : nullptr;
}

}  // namespace delete_confirm
