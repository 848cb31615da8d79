#pragma once

// How the board draws a relatives focus: the mark of every card, the rows that count the
// relatives scrolled out of a column's sight, and the scroll positions that bring a relative
// into view. Positions are window coordinates; scroll positions are Qt's (0 at the top, growing
// downwards or rightwards).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "board/drag.h"

namespace relatives_view {
Q_NAMESPACE
QML_NAMED_ELEMENT(CardMark)

// A card's mark, in QML by the name CardMark: CardMark.Relative, CardMark.Outside.
enum class Mark : std::uint8_t { Off = 0, Relative = 1, SourceParent = 2, SourceChild = 3, Outside = 4 };
Q_ENUM_NS(Mark)

// The focus as the cards need it.
struct Marks {
    bool active = false;
    std::string task_id;
    bool parent = false;
    // Relative's id to the column the server reported for it.
    std::unordered_map<std::string, std::optional<std::string>> relatives;

    Mark mark(std::string_view task_id) const;
    bool is_relative(const std::string& task_id) const { return relatives.contains(task_id); }
};

// A shown relative of a column whose card has been laid out.
struct CardSpan {
    std::string id;
    float top = 0;
    float height = 0;
};

struct HiddenRelatives {
    int above = 0;
    std::optional<std::string> above_target;  // the nearest above
    int below = 0;
    std::optional<std::string> below_target;  // the first below; none when only unloaded ones
    bool operator==(const HiddenRelatives&) const = default;
};

// The relatives of one column out of sight above and below its list `area` (8 px of slack),
// in column order, plus `unloaded` relatives of the column on pages not loaded yet.
HiddenRelatives hidden(std::span<const CardSpan> cards, const drag::Bounds& area, int unloaded);

// The list's scroll that puts the card's centre on the list's centre.
float centre_on(float content_y, float card_top, float card_height, const drag::Bounds& area, float max_y);
// The list's scroll that puts the card's top a third of the list's height below its top.
float third_from_top(float content_y, float card_top, const drag::Bounds& area, float max_y);
// The row's scroll that brings a column fully into the visible part: its left edge when it lies
// left of it, its right edge when it lies beyond it, else unchanged.
float reveal_column(float content_x, float column_x, float column_width, const drag::Bounds& visible, float max_x);

// The header's text.
std::string header_text(bool parent, bool loading, const std::string& title, std::size_t count);

}  // namespace relatives_view
