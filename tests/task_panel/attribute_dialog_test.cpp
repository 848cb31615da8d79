#include <gtest/gtest.h>

#include "task/attribute_dialog.h"

namespace {

sdk::TaskType attribute(std::string color, std::string text_color) {
    return {"t1", "Bug", "Broken things", std::move(color), std::move(text_color)};
}

struct PresetCase {
    const char* name;
    const char* color;
    const char* text_color;
    int preset;  // -1: none
};

class MatchingPreset : public testing::TestWithParam<PresetCase> {};

TEST_P(MatchingPreset, BothColoursMustMatch) {
    const auto& c = GetParam();
    const auto preset = attribute_dialog::matching_preset(c.color, c.text_color);
    EXPECT_EQ(preset ? int(*preset) : -1, c.preset) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, MatchingPreset, testing::Values(
    PresetCase{"lower_case_pair", "#c4eed0", "#072711", 4},
    PresetCase{"exact", "#E8DEF8", "#1D192B", 0},
    PresetCase{"first_of_equal_text_colours", "#B3261E", "#ffffff", 9},
    PresetCase{"own_text_colour", "#C4EED0", "#FF0000", -1},
    PresetCase{"no_preset", "#123456", "#FFFFFF", -1},
    PresetCase{"not_hex", "red", "white", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Draft, NewAttributeTrimsAndUsesTheFirstPair) {
    const auto draft = attribute_dialog::draft("  Bug  ", " \t", std::nullopt, std::nullopt);
    EXPECT_FALSE(draft.id);
    EXPECT_EQ(draft.name, "Bug");
    EXPECT_EQ(draft.description, "");
    EXPECT_EQ(draft.color, "#E8DEF8");
    EXPECT_EQ(draft.text_color, "#1D192B");
}

TEST(Draft, EditingKeepsTheStoredPairUntilASwatchIsPicked) {
    const auto stored = attribute("#C4EED0", "#FF0000");
    const auto kept = attribute_dialog::draft("Bug", "", attribute_dialog::matching_preset(stored.color, stored.text_color),
                                              stored);
    EXPECT_EQ(kept.id, std::optional<std::string>("t1"));
    EXPECT_EQ(kept.color, "#C4EED0");
    EXPECT_EQ(kept.text_color, "#FF0000");
    const auto picked = attribute_dialog::draft("Bug", "", 9, stored);
    EXPECT_EQ(picked.color, "#B3261E");
    EXPECT_EQ(picked.text_color, "#FFFFFF");
}

TEST(AttributeForm, StartsFromTheAttributeAndGuardsTheSave) {
    attribute_dialog::AttributeForm fresh(nullptr, "proj", std::nullopt);
    EXPECT_EQ(fresh.selected_preset(), -1);
    EXPECT_EQ(fresh.color().toStdString(), "#E8DEF8");
    EXPECT_FALSE(fresh.can_save());
    fresh.set_name("  ");
    EXPECT_FALSE(fresh.can_save());
    fresh.set_name(" Bug ");
    EXPECT_TRUE(fresh.can_save());
    fresh.pick_preset(12);  // out of range: nothing
    EXPECT_EQ(fresh.selected_preset(), -1);
    fresh.pick_preset(3);
    EXPECT_EQ(fresh.selected_preset(), 3);
    EXPECT_EQ(fresh.text_color().toStdString(), "#041E49");

    attribute_dialog::AttributeForm edit(nullptr, "proj", attribute("#c4eed0", "#072711"));
    EXPECT_TRUE(edit.editing());
    EXPECT_EQ(edit.selected_preset(), 4);
    EXPECT_EQ(edit.name().toStdString(), "Bug");
    EXPECT_EQ(edit.description().toStdString(), "Broken things");
    EXPECT_EQ(edit.color().toStdString(), "#C4EED0");
}

}  // namespace
