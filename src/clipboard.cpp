#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "i18n.h"
#include "kit/layers.h"

namespace clipboard {

void copy_with_toast(std::string text) {
    if (auto* board = QGuiApplication::clipboard()) {
        // Plain text only: no markup or other formats beside it.
        auto* data = new QMimeData;
        data->setText(QString::fromStdString(text));
        board->setMimeData(data);
    }
    kit::Toasts::instance().show(kit::Toasts::Kind::Success, QString::fromStdString(i18n::translate("task.copied")));
}

}  // namespace clipboard
