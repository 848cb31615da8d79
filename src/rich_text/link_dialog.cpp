/*
 * Turns a typed address into a link on the editor and then hands the keyboard focus back. Both
 * ways out, apply and dismiss, end in return_focus, which uses finished_ to act once; apply tests
 * the same flag first, so a second press changes nothing.
 */
#include "rich_text/link_dialog.h"

#include <QPointer>
#include <QTimer>

#include <utility>

#include "rich_text/editor.h"
#include "rich_text/unicode.h"

namespace rich_text {

std::string link_target(std::string_view typed, bool remove) {
    if (remove) return {};
    const std::string_view text = unicode::trim(typed);
    if (text.empty()) return {};
    if (text.find("://") != std::string_view::npos || text.starts_with("mailto:")) return std::string(text);
    return "https://" + std::string(text);
}

LinkForm::LinkForm(EditorCore& editor, std::string href, QObject* parent)
    : QObject(parent), editor_(editor), text_(QString::fromStdString(href)), editing_(!href.empty()) {}

LinkForm* LinkForm::open(EditorCore& editor, QObject* parent) {
    if (!editor.editable || !editor.editing) return nullptr;
    return new LinkForm(editor, editor.document.link_at_caret().value_or(std::string()), parent);
}

void LinkForm::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    Q_EMIT changed();
}

void LinkForm::apply(bool remove) {
    if (finished_) return;
    if (editor_.editable && editor_.editing) editor_.apply_link(true, link_target(text_.toStdString(), remove));
    // finished_ is still false here, so a dismiss() made while done() is handled queues the focus
    // request, and the call below then returns at once.
    Q_EMIT done();
    return_focus();
}

void LinkForm::dismiss() { return_focus(); }

void LinkForm::return_focus() {
    // Once: the dialog's close after apply comes here again.
    if (std::exchange(finished_, true)) return;
    // After the dialog has closed and given the focus back to the window.
    EditorCore* editor = &editor_;
    QObject* context = parent() ? parent() : this;
    // The callback captures the editor and not the form, which may be gone by then; it is dropped
    // if the context object is destroyed first.
    QTimer::singleShot(0, context, [editor] {
        if (editor->on_request_focus) editor->on_request_focus();
    });
}

}  // namespace rich_text
