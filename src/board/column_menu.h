#pragma once

// A kanban column's menu and what it opens: the ellipsis trigger's entries (Edit, Delete), the
// column form and the column delete dialog of one board page. The entries act on the column as
// the board holds it at the click; a column that is gone meanwhile, or a board that went back to
// loading, makes them do nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <string>

#include "board/column_delete_dialog.h"
#include "board/column_edit.h"
#include "dropdown.h"

namespace column_menu {

// Fills the dropdown: at least 220 wide, "Edit" with the pencil, then "Delete" with the trash
// in the danger style.
void entries(kit::PopupMenu& menu, std::function<void()> edit, std::function<void()> remove);
// "%{column} column menu" for the trigger's tooltip, in the interface language.
QString tooltip(const QString& column_name);

}  // namespace column_menu

namespace board {

class ColumnMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)
    Q_PROPERTY(board::ColumnEdit* form READ form CONSTANT)
    Q_PROPERTY(board::ColumnDelete* remover READ remover CONSTANT)

public:
    explicit ColumnMenu(QObject* parent = nullptr);

    BoardView* view() const;
    void set_view(BoardView* view);
    ColumnEdit* form() { return &form_; }
    ColumnDelete* remover() { return &remover_; }

    // The entries of one column's dropdown (made on first use, kept while the menu lives).
    Q_INVOKABLE dropdown::MenuBuilder* builder(const QString& column_id);
    // The column form for the column as the board holds it now; nothing when it is gone.
    Q_INVOKABLE void edit(const QString& column_id);
    // The delete dialog for the column; nothing when it is gone.
    Q_INVOKABLE void remove(const QString& column_id);
    // The empty form of a new column (the adder tile).
    Q_INVOKABLE void open_new();
    // "%{column} column menu" for the trigger's tooltip.
    Q_INVOKABLE QString tooltip(const QString& column_name) const;

Q_SIGNALS:
    void view_changed();

private:
    QPointer<BoardView> view_;
    ColumnEdit form_;
    ColumnDelete remover_;
    std::map<std::string, dropdown::MenuBuilder*> builders_;
};

}  // namespace board
