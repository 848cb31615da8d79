/*
 * Links a board view's mode to a dropdown and its trigger. Picking a row sends its value to the
 * view, whose mode_changed signal is forwarded so that icon and label are read again. The mode is
 * never cached here but read from the view each time.
 */
#include "board/view_menu.h"

#include <QTimer>

#include "board/view.h"
#include "i18n.h"

namespace view_menu {

const Mode& mode_of(int value) {
    for (const Mode& mode : modes) {
        if (mode.value == value) return mode;
    }
    return modes[0];
}

void items(kit::PopupMenu& menu, int current, std::function<void(int)> choose) {
    menu.set_min_width(220);
    for (const Mode& mode : modes) {
        kit::MenuAction row = dropdown::menu_row(QString::fromLatin1(mode.icon),
                                                 QString::fromStdString(i18n::translate(mode.label_key)));
        row.checked = mode.value == current;
        // Captures copies because the row is activated after this function has returned.
        row.on_activate = [choose, value = mode.value] { choose(value); };
        menu.add_action(std::move(row));
    }
}

}  // namespace view_menu

namespace board {

ViewMenu::ViewMenu(QObject* parent) : QObject(parent) {
    QPointer<ViewMenu> self(this);
    builder_ = new dropdown::MenuBuilder(
        [self](kit::PopupMenu& menu) {
            if (!self) return;
            view_menu::items(menu, self->mode(), [self](int value) {
                // On the next turn: the dropdown closes first, then the page changes under it.
                QTimer::singleShot(0, self, [self, value] {
                    // Both pointers are checked again, since either object may have gone by this
                    // turn. The cast needs the values in modes to match BoardView::Mode.
                    if (self && self->view_) self->view_->set_mode(BoardView::Mode(value));
                });
            });
        },
        this);
}

BoardView* ViewMenu::view() const { return view_.data(); }

void ViewMenu::set_view(BoardView* view) {
    if (view_ == view) return;
    // Without this, the previous view would keep triggering mode_changed.
    QObject::disconnect(connection_);
    view_ = view;
    if (view_) connection_ = connect(view_, &BoardView::mode_changed, this, &ViewMenu::mode_changed);
    Q_EMIT view_changed();
    // Icon and label derive from the view, so swapping it can change both.
    Q_EMIT mode_changed();
}

// With no view, 0 selects the "square-kanban" icon.
int ViewMenu::mode() const { return view_ ? int(view_->mode()) : 0; }

QString ViewMenu::icon() const { return QString::fromLatin1(view_menu::mode_of(mode()).icon); }

QString ViewMenu::label_key() const { return QString::fromLatin1(view_menu::mode_of(mode()).label_key); }

}  // namespace board
