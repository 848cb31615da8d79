#include "board/card/dial_tools.h"

#include <algorithm>
#include <cmath>

#include "board/card/priority_dial.h"
#include "i18n.h"

namespace board {

namespace dial_face {

std::optional<int> last_lit_dot(std::int64_t value) {
    if (value < 1) return std::nullopt;
    const double lit = std::round(120.0 * double(std::min<std::int64_t>(value, 10)) / 10.0);
    return int(lit);
}

bool dot_lit(int dot, std::int64_t value) {
    const auto last = last_lit_dot(value);
    return last && dot >= 0 && dot <= *last;
}

bool mark_on(int mark, std::int64_t value) { return mark >= 1 && mark <= value; }

std::optional<QColor> lit_color(std::int64_t value, bool dark) {
    if (priority_dial::bucket(value) == 0) return std::nullopt;
    const auto colors = priority_dial::badge_colors(value, dark);
    // The urgent badge is white on its colour; the others draw their colour on a pale fill.
    const QColor& colour = priority_dial::bucket(value) == 4 ? colors.background : colors.foreground;
    if (!dark) return colour;
    // The dark badges write in pale tints of their hue, which as dots on the dark base would read
    // as white: the dial takes the same hue and saturation at a lightness that shows the colour.
    constexpr float most_light = 0.62f;
    return QColor::fromHslF(colour.hslHueF(), colour.hslSaturationF(), std::min(colour.lightnessF(), most_light),
                            1.0f);
}

const char* bucket_key(std::int64_t value) {
    switch (priority_dial::bucket(value)) {
    case 1: return "priority.low";
    case 2: return "priority.medium";
    case 3: return "priority.high";
    case 4: return "priority.urgent";
    default: return "priority.none";
    }
}

std::string bucket_label(std::int64_t value) { return i18n::translate(bucket_key(value)); }

}  // namespace dial_face

int PriorityDialTools::tick_count() const { return priority_dial::tick_count; }

qint64 PriorityDialTools::value_at(QPointF center, QPointF pointer) const {
    return priority_dial::value_at(center, pointer);
}

int PriorityDialTools::bucket(qint64 value) const { return priority_dial::bucket(value); }

QColor PriorityDialTools::foreground(qint64 value, bool dark) const {
    return priority_dial::badge_colors(value, dark).foreground;
}

QColor PriorityDialTools::background(qint64 value, bool dark) const {
    return priority_dial::badge_colors(value, dark).background;
}

int PriorityDialTools::lit_ticks(qint64 value) const { return priority_dial::lit_ticks(value); }

QColor PriorityDialTools::lit_color(qint64 value, bool dark, const QColor& fallback) const {
    return dial_face::lit_color(value, dark).value_or(fallback);
}

double PriorityDialTools::angle_of(qint64 value) const { return priority_dial::angle_of(value); }

}  // namespace board
