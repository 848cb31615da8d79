#pragma once

// The program's dropdown menus and popovers over the kit's popup menu and popover:
//
// - MenuPopover (src/MenuPopover.qml): a trigger that opens a popup menu built afresh
//   at every opening, by the C++ builder of a `MenuBuilder` and/or the view's build(menu)
//   handler. Its `OpenedMenu` holds the menu while it is open and drops it on dismissal.
// - `ContextMenu` / `ContextMenuHost` (ContextMenuView.qml): a menu opened at a window
//   position; a newer one replaces the older.
// - `menu_row`: a menu action with icon, label, optional hint and the danger style.
// - the entrance animations (DropIn.qml, FadeIn.qml) and their numbers.
//
//   MenuPopover {
//       menu_id: "view-menu"
//       builder: board.view_menu            // a dropdown::MenuBuilder from a view-model
//       onBuild: (menu) => menu.action({label: "Table", key: "table"})   // or from the view
//       Kit.Button { text: "View" }
//   }

#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "kit/popup_menu.h"

class QJSEngine;
class QQmlEngine;

namespace dropdown {

// A menu handle: the menu lives while a handle does, and goes with the event loop's next turn
// (a view may still be drawing it when the last handle goes).
using MenuHandle = std::shared_ptr<kit::PopupMenu>;
MenuHandle make_menu();

// The drop-in and the fade-in last 220 ms; 1 ms in low-vision mode, so they are there at once.
std::chrono::milliseconds entrance_duration(bool low_vision);
// How far above its resting place a dropping-in element is drawn at progress p (0 to 1).
double drop_in_offset(double progress, double scale);
// The opacity of an entering element at progress p.
double entrance_opacity(double progress);
// Linear progress after `elapsed` of `duration`, 0 to 1.
double entrance_progress(std::chrono::milliseconds elapsed, std::chrono::milliseconds duration);

// The top-left corner of a context menu asked for at `point`: kept inside the window with a
// margin of 8 × scale on every side (the top-left margin wins for a menu larger than the window).
QPointF place_context_menu(QPointF point, QSizeF menu_size, QSizeF window_size, double scale);
inline constexpr double context_menu_margin = 8;
// The element id of a context menu's entrance animation: "context-menu-" and the menu's id.
QString context_menu_element_id(const kit::PopupMenu& menu);

// A menu row: icon (the name in "icons/<name>.svg"), label, an optional hint and the danger
// style. The caller sets `on_activate`.
kit::MenuAction menu_row(QString icon, QString label, std::optional<QString> hint = std::nullopt,
                         bool danger = false);

// A builder of a MenuPopover's items, from a C++ view-model. It is called at every opening with
// an empty menu.
class MenuBuilder final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by view-models")
public:
    using Function = std::function<void(kit::PopupMenu&)>;
    explicit MenuBuilder(Function fill, QObject* parent = nullptr) : QObject(parent), fill_(std::move(fill)) {}
    void fill(kit::PopupMenu& menu) const {
        if (fill_) fill_(menu);
    }

private:
    Function fill_;
};

// The menu of one MenuPopover while it is open. Made with the MenuPopover and kept as long as
// it is; a re-render of the popover's content finds the open menu here instead of building a
// new one.
class OpenedMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(dropdown::MenuBuilder* builder READ builder WRITE set_builder NOTIFY builder_changed)
    Q_PROPERTY(kit::PopupMenu* menu READ menu NOTIFY menu_changed)

public:
    explicit OpenedMenu(QObject* parent = nullptr);
    ~OpenedMenu() override;

    MenuBuilder* builder() const { return builder_; }
    void set_builder(MenuBuilder* builder);
    // For C++ owners that have no MenuBuilder object.
    void set_builder_function(MenuBuilder::Function fill) { fill_ = std::move(fill); }

    kit::PopupMenu* menu() const { return menu_.get(); }

    // The popover's content asks for the menu: the open one, or a new one built now.
    Q_INVOKABLE kit::PopupMenu* render_menu();
    // Builds a new menu: the builder fills it, then the view's build(menu); it takes the focus
    // and its dismissal closes the popover and drops it.
    kit::PopupMenu* build_menu();
    // Dismisses the open menu, if any (the popover closed by a press outside it).
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    // Fill the menu here (views in QML); the C++ builder has run before.
    void build(kit::PopupMenu* menu);
    // The popover showing the menu must close.
    void dismiss_popover();
    void menu_changed();
    void builder_changed();

private:
    void on_dismissed(kit::PopupMenu* menu);

    MenuBuilder* builder_ = nullptr;
    MenuBuilder::Function fill_;
    MenuHandle menu_;
};

// A connection that ends when this goes.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(QMetaObject::Connection connection) : connection_(std::move(connection)) {}
    Subscription(Subscription&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            QObject::disconnect(connection_);
            connection_ = std::exchange(other.connection_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { QObject::disconnect(connection_); }

private:
    QMetaObject::Connection connection_;
};

// A popup menu opened at a window position, owned by the view that opened it. Dropping it drops
// the menu handle and the subscription to its dismissal.
struct ContextMenu {
    MenuHandle menu;
    QPointF position;
    Subscription dismissal;

    // Builds and fills a menu, gives it the focus and tells `on_dismissed` (with the menu) when
    // it is dismissed; `context` ends the subscription when it goes.
    static ContextMenu create(const MenuBuilder::Function& fill, QPointF position, QObject* context,
                              std::function<void(kit::PopupMenu*)> on_dismissed);
};

// The holder of at most one ContextMenu for a view: a newer menu replaces the older one, and
// only the dismissal of the menu it holds (by identity) closes it.
class ContextMenuHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kit::PopupMenu* menu READ menu NOTIFY changed)
    Q_PROPERTY(QPointF position READ position NOTIFY changed)
    Q_PROPERTY(bool open READ is_open NOTIFY changed)
    Q_PROPERTY(QString element_id READ element_id NOTIFY changed)

public:
    explicit ContextMenuHost(QObject* parent = nullptr);
    ~ContextMenuHost() override;

    // Opens a menu at a window position, filled by `fill`, then by the view's build(menu).
    void open(const MenuBuilder::Function& fill, QPointF position);
    // Dismisses the menu it holds, if any.
    Q_INVOKABLE void close();

    kit::PopupMenu* menu() const { return record_ ? record_->menu.get() : nullptr; }
    QPointF position() const { return record_ ? record_->position : QPointF(); }
    bool is_open() const { return record_.has_value(); }
    QString element_id() const { return record_ ? context_menu_element_id(*record_->menu) : QString(); }

Q_SIGNALS:
    void build(kit::PopupMenu* menu);
    void changed();

private:
    void on_dismissed(kit::PopupMenu* menu);
    std::optional<ContextMenu> record_;
};

// The numbers of this module for QML, as the singleton Dropdown.
class Dropdown final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The entrance duration in ms at the current low-vision setting.
    Q_PROPERTY(int entrance_ms READ entrance_ms NOTIFY changed)
    // The padding of a popover panel: 0.75 rem.
    Q_PROPERTY(double popover_padding READ popover_padding NOTIFY changed)

public:
    static Dropdown* create(QQmlEngine*, QJSEngine*);
    int entrance_ms() const;
    double popover_padding() const;
    Q_INVOKABLE double drop_in_offset(double progress, double scale) const {
        return dropdown::drop_in_offset(progress, scale);
    }
    Q_INVOKABLE double entrance_opacity(double progress) const { return dropdown::entrance_opacity(progress); }
    Q_INVOKABLE QPointF place_context_menu(const QPointF& point, const QSizeF& menu_size, const QSizeF& window_size,
                                           double scale) const {
        return dropdown::place_context_menu(point, menu_size, window_size, scale);
    }

Q_SIGNALS:
    void changed();

private:
    explicit Dropdown(QObject* parent);
};

}  // namespace dropdown
