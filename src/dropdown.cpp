/*
 * Implements the popup menus and the numbers behind their placement and entrance animation. Both
 * menu holders follow one path: make_menu gives a shared handle, the C++ filler runs, the build
 * signal lets the view add items, and the menu takes the focus. The menu's dismissed signal then
 * leads back to the holder, which checks that it still holds that very menu before letting go of
 * it. The free functions for placement and animation are plain arithmetic; Dropdown passes some of
 * them on to QML, with values that follow the theme.
 */
#include "dropdown.h"

#include <QQmlEngine>

#include <algorithm>

#include "kit/theme.h"
#include "popover.h"

namespace dropdown {

MenuHandle make_menu() {
    auto* menu = new kit::PopupMenu;
    // Handed to QML by pointer: the engine must never collect it.
    QQmlEngine::setObjectOwnership(menu, QQmlEngine::CppOwnership);
    // Deletion waits for the event loop, so a holder can drop the menu from inside the menu's own
    // dismissed signal without destroying it while it is still emitting.
    return MenuHandle(menu, [](kit::PopupMenu* m) { m->deleteLater(); });
}

std::chrono::milliseconds entrance_duration(bool low_vision) {
    return low_vision ? std::chrono::milliseconds(1) : std::chrono::milliseconds(220);
}

double drop_in_offset(double progress, double scale) {
    // Shrinks linearly from 6 × scale to 0: at scale 1, progress 0.5 gives 3. The clamp keeps an
    // overshoot from moving the element past its resting place.
    return 6 * (1 - std::clamp(progress, 0.0, 1.0)) * scale;
}

double entrance_opacity(double progress) { return std::clamp(progress, 0.0, 1.0); }

double entrance_progress(std::chrono::milliseconds elapsed, std::chrono::milliseconds duration) {
    // A duration of zero or less counts as finished, which also keeps zero out of the division
    // below.
    if (duration.count() <= 0) return 1;
    // For example, 55 ms of 220 ms gives 0.25.
    return std::clamp(static_cast<double>(elapsed.count()) / static_cast<double>(duration.count()), 0.0, 1.0);
}

QPointF place_context_menu(QPointF point, QSizeF menu_size, QSizeF window_size, double scale) {
    const double margin = context_menu_margin * scale;
    // Right and bottom first, so that the top-left corner stays visible on a small window.
    const double x = std::max(std::min(point.x(), window_size.width() - margin - menu_size.width()), margin);
    // With a window 600 high, a menu 200 high and scale 1, a point at y = 500 moves up to 600 - 8
    // - 200 = 392.
    const double y = std::max(std::min(point.y(), window_size.height() - margin - menu_size.height()), margin);
    return {x, y};
}

QString context_menu_element_id(const kit::PopupMenu& menu) {
    return QStringLiteral("context-menu-") + QString::number(menu.menu_id());
}

kit::MenuAction menu_row(QString icon, QString label, std::optional<QString> hint, bool danger) {
    kit::MenuAction action;
    action.icon = std::move(icon);
    action.label = std::move(label);
    action.hint = hint.value_or(QString());
    action.danger = danger;
    return action;
}

// ---- OpenedMenu --------------------------------------------------------------------------------

OpenedMenu::OpenedMenu(QObject* parent) : QObject(parent) {}

OpenedMenu::~OpenedMenu() = default;

void OpenedMenu::set_builder(MenuBuilder* builder) {
    // Setting the same builder again emits nothing. A menu that is already open keeps its items; a
    // new builder counts from the next build_menu.
    if (builder_ == builder) return;
    builder_ = builder;
    Q_EMIT builder_changed();
}

kit::PopupMenu* OpenedMenu::render_menu() {
    if (menu_) return menu_.get();
    return build_menu();
}

kit::PopupMenu* OpenedMenu::build_menu() {
    MenuHandle menu = make_menu();
    // The sources add to the same menu in a fixed order: the builder object, the plain function,
    // then the view's handlers. Each of them may be absent.
    if (builder_) builder_->fill(*menu);
    if (fill_) fill_(*menu);
    Q_EMIT build(menu.get());
    menu->focus();
    // Tied to this object: a released OpenedMenu hears nothing, and the connection goes with
    // the menu.
    kit::PopupMenu* raw = menu.get();
    // The lambda captures the raw pointer because a handle stored in the menu's own connection
    // would keep the menu alive.
    connect(raw, &kit::PopupMenu::dismissed, this, [this, raw] { on_dismissed(raw); });
    // Stored only once it is filled and connected, so handlers of menu_changed find a finished
    // menu. A menu still held from before is released here.
    menu_ = std::move(menu);
    Q_EMIT menu_changed();
    return raw;
}

void OpenedMenu::dismiss() {
    // menu_ is not cleared here; that is left to on_dismissed, which the menu's dismissed signal
    // reaches.
    if (menu_) menu_->dismiss();
}

void OpenedMenu::on_dismissed(kit::PopupMenu* menu) {
    // A menu replaced by a later build_menu may still report, and must not close the popover of
    // its successor.
    if (menu_.get() != menu) return;
    // The popover closes first, then the menu goes; the next opening builds a new one.
    Q_EMIT dismiss_popover();
    // Moved to a local so that menu() already returns null when menu_changed is emitted, while
    // this handle lasts until the function returns.
    MenuHandle dropped = std::move(menu_);
    menu_.reset();
    Q_EMIT menu_changed();
}

// ---- ContextMenu -------------------------------------------------------------------------------

ContextMenu ContextMenu::create(const MenuBuilder::Function& fill, QPointF position, QObject* context,
                                std::function<void(kit::PopupMenu*)> on_dismissed) {
    ContextMenu record;
    record.menu = make_menu();
    record.position = position;
    if (fill) fill(*record.menu);
    record.menu->focus();
    kit::PopupMenu* raw = record.menu.get();
    // The connection ends with whichever goes first: this record, the context or the menu.
    record.dismissal = Subscription(QObject::connect(
        raw, &kit::PopupMenu::dismissed, context,
        [raw, on_dismissed = std::move(on_dismissed)] {
            if (on_dismissed) on_dismissed(raw);
        }));
    return record;
}

ContextMenuHost::ContextMenuHost(QObject* parent) : QObject(parent) {}

ContextMenuHost::~ContextMenuHost() = default;

void ContextMenuHost::open(const MenuBuilder::Function& fill, QPointF position) {
    // Capturing fill by reference is enough, since create runs the filler before it returns and
    // does not keep it.
    auto filled = [this, &fill](kit::PopupMenu& menu) {
        if (fill) fill(menu);
        Q_EMIT build(&menu);
    };
    // The older record is still held while the new menu is filled, so build handlers must use the
    // menu they are given, not menu().
    ContextMenu record = ContextMenu::create(filled, position, this, [this](kit::PopupMenu* menu) { on_dismissed(menu); });
    // The older menu and its subscription go here.
    record_ = std::move(record);
    Q_EMIT changed();
}

void ContextMenuHost::close() {
    if (record_) record_->menu->dismiss();
}

void ContextMenuHost::on_dismissed(kit::PopupMenu* menu) {
    // Only the menu held now closes the record: an older one may report late.
    if (!record_ || record_->menu.get() != menu) return;
    // Reset before the signal, so that bindings read a closed host with no menu.
    record_.reset();
    Q_EMIT changed();
}

// ---- Dropdown ----------------------------------------------------------------------------------

Dropdown::Dropdown(QObject* parent) : QObject(parent) {
    // Both properties are computed from the theme, so a theme change must announce them again.
    connect(&kit::Theme::instance(), &kit::Theme::changed, this, &Dropdown::changed);
}

// The engine becomes the parent, so the object does not outlive it.
Dropdown* Dropdown::create(QQmlEngine* engine, QJSEngine*) { return new Dropdown(engine); }

int Dropdown::entrance_ms() const {
    return static_cast<int>(entrance_duration(kit::Theme::instance().low_vision()).count());
}

double Dropdown::popover_padding() const { return popover::padding(kit::Theme::instance().scale()); }

}  // namespace dropdown
