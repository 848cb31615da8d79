#include "board/board_composer.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTimer>

#include "board/board_layout.h"
#include "board/view.h"

namespace board {

BoardComposer::BoardComposer(BoardView& view) : QObject(&view), view_(view) {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool BoardComposer::eventFilter(QObject* watched, QEvent* event) {
    // A press anywhere in the composer's window outside an empty composer closes it; seen once,
    // at the window, before any item takes it. The card's rectangle is in that window's
    // coordinates: a press in another window is no press outside it.
    if (event->type() != QEvent::MouseButtonPress || !composer_.composer() || !watched->isWindowType() || !card_ ||
        static_cast<QObject*>(card_->window()) != watched) {
        return QObject::eventFilter(watched, event);
    }
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton) {
        const auto& open = *composer_.composer();
        const QQuickItem& card = *card_;
        composer_.record(open.serial, QRectF(card.mapToScene(QPointF(0, 0)), card.size()), open.has_text);
        if (composer_.closes_on_press(press->scenePosition())) close();
    }
    return QObject::eventFilter(watched, event);
}

QString BoardComposer::column() const {
    return composer_.composer() ? QString::fromStdString(composer_.composer()->column_id) : QString();
}

bool BoardComposer::closing() const { return composer_.composer() && composer_.composer()->closing; }

quint64 BoardComposer::serial() const { return composer_.composer() ? composer_.composer()->serial : 0; }

void BoardComposer::open(const QString& column_id) {
    const std::string id = column_id.toStdString();
    if (!composer_.open(id)) {
        // Open here already (open() refuses nothing else): the input takes the focus.
        Q_EMIT focus_wanted();
        return;
    }
    // The composer stands at the list's top: the list scrolls there.
    view_.layout().scroll_list_to(id, 0);
    Q_EMIT changed();
}

bool BoardComposer::submit(const QString& text, bool open) {
    if (!composer_.accepts_submit()) return false;
    const QString title = text.trimmed();
    if (title.isEmpty()) return false;
    view_.board().create_task(composer_.composer()->column_id, title.toStdString(), open);
    return true;
}

void BoardComposer::record(QQuickItem* card, bool has_text) {
    if (!composer_.composer()) return;
    card_ = card;
    composer_.record(composer_.composer()->serial,
                     card ? QRectF(card->mapToScene(QPointF(0, 0)), card->size()) : QRectF(), has_text);
}

void BoardComposer::close() {
    const auto serial = composer_.close();
    if (!serial) return;
    Q_EMIT changed();
    QPointer<BoardComposer> self(this);
    QTimer::singleShot(task_composer::close_delay, this, [self, serial = *serial] {
        if (self && self->composer_.finish(serial)) Q_EMIT self->changed();
    });
}

void BoardComposer::drop() {
    composer_.drop();
    Q_EMIT changed();
}

void BoardComposer::restore(const QString& column_id, const QString& title) {
    open(column_id);
    Q_EMIT text_wanted(title);
}

}  // namespace board
