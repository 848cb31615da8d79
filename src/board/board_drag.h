#pragma once

// The board's card and column drags: the press that grabs, the pointer's moves, the release that
// drops or flies back, and the ghost drawn under the pointer. A drop still settling when a new
// press grabs is landed first, so the new drag starts from where that drop leaves things.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

#include "board/settle.h"

namespace board {

class BoardView;

class BoardDrag final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the board view")
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(QString task_id READ task_id NOTIFY changed)
    // What the ghost shows (set when a drag starts or ends) and where it is (every frame).
    Q_PROPERTY(board::BoardDrag::GhostKind ghost_kind READ ghost_kind NOTIFY changed)
    Q_PROPERTY(QVariantMap ghost READ ghost NOTIFY changed)
    Q_PROPERTY(double ghost_x READ ghost_x NOTIFY ghost_changed)
    Q_PROPERTY(double ghost_y READ ghost_y NOTIFY ghost_changed)

public:
    // What is held: nothing, a card or a column.
    enum class GhostKind : std::uint8_t { None, Card, Column };
    Q_ENUM(GhostKind)

    explicit BoardDrag(BoardView& view);

    const settle::DragSession& session() const { return session_; }
    bool dragging() const { return session_.dragging(); }
    // The pointer that holds the drag is still down.
    bool pointer_held() const { return pointer_held_; }
    QString task_id() const;
    GhostKind ghost_kind() const;
    // The held card's {task_id, width, height, card} or the held column's {column_id, width,
    // height}; empty when nothing is held.
    QVariantMap ghost() const;
    double ghost_x() const;
    double ghost_y() const;

    Q_INVOKABLE bool start_card_drag(const QString& task_id, double grab_x, double grab_y);
    Q_INVOKABLE bool start_column_drag(const QString& column_id, double grab_x, double grab_y);
    Q_INVOKABLE void move(double x, double y);
    // The press ended: over the board it drops, elsewhere it flies back.
    Q_INVOKABLE void release(bool over_board);

    // One frame of the session at `now`, with the auto-scrolls it asks for done; the drop that
    // finished settling, if any, is for land().
    settle::Frame frame(animation::Instant now);
    // Puts a dropped card or column where it fell and lets the board reload again.
    void land(const settle::Drop& drop);
    // The board changed: a held card no longer in the column it was grabbed from (deleted or
    // moved by someone else), or a held column gone, ends the drag at once. Its item went with
    // it and will never report the release.
    void board_changed();
    // Announces the ghost's move and the drag's start or end after a frame.
    void after_frame(bool had_drag);

Q_SIGNALS:
    void changed();
    void ghost_changed();

private:
    // A press that starts a drag lands the drop still settling at once, so that what it grabs
    // is found where that drop leaves it (its source slot read before would be stale).
    void land_settling_drop();
    // A drag began (a drop still settling was applied first): the composer goes, the board holds
    // its reloads.
    bool started(const std::optional<settle::Drop>& pending);

    BoardView& view_;
    settle::DragSession session_;
    bool pointer_held_ = false;
};

}  // namespace board
