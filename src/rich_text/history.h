#pragma once

// Per-editor undo and redo stacks of whole-document snapshots. Unforced edits that follow each
// other within 800 ms form one step.

#include <chrono>
#include <optional>
#include <vector>

#include "rich_text/model.h"

namespace rich_text {

struct HistoryEntry {
    std::vector<Block> blocks;
    Selection selection;
};

class History {
public:
    using Clock = std::chrono::steady_clock;
    using Instant = Clock::time_point;
    static constexpr std::chrono::milliseconds group_interval{800};
    static constexpr size_t max_steps = 200;

    // `snapshot` is the document as it was before the edit.
    void record(const RichDocument& snapshot, bool force, Instant now);
    bool undo(RichDocument& document) { return restore(undo_, redo_, document); }
    bool redo(RichDocument& document) { return restore(redo_, undo_, document); }
    void clear();

    const std::vector<HistoryEntry>& undo_stack() const { return undo_; }
    const std::vector<HistoryEntry>& redo_stack() const { return redo_; }
    std::optional<Instant> last_edit() const { return last_edit_; }

private:
    bool restore(std::vector<HistoryEntry>& from, std::vector<HistoryEntry>& to, RichDocument& document);

    std::vector<HistoryEntry> undo_;
    std::vector<HistoryEntry> redo_;
    std::optional<Instant> last_edit_;
};

}  // namespace rich_text
