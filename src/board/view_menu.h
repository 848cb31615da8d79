#pragma once

// The board's view menu: a ghost button with the current mode's icon and name that opens a
// dropdown of the three modes, the current one checked. Choosing one sets the view's mode, which
// stores it for the project (also when it is the mode already shown).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

#include "dropdown.h"

namespace view_menu {

struct Mode {
    int value;
    const char* name;       // the preference name
    const char* label_key;  // "board.views." + name
    const char* icon;       // "icons/<icon>.svg"
};

inline constexpr std::array<Mode, 3> modes{{
    {0, "kanban", "board.views.kanban", "square-kanban"},
    {1, "list", "board.views.list", "list"},
    {2, "table", "board.views.table", "table"},
}};

// The mode of a value; Kanban for one out of range.
const Mode& mode_of(int value);

// Fills the dropdown: at least 220 wide, one entry per mode in order, the current one checked;
// choosing an entry calls `choose` with its value.
void items(kit::PopupMenu& menu, int current, std::function<void(int)> choose);

}  // namespace view_menu

namespace board {

class BoardView;

class ViewMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)
    // The current mode's icon name and label key, for the trigger.
    Q_PROPERTY(QString icon READ icon NOTIFY mode_changed)
    Q_PROPERTY(QString label_key READ label_key NOTIFY mode_changed)

public:
    explicit ViewMenu(QObject* parent = nullptr);
    BoardView* view() const;
    void set_view(BoardView* view);
    // The builder of the dropdown's entries, made once.
    Q_INVOKABLE dropdown::MenuBuilder* builder() { return builder_; }
    QString icon() const;
    QString label_key() const;

Q_SIGNALS:
    void view_changed();
    void mode_changed();

private:
    int mode() const;

    QPointer<BoardView> view_;
    QMetaObject::Connection connection_;
    dropdown::MenuBuilder* builder_;
};

}  // namespace board
