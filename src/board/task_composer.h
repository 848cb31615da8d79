#pragma once

// The one open task composer of a board: the column it stands in, the serial that tells this
// composer apart from the next one (so a close that finishes late never removes a newer
// composer), and whether its closing animation runs.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QPointF>
#include <QRectF>

namespace task_composer {

inline constexpr auto close_delay = std::chrono::milliseconds(160);

// A process-wide counter, one number per composer made.
std::uint64_t next_serial();

struct Composer {
    std::string column_id;
    std::uint64_t serial = 0;
    bool closing = false;
    // What the card reports after layout: its window rectangle and whether its title has text.
    std::optional<QRectF> bounds;
    bool has_text = false;
};

class ComposerState {
public:
    const std::optional<Composer>& composer() const { return composer_; }

    // Opens a composer in the column; true when a new one was made (false: the one open there
    // only takes the focus).
    bool open(std::string_view column_id);
    // Starts closing: the serial to finish with after the delay, none when nothing was open or
    // it was closing already.
    std::optional<std::uint64_t> close();
    // The delay after close() ran out: removes the composer only when it is still that one.
    bool finish(std::uint64_t serial);
    // Drops the composer at once, without its closing animation (a drag began).
    void drop() { composer_.reset(); }
    // Enter and Create act only on an open composer that is not closing.
    bool accepts_submit() const { return composer_ && !composer_->closing; }
    // The card of the composer with that serial was laid out or its text changed.
    void record(std::uint64_t serial, QRectF bounds, bool has_text);
    // A press of the left button at a window point: true when it lies outside the laid-out card
    // of an open composer whose title is empty, which then closes. A composer with text stays.
    bool closes_on_press(QPointF point) const;

private:
    std::optional<Composer> composer_;
};

}  // namespace task_composer
