#pragma once

// The kit's popup menu: a list of actions, section labels and separators, filled by a builder,
// navigated with the keyboard and the pointer, and dismissed exactly once. QML draws it with
// PopupMenu.qml (the C++ model is `PopupMenuModel` there, as the file takes the plain name):
//
//   kit::PopupMenu menu;
//   menu.add_label("View")
//       .add_action({.label = "Board", .icon = "square-kanban", .checked = true, .on_activate = show_board})
//       .add_separator()
//       .add_action({.label = "Delete", .icon = "trash", .danger = true, .on_activate = remove});
//
// A custom row draws an item of its own in place of the icon (a project's badge), made from a
// QML component with the properties given:
//
//   menu.add_action({.label = "Alpha", .checked = true, .custom = {view_url, {{"name", "Alpha"}}}});
//
// Also here: the sizes of a menu row, where a floating panel goes next to its trigger, and the
// painter of the check mark.

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kit {

// An item of a custom row: a QML component and its initial properties. The item sizes itself
// (at the interface scale); the row centres it vertically.
struct MenuRowItem {
    QUrl view;               // empty: the row draws its icon
    QVariantMap properties;
};

// One action of a menu.
struct MenuAction {
    QString label;
    QString icon;   // an icon name ("trash" is "icons/trash.svg"); empty: none
    QString hint;   // shown after the label; empty: none
    bool danger = false;
    bool checked = false;
    bool enabled = true;
    std::function<void()> on_activate;
    QString key;    // handed to activated(), for menus filled from QML
    MenuRowItem custom;  // a custom row's own item, drawn where the icon goes
};

// The sizes of a menu row in logical pixels at an interface scale.
struct MenuRowMetrics {
    double height;       // 34
    double gap;          // 12, between icon, label and hint
    double icon_size;    // 16
    double label_size;   // 14
    double hint_size;    // 12
    double hint_margin;  // 1 rem before the hint
    double padding;      // 8, inside the row at both ends
    double label_row_height;   // 28, a section label
    double separator_space;    // 4, above and below a separator line
    double panel_padding;      // 4, around the rows
};
MenuRowMetrics menu_row_metrics(double scale);

// Where a panel of `size` goes next to its trigger `anchor` (window coordinates): below it with
// `gap`, left edges aligned; above it when it does not fit below and there is more room above;
// then pushed inside the window with `margin` on every side (its top-left corner wins when the
// panel is larger than the window).
QPointF place_popover(QRectF anchor, QSizeF size, QSizeF window, double margin, double gap);

class PopupMenu : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupMenuModel)
    Q_PROPERTY(int current READ current WRITE set_current NOTIFY current_changed)
    Q_PROPERTY(bool closed READ closed NOTIFY dismissed)
    Q_PROPERTY(double menu_id READ menu_id_number CONSTANT)
    Q_PROPERTY(bool focus_pending READ focus_pending NOTIFY focus_requested)
    Q_PROPERTY(double min_width READ min_width WRITE set_min_width NOTIFY metrics_changed)
    Q_PROPERTY(double drawn_min_width READ drawn_min_width NOTIFY metrics_changed)
    Q_PROPERTY(double row_height READ row_height NOTIFY metrics_changed)
    Q_PROPERTY(double row_gap READ row_gap NOTIFY metrics_changed)
    Q_PROPERTY(double row_padding READ row_padding NOTIFY metrics_changed)
    Q_PROPERTY(double icon_size READ icon_size NOTIFY metrics_changed)
    Q_PROPERTY(double label_size READ label_size NOTIFY metrics_changed)
    Q_PROPERTY(double hint_size READ hint_size NOTIFY metrics_changed)
    Q_PROPERTY(double hint_margin READ hint_margin NOTIFY metrics_changed)
    Q_PROPERTY(double label_row_height READ label_row_height NOTIFY metrics_changed)
    Q_PROPERTY(double separator_space READ separator_space NOTIFY metrics_changed)
    Q_PROPERTY(double panel_padding READ panel_padding NOTIFY metrics_changed)

public:
    enum class Kind { Action, Label, Separator };
    Q_ENUM(Kind)
    enum Role {
        KindRole = Qt::UserRole + 1,
        LabelRole,
        IconRole,
        HintRole,
        DangerRole,
        CheckedRole,
        EnabledRole,
        CurrentRole,
        CustomViewRole,
        CustomPropertiesRole,
    };

    explicit PopupMenu(QObject* parent = nullptr);
    ~PopupMenu() override;

    // The builder's side.
    PopupMenu& add_action(MenuAction action);
    PopupMenu& add_label(QString text);
    PopupMenu& add_separator();
    // The narrowest the menu is drawn, in logical pixels before the interface scale.
    void set_min_width(double logical_pixels);

    // The same for menus filled from QML: action({label, icon, hint, danger, checked, enabled,
    // key, custom_view, custom_properties}) returns the row; activation reports the key through
    // activated().
    Q_INVOKABLE int action(const QVariantMap& fields);
    Q_INVOKABLE void label(const QString& text) { add_label(text); }
    Q_INVOKABLE void separator() { add_separator(); }

    // The highlighted row: always an enabled action, or -1.
    int current() const { return current_; }
    void set_current(int row);
    Q_INVOKABLE void select_next();
    Q_INVOKABLE void select_previous();
    Q_INVOKABLE void select_first();
    Q_INVOKABLE void select_last();
    // The pointer over a row highlights it when it can be chosen.
    Q_INVOKABLE void hover(int row) { set_current(row); }

    // Up, Down, Home, End, Enter, Space and Escape; false for any other key, which then goes on.
    Q_INVOKABLE bool handle_key(int key, int modifiers = 0);

    // Runs an enabled action's handler, then dismisses the menu. Nothing for other rows, or
    // once the menu is dismissed.
    Q_INVOKABLE void activate(int row);
    Q_INVOKABLE void activate_current() { activate(current_); }
    // Closes the menu: dismissed() is raised the first time only.
    Q_INVOKABLE void dismiss();
    bool closed() const { return closed_; }

    // Asks the view to take the keyboard focus (a view that has it already leaves it); a view
    // made later takes it when it appears.
    Q_INVOKABLE void focus() {
        focus_pending_ = true;
        Q_EMIT focus_requested();
    }
    bool focus_pending() const { return focus_pending_; }

    // A number no other menu of this process has; views key their entrance animation by it.
    quint64 menu_id() const { return id_; }
    // The same for QML, whose numbers are doubles (exact far beyond any count of menus).
    double menu_id_number() const { return double(id_); }
    bool is_selectable(int row) const;

    double min_width() const { return min_width_; }
    // The minimum width in pixels at the current interface scale.
    double drawn_min_width() const;
    double row_height() const { return metrics().height; }
    double row_gap() const { return metrics().gap; }
    double row_padding() const { return metrics().padding; }
    double icon_size() const { return metrics().icon_size; }
    double label_size() const { return metrics().label_size; }
    double hint_size() const { return metrics().hint_size; }
    double hint_margin() const { return metrics().hint_margin; }
    double label_row_height() const { return metrics().label_row_height; }
    double separator_space() const { return metrics().separator_space; }
    double panel_padding() const { return metrics().panel_padding; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void current_changed();
    // An action was chosen (before its handler runs), with its row and key.
    void activated(int row, const QString& key);
    void dismissed();
    void focus_requested();
    void metrics_changed();

private:
    struct Row {
        Kind kind;
        MenuAction action;  // the label's text in action.label
    };
    MenuRowMetrics metrics() const;
    void append(Row row);
    int step_from(int start, int direction) const;

    std::vector<Row> rows_;
    int current_ = -1;
    bool closed_ = false;
    bool focus_pending_ = false;
    double min_width_ = 0;
    quint64 id_;
};

// Places floating panels for QML: PopoverPlacement.place(anchor, size, window, margin, gap).
class PopoverPlacement final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit PopoverPlacement(QObject* parent = nullptr) : QObject(parent) {}
    static PopoverPlacement* create(QQmlEngine*, QJSEngine*);
    Q_INVOKABLE QPointF place(const QRectF& anchor, const QSizeF& size, const QSizeF& window, double margin,
                              double gap) const {
        return place_popover(anchor, size, window, margin, gap);
    }
};

// Draws the menu's check mark in a colour (the icon set has no plain check).
class MenuCheckPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY changed)
public:
    explicit MenuCheckPainter(QQuickItem* parent = nullptr);
    QColor color() const { return color_; }
    void set_color(const QColor& color);
    void paint(QPainter* painter) override;
Q_SIGNALS:
    void changed();
private:
    QColor color_;
};

}  // namespace kit
