/*
 * Undo and redo are one operation run in opposite directions: each moves a snapshot off one stack
 * and saves the current state on the other. Recording has to happen before the document changes.
 */
#include "rich_text/history.h"

namespace rich_text {

void History::record(const RichDocument& snapshot, bool force, Instant now) {
    bool new_step = force || !last_edit_;
    // A clock reading earlier than the last edit merges: the difference cannot be formed.
    if (!new_step && now >= *last_edit_ && now - *last_edit_ >= group_interval) new_step = true;
    if (new_step) {
        undo_.push_back(HistoryEntry{snapshot.blocks, snapshot.selection});
        if (undo_.size() > max_steps) undo_.erase(undo_.begin());
    }
    // A forced edit leaves no time behind, so the edit after it also opens a new step.
    if (force) {
        last_edit_.reset();
    } else {
        last_edit_ = now;
    }
    // Redo snapshots no longer follow from the edited document.
    redo_.clear();
}

bool History::restore(std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to, RichDocument& document) {
    if (from.empty()) return false;
    HistoryEntry entry = std::move(from.back());
    from.pop_back();
    to.push_back(HistoryEntry{document.blocks, document.selection});
    document.blocks = std::move(entry.blocks);
    document.selection = entry.selection;
    document.pending.reset();
    last_edit_.reset();
    return true;
}

void History::clear() {
    undo_.clear();
    redo_.clear();
    last_edit_.reset();
}

}  // namespace rich_text
