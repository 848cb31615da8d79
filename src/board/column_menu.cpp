/*
 * Fills a column's dropdown with its Edit and Delete rows and leads a click on either to the
 * column form or the delete dialog, both owned by the menu object. A builder is made once per
 * column id and fills the popup through its callback; the click then queues the dialog by id.
 * Setting the view hands the same one to both dialogs, so all three work on one board page.
 */
#include "board/column_menu.h"

#include <QTimer>

#include "board/view.h"
#include "i18n.h"

namespace column_menu {

void entries(kit::PopupMenu& menu, std::function<void()> edit, std::function<void()> remove) {
    menu.set_min_width(220);
    kit::MenuAction edit_row = dropdown::menu_row(QStringLiteral("pencil"), QString::fromStdString(i18n::translate("common.edit")));
    edit_row.on_activate = std::move(edit);
    menu.add_action(std::move(edit_row));
    kit::MenuAction delete_row = dropdown::menu_row(QStringLiteral("trash"),
                                                    QString::fromStdString(i18n::translate("common.delete")),
                                                    std::nullopt, true);
    delete_row.on_activate = std::move(remove);
    menu.add_action(std::move(delete_row));
}

QString tooltip(const QString& column_name) {
    return QString::fromStdString(i18n::translate_with("board.column_menu", {{"column", column_name.toStdString()}}));
}

}  // namespace column_menu

namespace board {

ColumnMenu::ColumnMenu(QObject* parent) : QObject(parent) {}

BoardView* ColumnMenu::view() const { return view_; }

void ColumnMenu::set_view(BoardView* view) {
    // Setting the same view again stops here, so neither dialog is touched and no signal goes out.
    if (view_ == view) return;
    view_ = view;
    form_.set_view(view);
    remover_.set_view(view);
    Q_EMIT view_changed();
}

dropdown::MenuBuilder* ColumnMenu::builder(const QString& column_id) {
    // A first lookup adds a null entry for the id, which the check below fills. The builder's
    // parent is this object, which deletes it; the map only points to it.
    auto& slot = builders_[column_id.toStdString()];
    if (!slot) {
        // The dialogs open on the next turn of the event loop, once the dropdown has closed and
        // handed the focus back to its trigger.
        QPointer<ColumnMenu> self(this);
        slot = new dropdown::MenuBuilder(
            [self, column_id](kit::PopupMenu& menu) {
                column_menu::entries(
                    menu,
                    [self, column_id] {
                        // The menu is the timer's context object, so the queued call is dropped if
                        // the menu is destroyed first.
                        QTimer::singleShot(0, self, [self, column_id] { if (self) self->edit(column_id); });
                    },
                    [self, column_id] {
                        QTimer::singleShot(0, self, [self, column_id] { if (self) self->remove(column_id); });
                    });
            },
            this);
    }
    return slot;
}

void ColumnMenu::edit(const QString& column_id) { form_.open_edit(column_id); }

void ColumnMenu::remove(const QString& column_id) { remover_.open(column_id); }

void ColumnMenu::open_new() { form_.open_new(); }

QString ColumnMenu::tooltip(const QString& column_name) const { return column_menu::tooltip(column_name); }

}  // namespace board
