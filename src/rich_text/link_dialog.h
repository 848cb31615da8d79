#pragma once

// The link dialog's form: the address typed for the selection of one editor, and applying or
// removing it. The view (LinkDialog.qml) shows it in the kit's dialog and closes the dialog when
// the form says it is done.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <string_view>

namespace rich_text {
class EditorCore;

// The address a typed text stands for: blank (or `remove`) is empty, which removes the link;
// text with "://" or beginning with "mailto:" is kept as typed; anything else gets "https://".
// White space at both ends is dropped first.
std::string link_target(std::string_view typed, bool remove = false);

class LinkForm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the editor")
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY changed)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)

public:
    // A form for the editor, prefilled with the link at its caret; none when the editor is
    // read-only or not in editing mode. The editor must outlive `parent`, which owns the form.
    static LinkForm* open(EditorCore& editor, QObject* parent);

    QString text() const { return text_; }
    void set_text(const QString& text);
    // The caret was on a link when the form opened: the view offers to remove it.
    bool editing() const { return editing_; }
    QString placeholder() const { return QStringLiteral("https://…"); }

    // Saves (remove false) or removes the link as one undo step, then reports done(); the
    // editor asks for the keyboard focus once the current event is over. An editor that became
    // read-only meanwhile is left as it is, and the form still finishes.
    Q_INVOKABLE void apply(bool remove);
    // The dialog closed without applying (Cancel, Escape, a press outside): the editor asks for
    // the keyboard focus back once the current event is over, as after apply.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    // The view closes the dialog.
    void done();

private:
    LinkForm(EditorCore& editor, std::string href, QObject* parent);
    void return_focus();

    EditorCore& editor_;
    QString text_;
    bool editing_ = false;
    bool finished_ = false;
};

}  // namespace rich_text
