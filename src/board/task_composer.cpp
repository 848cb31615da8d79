/*
 * Tracks at most one composer and ties its delayed removal to a serial. close() marks it and hands
 * out the serial, finish() removes it if the serial still matches, and record() supplies the
 * bounds and text flag that closes_on_press() tests.
 */
#include "board/task_composer.h"

#include <atomic>

namespace task_composer {

std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

bool ComposerState::open(std::string_view column_id) {
    // One that is closing in the same column is replaced, not kept, so its later finish() finds
    // another serial and does nothing.
    if (composer_ && composer_->column_id == column_id && !composer_->closing) return false;
    composer_ = Composer{std::string(column_id), next_serial(), false};
    return true;
}

std::optional<std::uint64_t> ComposerState::close() {
    if (!composer_ || composer_->closing) return std::nullopt;
    composer_->closing = true;
    return composer_->serial;
}

bool ComposerState::finish(std::uint64_t serial) {
    if (!composer_ || composer_->serial != serial) return false;
    composer_.reset();
    return true;
}

void ComposerState::record(std::uint64_t serial, QRectF bounds, bool has_text) {
    if (!composer_ || composer_->serial != serial) return;
    composer_->bounds = bounds;
    composer_->has_text = has_text;
}

bool ComposerState::closes_on_press(QPointF point) const {
    if (!composer_ || composer_->closing || composer_->has_text || !composer_->bounds) return false;
    return !composer_->bounds->contains(point);
}

}  // namespace task_composer
