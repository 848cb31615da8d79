#pragma once

// The board's one task composer as the page drives it: the column it stands in, its closing
// animation, the title it sends, and a press outside its empty card that closes it.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "board/task_composer.h"

namespace board {

class BoardView;

class BoardComposer final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a part of the board view")
    Q_PROPERTY(QString column READ column NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)
    Q_PROPERTY(quint64 serial READ serial NOTIFY changed)

public:
    explicit BoardComposer(BoardView& view);

    const task_composer::ComposerState& state() const { return composer_; }
    QString column() const;
    bool closing() const;
    quint64 serial() const;

    Q_INVOKABLE void open(const QString& column_id);
    // Sends the trimmed title (nothing when empty or while the composer closes); `open` opens the
    // new task once made. Whether it was sent.
    Q_INVOKABLE bool submit(const QString& text, bool open);
    Q_INVOKABLE void close();
    // The open composer's card and whether its title has text: a press outside the card closes
    // it while it is empty. The card is measured at the press, wherever it moved.
    Q_INVOKABLE void record(QQuickItem* card, bool has_text);
    // Removed at once, without the closing animation (a drag began).
    void drop();
    // A create failed: the composer opens again in its column with the title that was sent.
    void restore(const QString& column_id, const QString& title);

Q_SIGNALS:
    void changed();
    void text_wanted(const QString& title);
    // Opening the composer of the column where it already stands: its input takes the focus.
    void focus_wanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BoardView& view_;
    task_composer::ComposerState composer_;
    QPointer<QQuickItem> card_;
};

}  // namespace board
