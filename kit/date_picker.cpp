/*
 * Models a month calendar as 42 day cells with no stored contents: data() works out each value
 * from the month on show, the selection, today, the cursor and the disabled-day checks. Setters
 * write their field before they emit dataChanged, so a view that reads back during the signal gets
 * the new state. Clicks run through pick_cell() to pick(), keys through handle_key() to
 * move_cursor() or pick(), and both paths ask is_disabled() first. The month on show is kept as
 * its first day, which the cell arithmetic and month comparisons rely on.
 */
#include "kit/date_picker.h"

#include <array>

namespace kit {
namespace {

// Only the first two characters count and case matters: "ru_RU" gives Russian, "RU" gives English.
bool is_russian(std::string_view locale) { return locale.size() >= 2 && locale.substr(0, 2) == "ru"; }

constexpr std::array<const char*, 12> english_months = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December",
};
constexpr std::array<const char*, 12> russian_months = {
    "Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
    "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь",
};
constexpr std::array<const char*, 12> russian_months_after_day = {
    "января", "февраля", "марта",    "апреля",  "мая",    "июня",
    "июля",   "августа", "сентября", "октября", "ноября", "декабря",
};
constexpr std::array<const char*, 12> english_months_short = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The genitive abbreviations of ru_RU's "%b".
constexpr std::array<const char*, 12> russian_months_short = {"янв", "фев", "мар", "апр", "мая", "июн",
                                                              "июл", "авг", "сен", "окт", "ноя", "дек"};
constexpr std::array<const char*, 7> english_weekdays = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
constexpr std::array<const char*, 7> english_weekdays_a = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// ru_RU's "%a" names, which are also the calendar's column heads.
constexpr std::array<const char*, 7> russian_weekdays = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};

QDate first_of_month(QDate day) { return QDate(day.year(), day.month(), 1); }

}  // namespace

QString month_name(std::string_view locale, int month) {
    if (month < 1 || month > 12) return {};
    return QString::fromUtf8((is_russian(locale) ? russian_months : english_months)[month - 1]);
}

QString month_name_after_day(std::string_view locale, int month) {
    if (month < 1 || month > 12) return {};
    return QString::fromUtf8((is_russian(locale) ? russian_months_after_day : english_months)[month - 1]);
}

QString short_date(QDate date, std::string_view locale) {
    // month() is 0 for an invalid date, which would index the tables below at -1.
    if (!date.isValid()) return {};
    if (is_russian(locale))
        return QStringLiteral("%1 %2").arg(date.day()).arg(QString::fromUtf8(russian_months_short[date.month() - 1]));
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(english_months_short[date.month() - 1])).arg(date.day());
}

QString weekday_short_name(std::string_view locale, int weekday) {
    if (weekday < 1 || weekday > 7) return {};
    return QString::fromUtf8((is_russian(locale) ? russian_weekdays : english_weekdays)[weekday - 1]);
}

QString weekday_abbreviation(std::string_view locale, int weekday) {
    if (weekday < 1 || weekday > 7) return {};
    return QString::fromUtf8((is_russian(locale) ? russian_weekdays : english_weekdays_a)[weekday - 1]);
}

QString iso_text(QDate date) {
    if (!date.isValid()) return {};
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parse_iso_date(const QString& text) {
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-')) return std::nullopt;
    // toInt() alone would take a sign or a space, so "2026-+1-05" would pass as January.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    const QDate date(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    // "2026-02-30" has the right shape but names no day, and is refused here.
    if (!date.isValid()) return std::nullopt;
    return date;
}

DatePicker::DatePicker(QObject* parent) : DatePicker(QDate::currentDate(), parent) {}

DatePicker::DatePicker(QDate today, QObject* parent)
    : QAbstractListModel(parent), today_(today), shown_(first_of_month(today)), cursor_(today) {}

// No cell is refreshed, because data() returns nothing that depends on the locale.
void DatePicker::set_locale(const QString& locale) {
    if (locale == locale_) return;
    locale_ = locale;
    Q_EMIT locale_changed();
    Q_EMIT month_changed();  // the heading's words
}

QString DatePicker::heading() const {
    return QStringLiteral("%1 %2").arg(month_name(locale_.toStdString(), shown_.month())).arg(shown_.year());
}

QStringList DatePicker::weekday_names() const {
    QStringList names;
    const std::string locale = locale_.toStdString();
    for (int weekday = 1; weekday <= 7; ++weekday) names << weekday_short_name(locale, weekday);
    return names;
}

QDate DatePicker::day_at(int cell) const {
    if (cell < 0 || cell >= cell_count) return {};
    // December 2026 starts on a Tuesday (2), so cell 0 is 1 - 2 = -1 day from the first, Monday 30
    // November, and cell 41 is 10 January. Even a 31-day month starting on a Sunday needs only 6 +
    // 31 = 37 cells.
    return shown_.addDays(1 - shown_.dayOfWeek() + cell);
}

// The inverse of day_at(): with December 2026 on show, the 16th is 16 days after 30 November, so
// cell 16. Days of the neighbouring months that the grid includes have cells too.
int DatePicker::cell_of(QDate day) const {
    if (!day.isValid()) return -1;
    const qint64 cell = day_at(0).daysTo(day);
    return cell >= 0 && cell < cell_count ? static_cast<int>(cell) : -1;
}

void DatePicker::set_selected(std::optional<QDate> day) {
    if (day && !day->isValid()) day.reset();
    // Setting the same day again stops here, so it does not bring back a month the user has paged
    // away from.
    if (day == selected_) return;
    const std::optional<QDate> previous = selected_;
    selected_ = day;
    // Done while the old grid is still on show, since refresh_day() looks the day up in the
    // current one. A change of month below refreshes all the cells anyway.
    if (previous) refresh_day(*previous, {SelectedRole});
    if (selected_) {
        set_shown(first_of_month(*selected_));
        set_cursor(*selected_);
        refresh_day(*selected_, {SelectedRole});
    }
    Q_EMIT selection_changed();
}

void DatePicker::set_selected_text(const QString& text) { set_selected(parse_iso_date(text)); }

void DatePicker::set_today(QDate today) {
    if (!today.isValid() || today == today_) return;
    const QDate previous = today_;
    today_ = today;
    refresh_day(previous, {TodayRole});
    refresh_day(today_, {TodayRole});
    Q_EMIT today_changed();
}

// Functions cannot be compared, so the grid is refreshed every time. The rule runs again whenever
// DisabledRole is read, so whatever it captures must stay alive until the rule is replaced or the
// picker is destroyed. A selected day that the new rule refuses stays selected.
void DatePicker::set_disabled_rule(DisabledRule rule) {
    rule_ = std::move(rule);
    refresh({DisabledRole});
}

void DatePicker::set_minimum(std::optional<QDate> day) {
    if (day && !day->isValid()) day.reset();
    if (day == minimum_) return;
    minimum_ = day;
    refresh({DisabledRole});
    Q_EMIT limits_changed();
    Q_EMIT month_changed();  // whether the previous month can be shown
}

void DatePicker::set_maximum(std::optional<QDate> day) {
    if (day && !day->isValid()) day.reset();
    if (day == maximum_) return;
    maximum_ = day;
    refresh({DisabledRole});
    Q_EMIT limits_changed();
    Q_EMIT month_changed();
}

// Both limits are themselves allowed days. They are tested before the rule, which is therefore
// never given an invalid date or one outside the limits.
bool DatePicker::is_disabled(QDate day) const {
    if (!day.isValid()) return true;
    if (minimum_ && day < *minimum_) return true;
    if (maximum_ && day > *maximum_) return true;
    return rule_ && rule_(day);
}

// Only the limits can forbid a whole month; the rule may disable any days, so a month whose days
// it all refuses is still shown.
bool DatePicker::can_show_previous() const {
    // The last day decides: with December 2026 on show, a minimum of 30 November still allows
    // going back, while 1 December does not.
    const QDate last_of_previous = shown_.addDays(-1);
    return last_of_previous.isValid() && !(minimum_ && last_of_previous < *minimum_);
}

bool DatePicker::can_show_next() const {
    const QDate next = shown_.addMonths(1);
    return next.isValid() && !(maximum_ && next > *maximum_);
}

void DatePicker::show_previous_month() {
    if (!can_show_previous()) return;
    // addMonths() shortens the day where needed: 31 March 2026 becomes 28 February. The cursor is
    // not tested against the rule here, so it may land on a disabled day, which pick() would still
    // refuse.
    set_cursor(cursor_.addMonths(-1));
    set_shown(shown_.addMonths(-1));
}

void DatePicker::show_next_month() {
    if (!can_show_next()) return;
    set_cursor(cursor_.addMonths(1));
    set_shown(shown_.addMonths(1));
}

void DatePicker::show_month(QDate any_day_of_month) {
    if (any_day_of_month.isValid()) set_shown(first_of_month(any_day_of_month));
}

// Picking the day already selected emits picked again but not selection_changed, so an owner can
// act on a repeated click. Both signals come after the month and cursor have moved, so a listener
// sees the finished state.
bool DatePicker::pick(QDate day) {
    if (is_disabled(day)) return false;
    const std::optional<QDate> previous = selected_;
    selected_ = day;
    if (previous) refresh_day(*previous, {SelectedRole});
    set_shown(first_of_month(day));
    set_cursor(day);
    refresh_day(day, {SelectedRole});
    if (previous != selected_) Q_EMIT selection_changed();
    Q_EMIT picked(day);
    Q_EMIT picked_text(iso_text(day));
    return true;
}

// A cell out of range gives an invalid day, which pick() refuses as disabled.
bool DatePicker::pick_cell(int cell) { return pick(day_at(cell)); }

bool DatePicker::handle_key(int key, int modifiers) {
    // Shortcuts with Control or Alt belong to the window, not to the calendar.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    // The calendar's keys return true even when the move or pick is refused, as the result tells
    // whose key it is and not whether anything changed.
    switch (key) {
    case Qt::Key_Left: move_cursor(cursor_.addDays(-1)); return true;
    case Qt::Key_Right: move_cursor(cursor_.addDays(1)); return true;
    case Qt::Key_Up: move_cursor(cursor_.addDays(-7)); return true;
    case Qt::Key_Down: move_cursor(cursor_.addDays(7)); return true;
    case Qt::Key_PageUp: move_cursor(cursor_.addMonths(-1)); return true;
    case Qt::Key_PageDown: move_cursor(cursor_.addMonths(1)); return true;
    // From Wednesday the 16th, Home moves 1 - 3 = -2 days to Monday the 14th and End 7 - 3 = 4
    // days to Sunday the 20th.
    case Qt::Key_Home: move_cursor(cursor_.addDays(1 - cursor_.dayOfWeek())); return true;
    case Qt::Key_End: move_cursor(cursor_.addDays(7 - cursor_.dayOfWeek())); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: pick(cursor_); return true;
    default: return false;
    }
}

// Only the target day is tested; there is no search for the next enabled day beyond it.
bool DatePicker::move_cursor(QDate day) {
    if (!day.isValid() || is_disabled(day)) return false;
    set_cursor(day);
    set_shown(first_of_month(day));
    return true;
}

void DatePicker::set_cursor(QDate day) {
    if (!day.isValid() || day == cursor_) return;
    const QDate previous = cursor_;
    cursor_ = day;
    refresh_day(previous, {CursorRole});
    refresh_day(cursor_, {CursorRole});
    Q_EMIT cursor_changed();
}

// The row count never changes (six weeks always), so a new month only changes the rows' data and
// the view keeps its delegates.
void DatePicker::set_shown(QDate first) {
    if (!first.isValid() || first == shown_) return;
    shown_ = first;
    // An empty role list tells the view that every role may have changed, as each row now stands
    // for another day.
    refresh({});
    Q_EMIT month_changed();
}

void DatePicker::refresh(const QList<int>& roles) {
    Q_EMIT dataChanged(index(0), index(cell_count - 1), roles);
}

void DatePicker::refresh_day(QDate day, const QList<int>& roles) {
    const int cell = cell_of(day);
    // A day outside the grid has no row to redraw, so nothing is emitted for it.
    if (cell >= 0) Q_EMIT dataChanged(index(cell), index(cell), roles);
}

int DatePicker::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cell_count; }

QVariant DatePicker::data(const QModelIndex& index, int role) const {
    // Turns away invalid indexes, those of other models and rows out of range, so day_at() below
    // gets a real cell.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const QDate day = day_at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DayRole: return day.day();
    case DateRole: return iso_text(day);
    case OutsideRole: return day.month() != shown_.month() || day.year() != shown_.year();
    case TodayRole: return day == today_;
    case SelectedRole: return selected_ && day == *selected_;
    case DisabledRole: return is_disabled(day);
    case CursorRole: return day == cursor_;
    default: return {};
    }
}

// QML delegates bind to these names, so renaming one breaks them. They replace the default names,
// and "display" is not among them.
QHash<int, QByteArray> DatePicker::roleNames() const {
    return {{DateRole, "date"},         {DayRole, "day"},           {OutsideRole, "outside"},
            {TodayRole, "today"},       {SelectedRole, "selected"}, {DisabledRole, "disabled"},
            {CursorRole, "cursor"}};
}

}  // namespace kit
