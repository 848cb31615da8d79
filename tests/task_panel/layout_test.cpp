/*
 * Checks which of three layouts the panel takes at a given width and interface scale.
 */
#include <gtest/gtest.h>

#include "task/panel_layout.h"

using task_panel::PanelLayout;

namespace {

struct LayoutCase {
    double width;
    double scale;
    PanelLayout layout;
};

class LayoutClass : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutClass, FollowsTheMeasuredWidth) {
    const auto& c = GetParam();
    EXPECT_EQ(task_panel::layout_class(c.width, c.scale), c.layout) << c.width << " at " << c.scale;
}

// Each limit belongs to the wider layout and grows with the scale: at 1.5, 512 becomes 768 and 900
// becomes 1350, so 767.85 is still Narrow.
INSTANTIATE_TEST_SUITE_P(Table, LayoutClass, testing::Values(
    LayoutCase{0, 1, PanelLayout::Narrow},
    LayoutCase{511.9, 1, PanelLayout::Narrow},
    LayoutCase{512, 1, PanelLayout::Medium},
    LayoutCase{899.9, 1, PanelLayout::Medium},
    LayoutCase{900, 1, PanelLayout::Wide},
    LayoutCase{767.85, 1.5, PanelLayout::Narrow},
    LayoutCase{768, 1.5, PanelLayout::Medium},
    LayoutCase{1350, 1.5, PanelLayout::Wide}));

}  // namespace
