#include "rich_text/composition.h"

#include <QGuiApplication>
#include <QInputMethod>

#include "rich_text/editor.h"

namespace rich_text {

void end_composition(EditorCore& core) {
    if (!core.marked_range) return;
    // Without a GUI application (a program with no window) there is no input method to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::inputMethod()->commit();
        if (!core.marked_range) return;
        QGuiApplication::inputMethod()->reset();
    }
    if (core.marked_range) core.input_unmark();
}

}  // namespace rich_text
