#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "view_notice.h"

namespace clipboard {

void copy_with_toast(std::string text) {
    if (auto* board = QGuiApplication::clipboard()) {
        // Plain text only: no markup or other formats beside it.
        auto* data = new QMimeData;
        data->setText(QString::fromStdString(text));
        board->setMimeData(data);
    }
    view_notice::show(view_notice::Kind::Success, "task.copied");
}

}  // namespace clipboard
