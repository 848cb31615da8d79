/*
 * Holds the rows of a popup menu as a list model, moves a highlight among the rows that can be
 * chosen, and runs the chosen one. Every builder call ends in append(), which adds at the end, so
 * row numbers stay valid as the menu grows. Keys and the pointer move the highlight through
 * set_current(), whose check keeps it off labels, separators and disabled actions. Choosing a row
 * goes through activate(), which signals, runs the handler and then closes the menu for good.
 * Sizes are computed from the theme's scale on each read.
 */
#include "kit/popup_menu.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQmlEngine>

#include <algorithm>
#include <atomic>

#include "kit/theme.h"

namespace kit {
namespace {

// Atomic, so menus created on different threads still get distinct ids.
std::atomic<quint64> next_menu_id{1};

}  // namespace

MenuRowMetrics menu_row_metrics(double scale) {
    return MenuRowMetrics{
        .height = 34 * scale,
        .gap = 12 * scale,
        .icon_size = 16 * scale,
        .label_size = 14 * scale,
        .hint_size = 12 * scale,
        .hint_margin = 16 * scale,
        .padding = 8 * scale,
        .label_row_height = 28 * scale,
        .separator_space = 4 * scale,
        .panel_padding = 4 * scale,
    };
}

// Example: an anchor from y 500 to 530, a panel 200 high, a window 600 high, margin 8 and gap 4.
// Below, y would be 534 with 58 left; above there is 488, so y becomes 500 - 4 - 200 = 296. When
// neither side fits, the roomier one is taken and the clamp below moves the panel, possibly over
// its anchor.
QPointF place_popover(QRectF anchor, QSizeF size, QSizeF window, double margin, double gap) {
    double x = anchor.left();
    double y = anchor.bottom() + gap;
    const double room_below = window.height() - margin - y;
    const double room_above = anchor.top() - gap - margin;
    if (size.height() > room_below && room_above > room_below) y = anchor.top() - gap - size.height();
    // Right and bottom first, so that a panel larger than the window keeps its top-left corner
    // visible.
    x = std::max(std::min(x, window.width() - margin - size.width()), margin);
    y = std::max(std::min(y, window.height() - margin - size.height()), margin);
    return {x, y};
}

PopupMenu::PopupMenu(QObject* parent) : QAbstractListModel(parent), id_(next_menu_id++) {
    // The sizes are not stored, so a theme change needs just this signal for bindings to read them
    // again.
    connect(&Theme::instance(), &Theme::changed, this, &PopupMenu::metrics_changed);
}

PopupMenu::~PopupMenu() = default;

MenuRowMetrics PopupMenu::metrics() const { return menu_row_metrics(Theme::instance().scale()); }

double PopupMenu::drawn_min_width() const { return min_width_ * Theme::instance().scale(); }

// Kept unscaled; drawn_min_width() applies the scale on reading, so 200 at scale 1.5 gives 300.
void PopupMenu::set_min_width(double logical_pixels) {
    if (min_width_ == logical_pixels) return;
    min_width_ = logical_pixels;
    Q_EMIT metrics_changed();
}

void PopupMenu::append(Row row) {
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    // The insertion must be finished before set_current(), whose dataChanged names the new row.
    endInsertRows();
    // The first action that can be chosen starts highlighted, so Enter works at once.
    if (current_ < 0 && is_selectable(at)) set_current(at);
}

PopupMenu& PopupMenu::add_action(MenuAction action) {
    append(Row{Kind::Action, std::move(action)});
    return *this;
}

PopupMenu& PopupMenu::add_label(QString text) {
    append(Row{Kind::Label, MenuAction{.label = std::move(text), .enabled = false}});
    return *this;
}

PopupMenu& PopupMenu::add_separator() {
    append(Row{Kind::Separator, MenuAction{.enabled = false}});
    return *this;
}

// Missing fields fall back to an enabled, unchecked, plain action. No handler is set here, so the
// choice reaches QML through activated() with the key.
int PopupMenu::action(const QVariantMap& fields) {
    MenuAction a;
    a.label = fields.value(QStringLiteral("label")).toString();
    a.icon = fields.value(QStringLiteral("icon")).toString();
    a.hint = fields.value(QStringLiteral("hint")).toString();
    a.danger = fields.value(QStringLiteral("danger"), false).toBool();
    a.checked = fields.value(QStringLiteral("checked"), false).toBool();
    a.enabled = fields.value(QStringLiteral("enabled"), true).toBool();
    a.key = fields.value(QStringLiteral("key")).toString();
    a.custom.view = fields.value(QStringLiteral("custom_view")).toUrl();
    a.custom.properties = fields.value(QStringLiteral("custom_properties")).toMap();
    add_action(std::move(a));
    return static_cast<int>(rows_.size()) - 1;
}

bool PopupMenu::is_selectable(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return r.kind == Kind::Action && r.action.enabled;
}

// Rows that cannot be chosen are ignored, including the -1 that step_from() returns when it finds
// none, so the old highlight stays.
void PopupMenu::set_current(int row) {
    if (!is_selectable(row) || row == current_) return;
    const int before = current_;
    // Changed before the signals, so that views reading CurrentRole in response see the old row
    // off and the new one on.
    current_ = row;
    if (before >= 0) Q_EMIT dataChanged(index(before), index(before), {CurrentRole});
    Q_EMIT dataChanged(index(row), index(row), {CurrentRole});
    Q_EMIT current_changed();
}

// The next selectable row from `start` in `direction`, going round the ends; -1 when none.
int PopupMenu::step_from(int start, int direction) const {
    const int n = static_cast<int>(rows_.size());
    for (int i = 1; i <= n; ++i) {
        // The second addition of n lifts C++'s negative remainders: with 5 rows, start 0 and
        // direction -1, -1 % 5 is -1 and becomes 4. The last pass, i == n, comes back to a valid
        // start, so a lone selectable row finds itself.
        const int row = ((start + direction * i) % n + n) % n;
        if (is_selectable(row)) return row;
    }
    return -1;
}

void PopupMenu::select_next() {
    if (rows_.empty()) return;
    // With no highlight, -1 makes the first step land on row 0.
    set_current(step_from(current_ < 0 ? -1 : current_, 1));
}

void PopupMenu::select_previous() {
    if (rows_.empty()) return;
    // With no highlight, starting at 0 makes the first step back wrap to the last row.
    set_current(step_from(current_ < 0 ? 0 : current_, -1));
}

void PopupMenu::select_first() {
    if (rows_.empty()) return;
    set_current(step_from(-1, 1));
}

void PopupMenu::select_last() {
    if (rows_.empty()) return;
    set_current(step_from(0, -1));
}

bool PopupMenu::handle_key(int key, int modifiers) {
    // Shortcuts with modifiers belong to the window, not to the menu.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // Shift is not filtered out above, so it does not change what these keys do. A listed key
    // counts as handled even when it has no effect, such as Enter with nothing highlighted.
    switch (key) {
    case Qt::Key_Down: select_next(); return true;
    case Qt::Key_Up: select_previous(); return true;
    case Qt::Key_Home: case Qt::Key_PageUp: select_first(); return true;
    case Qt::Key_End: case Qt::Key_PageDown: select_last(); return true;
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: activate_current(); return true;
    case Qt::Key_Escape: dismiss(); return true;
    default: return false;
    }
}

void PopupMenu::activate(int row) {
    if (closed_ || !is_selectable(row)) return;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    // Copied: the handler may rebuild what owns this menu.
    const auto handler = r.action.on_activate;
    // Copied as well, since the reference r does not outlive the menu or a change of its rows.
    const QString key = r.action.key;
    QPointer<PopupMenu> self(this);
    Q_EMIT activated(row, key);
    // A slot of activated() may delete the menu, in which case the handler is skipped; the handler
    // may delete it too, hence the second check.
    if (!self) return;
    if (handler) handler();
    if (self) dismiss();
}

void PopupMenu::dismiss() {
    if (closed_) return;
    // Set before the signal, so a slot that calls dismiss() again returns at once and one that
    // reads closed() gets true.
    closed_ = true;
    Q_EMIT dismissed();
}

int PopupMenu::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PopupMenu::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KindRole: return QVariant::fromValue(r.kind);
    case LabelRole: case Qt::DisplayRole: return r.action.label;
    case IconRole: return r.action.icon;
    case HintRole: return r.action.hint;
    case DangerRole: return r.action.danger;
    case CheckedRole: return r.action.checked;
    // Labels and separators report false whatever their action holds, in line with
    // is_selectable().
    case EnabledRole: return r.kind == Kind::Action && r.action.enabled;
    case CurrentRole: return index.row() == current_;
    case CustomViewRole: return r.action.custom.view;
    case CustomPropertiesRole: return r.action.custom.properties;
    default: return {};
    }
}

QHash<int, QByteArray> PopupMenu::roleNames() const {
    return {{KindRole, "kind"},       {LabelRole, "label"},     {IconRole, "icon"},
            {HintRole, "hint"},       {DangerRole, "danger"},   {CheckedRole, "checked"},
            {EnabledRole, "is_enabled"}, {CurrentRole, "current"}, {CustomViewRole, "custom_view"},
            {CustomPropertiesRole, "custom_properties"}};
}

PopoverPlacement* PopoverPlacement::create(QQmlEngine* engine, QJSEngine*) {
    // Parented to the engine, which deletes it at the latest when it is destroyed itself.
    return new PopoverPlacement(engine);
}

MenuCheckPainter::MenuCheckPainter(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void MenuCheckPainter::set_color(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    Q_EMIT changed();
    update();
}

void MenuCheckPainter::paint(QPainter* painter) {
    // A check mark on the icon set's 24-unit grid, stroked as its icons are.
    const double unit = std::min(width(), height()) / 24.0;
    // In a 12 by 12 item the unit is 0.5, so the stroke runs from (10, 3) through (4.5, 8.5) to
    // (2, 6), 1 pixel wide. The shorter side sets the unit, which keeps the mark's proportions in
    // an item that is not square.
    QPainterPath path;
    path.moveTo(20 * unit, 6 * unit);
    path.lineTo(9 * unit, 17 * unit);
    path.lineTo(4 * unit, 12 * unit);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color_, 2 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPath(path);
}

}  // namespace kit
