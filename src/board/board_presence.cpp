/*
 * Notes when input last reached the application and, on each timer tick, derives the away state
 * from that time and the application's state. The list of people is separate from the timer and
 * changes only through refresh().
 */
#include "board/board_presence.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

#include "board/overlay_host.h"
#include "board/view.h"

namespace board {

BoardPresence::BoardPresence(BoardView& view) : QObject(&view), view_(view), last_input_(view.now()) {
    // Installed on the application object, the filter sees events meant for other objects too, so
    // input outside the board also counts.
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
    timer_ = new QTimer(this);
    timer_->setInterval(std::chrono::seconds(2));
    connect(timer_, &QTimer::timeout, this, &BoardPresence::report);
    timer_->start();
}

bool BoardPresence::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        last_input_ = view_.now();
        break;
    default:
        break;
    }
    // The filter only observes: the base call returns false, so the event still reaches its
    // target.
    return QObject::eventFilter(watched, event);
}

void BoardPresence::report() {
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
    view_.board().set_presence(view_.overlay().shown_task(), presence::is_away(active, view_.now(), last_input_));
}

void BoardPresence::refresh() {
    const Board& board = view_.board();
    people_ = presence::people_on_board(board.viewers(), board.peers(), board.agents(), view_.services().user_id());
}

}  // namespace board
