#pragma once

// The task panel's layout class, from its measured width: wide from 900 × scale, medium from
// 512 × scale, narrow below (and before the first layout, at width 0).

namespace task_panel {

enum class PanelLayout { Narrow = 0, Medium = 1, Wide = 2 };

constexpr PanelLayout layout_class(double width, double scale) {
    if (width >= 900 * scale) return PanelLayout::Wide;
    if (width >= 512 * scale) return PanelLayout::Medium;
    return PanelLayout::Narrow;
}

// How many assignees the compact picker shows before folding the rest.
constexpr int assignee_limit(PanelLayout layout) { return layout == PanelLayout::Medium ? 3 : 2; }

// How many agents the header's strip shows before "+N".
inline constexpr unsigned header_agent_limit = 4;

}  // namespace task_panel
