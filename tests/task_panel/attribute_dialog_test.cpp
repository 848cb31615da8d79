/*
 * Checks the form that creates or edits a task attribute, and the draft it sends. Stored colours
 * are matched to a preset by their background, and the form and draft() are compared on the same
 * input because what is shown must equal what is saved. The save tests run against a scripted
 * service: save() returns before the answer, so they wait for the form's state, its signals or its
 * deletion. Toasts live in one shared instance, so they are counted from a number taken
 * beforehand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include "i18n.h"
#include "kit/layers.h"
#include "task/attribute_dialog.h"
#include "task_detail/fixture.h"

namespace {

// The fixed id, name and description are what later tests expect back: "t1", "Bug" and "Broken
// things".
sdk::TaskType attribute(std::string color, std::string text_color) {
    return {"t1", "Bug", "Broken things", std::move(color), std::move(text_color)};
}

struct PresetCase {
    const char* name;
    const char* color;
    int preset;  // -1: none
};

class MatchingPreset : public testing::TestWithParam<PresetCase> {};

TEST_P(MatchingPreset, ComparesTheBackgroundOnly) {
    const auto& c = GetParam();
    const auto preset = attribute_dialog::matching_preset(c.color);
    // No match becomes -1, so a missing preset and a wrong one are compared as the same kind of
    // number.
    EXPECT_EQ(preset ? int(*preset) : -1, c.preset) << c.name;
}

// Letter case is ignored but nothing else is forgiven: a leading space already prevents the match.
// The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, MatchingPreset, testing::Values(
    PresetCase{"lower_case", "#c4eed0", 4},
    PresetCase{"exact", "#E8DEF8", 0},
    PresetCase{"mixed_case", "#b3261E", 9},
    // #1C1B1F is preset 11's background and preset 7's text: only backgrounds count.
    PresetCase{"a_background_not_a_text", "#1c1b1f", 11},
    PresetCase{"only_a_text_colour", "#FFFFFF", -1},
    PresetCase{"no_preset", "#123456", -1},
    PresetCase{"leading_space", " #C4EED0", -1},
    PresetCase{"empty", "", -1},
    PresetCase{"not_hex", "red", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// An edited attribute opens on the preset of its background whatever its text colour, and then
// shows and saves that preset's pair; with no such preset it keeps its own pair.
struct OpenedCase {
    // The first two colours are what is stored, the last two what the form must show and the draft
    // must send.
    const char* name;
    const char* color;
    const char* text_color;
    int preset;
    const char* shown_color;
    const char* shown_text_color;
};

class EditedAttribute : public testing::TestWithParam<OpenedCase> {};

TEST_P(EditedAttribute, OpensOnThePresetOfItsBackground) {
    const auto& c = GetParam();
    // A null service is enough, since this test does not save.
    attribute_dialog::AttributeForm form(nullptr, "proj", attribute(c.color, c.text_color));
    EXPECT_EQ(form.selected_preset(), c.preset) << c.name;
    EXPECT_EQ(form.color().toStdString(), c.shown_color) << c.name;
    EXPECT_EQ(form.text_color().toStdString(), c.shown_text_color) << c.name;
    // The form's -1 has to become an absent preset; cast to std::size_t it would turn into a huge
    // index.
    const auto sent = attribute_dialog::draft("Bug", "", form.selected_preset() < 0
                                                             ? std::nullopt
                                                             : std::optional<std::size_t>(form.selected_preset()),
                                              attribute(c.color, c.text_color));
    EXPECT_EQ(sent.color, c.shown_color) << c.name;
    EXPECT_EQ(sent.text_color, c.shown_text_color) << c.name;
}

// With a known background the stored text colour gives way: red on #C4EED0 opens as preset 4 and
// becomes #072711. Without a match both values pass through untouched, even "red" and "white",
// which are not hex.
INSTANTIATE_TEST_SUITE_P(Table, EditedAttribute, testing::Values(
    OpenedCase{"own_text_colour", "#C4EED0", "#FF0000", 4, "#C4EED0", "#072711"},
    OpenedCase{"lower_case_pair", "#c4eed0", "#072711", 4, "#C4EED0", "#072711"},
    OpenedCase{"no_preset", "#123456", "#FFFFFF", -1, "#123456", "#FFFFFF"},
    OpenedCase{"not_hex_kept", "red", "white", -1, "red", "white"}),
    [](const auto& info) { return std::string(info.param.name); });

// With neither a preset nor an attribute to edit, the draft takes the first preset's pair and has
// no id. A description of blanks and tabs ends up empty.
TEST(Draft, NewAttributeTrimsAndUsesTheFirstPair) {
    const auto draft = attribute_dialog::draft("  Bug  ", " \t", std::nullopt, std::nullopt);
    EXPECT_FALSE(draft.id);
    EXPECT_EQ(draft.name, "Bug");
    EXPECT_EQ(draft.description, "");
    EXPECT_EQ(draft.color, "#E8DEF8");
    EXPECT_EQ(draft.text_color, "#1D192B");
}

TEST(Draft, EditingKeepsTheStoredPairUntilASwatchIsPicked) {
    const auto stored = attribute("#123456", "#FF0000");
    // #123456 matches no preset, so an absent one is passed and the stored pair stays, along with
    // the id.
    const auto kept = attribute_dialog::draft("Bug", "", attribute_dialog::matching_preset(stored.color), stored);
    EXPECT_EQ(kept.id, std::optional<std::string>("t1"));
    EXPECT_EQ(kept.color, "#123456");
    EXPECT_EQ(kept.text_color, "#FF0000");
    // Picking preset 9 replaces both colours, not just the background.
    const auto picked = attribute_dialog::draft("Bug", "", 9, stored);
    EXPECT_EQ(picked.color, "#B3261E");
    EXPECT_EQ(picked.text_color, "#FFFFFF");
}

TEST(AttributeForm, StartsFromTheAttributeAndGuardsTheSave) {
    attribute_dialog::AttributeForm fresh(nullptr, "proj", std::nullopt);
    // The first pair is shown from the start, yet no preset counts as selected until one is
    // picked.
    EXPECT_EQ(fresh.selected_preset(), -1);
    EXPECT_EQ(fresh.color().toStdString(), "#E8DEF8");
    EXPECT_FALSE(fresh.can_save());
    fresh.set_name("  ");
    // A name of blanks does not count as a name.
    EXPECT_FALSE(fresh.can_save());
    fresh.set_name(" Bug ");
    EXPECT_TRUE(fresh.can_save());
    fresh.pick_preset(12);  // out of range: nothing
    EXPECT_EQ(fresh.selected_preset(), -1);
    fresh.pick_preset(3);
    EXPECT_EQ(fresh.selected_preset(), 3);
    EXPECT_EQ(fresh.text_color().toStdString(), "#041E49");

    // The stored colour is in lower case; the form shows the preset's own spelling, #C4EED0.
    attribute_dialog::AttributeForm edit(nullptr, "proj", attribute("#c4eed0", "#072711"));
    EXPECT_TRUE(edit.editing());
    EXPECT_EQ(edit.selected_preset(), 4);
    EXPECT_EQ(edit.name().toStdString(), "Bug");
    EXPECT_EQ(edit.description().toStdString(), "Broken things");
    EXPECT_EQ(edit.color().toStdString(), "#C4EED0");
}

// A refused save: reported, one error toast, the form usable again and still open; the next
// save that succeeds closes it with the saved attribute.
TEST(AttributeForm, AFailedSaveKeepsTheDialogOpenForAnotherTry) {
    task_test::Service service;
    // Answers for the same request are used in the order they are added: the first save is
    // refused, the second accepted.
    service.on("POST", "/p/proj/task_types", task_test::Service::fail(422, "name taken"));
    service.on("POST", "/p/proj/task_types",
               task_test::Service::ok({{"task_type", {{"id", "ty9"}, {"name", "Bug"}, {"color", "#E8DEF8"},
                                                      {"text_color", "#1D192B"}}}}));
    attribute_dialog::AttributeForm form(service.api, "proj", std::nullopt);
    // Both signals are watched from before the first save, so the refused one is seen to raise
    // neither.
    QSignalSpy finished(&form, &attribute_dialog::AttributeForm::finished);
    std::vector<std::string> saved;
    QObject::connect(&form, &attribute_dialog::AttributeForm::saved,
                     [&](const sdk::TaskType& type) { saved.push_back(type.id); });
    auto& toasts = kit::Toasts::instance();
    // Earlier tests may have left toasts in the shared instance, so only the difference counts.
    const auto toasts_before = toasts.records().size();
    form.set_name("Bug");
    // Starts before save(), so that the report falls within the capture.
    task_test::StderrCapture err;
    form.save();
    // The form is busy as soon as save() returns, and can_save() is false until the answer so that
    // a second save is not offered meanwhile.
    EXPECT_TRUE(form.saving());
    EXPECT_FALSE(form.can_save());
    ASSERT_TRUE(test_support::wait_until([&] { return !form.saving(); }, std::chrono::seconds(10)));
    EXPECT_EQ(err.text(), "save an attribute: 422 Unprocessable Entity: name taken\n");
    // Asserted, because back() needs a record to look at.
    ASSERT_EQ(toasts.records().size(), toasts_before + 1);
    EXPECT_EQ(toasts.records().back().kind, int(kit::Toasts::Kind::Error));
    EXPECT_EQ(toasts.records().back().text.toStdString(), i18n::translate("task.save_failed"));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(saved.empty());
    // The name is still in the form, so another try needs no new input.
    EXPECT_TRUE(form.can_save());

    form.save();
    ASSERT_TRUE(test_support::wait_until([&] { return finished.count() == 1; }, std::chrono::seconds(10)));
    // Read without a further wait, so saved has to be emitted by the time finished has been seen.
    EXPECT_EQ(saved, std::vector<std::string>{"ty9"});
}

// The dialog releases its form when it closes: at once when idle, after the answer when a
// save is under way (which still hands over the attribute, or still shows the failure).
TEST(AttributeForm, AReleasedFormGoesOnceItsSaveIsAnswered) {
    task_test::Service service;
    // The delay of 300 ms makes sure that release() comes before the answer.
    service.on("POST", "/p/proj/task_types",
               task_test::Service::ok({{"task_type", {{"id", "ty9"}, {"name", "Bug"}, {"color", "#E8DEF8"},
                                                      {"text_color", "#1D192B"}}}})
                   .after(std::chrono::milliseconds(300)));
    service.on("POST", "/p/proj/task_types",
               task_test::Service::fail(422, "name taken").after(std::chrono::milliseconds(300)));

    // The test never deletes the form itself. QPointer turns null when the object is destroyed,
    // which is how the release is observed.
    QPointer<attribute_dialog::AttributeForm> idle = new attribute_dialog::AttributeForm(service.api, "proj", std::nullopt);
    idle->release();
    ASSERT_TRUE(test_support::wait_until([&] { return idle.isNull(); }, std::chrono::seconds(10)));

    std::vector<std::string> saved;
    QPointer<attribute_dialog::AttributeForm> form = new attribute_dialog::AttributeForm(service.api, "proj", std::nullopt);
    QObject::connect(form, &attribute_dialog::AttributeForm::saved,
                     [&](const sdk::TaskType& type) { saved.push_back(type.id); });
    form->set_name("Bug");
    form->save();
    form->release();
    // Still there for its answer.
    QCoreApplication::processEvents();
    // Deferred deletions are sent explicitly, because processEvents() alone may leave them
    // pending; a form that had asked to be deleted too early would then still look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    ASSERT_TRUE(test_support::wait_until([&] { return form.isNull(); }, std::chrono::seconds(10)));
    // The signal came although the form had already been released.
    EXPECT_EQ(saved, std::vector<std::string>{"ty9"});

    auto& toasts = kit::Toasts::instance();
    const auto toasts_before = toasts.records().size();
    // The second scripted answer, the refusal, is for this form. Its report and toast must appear
    // although nobody holds the form any more.
    QPointer<attribute_dialog::AttributeForm> failing = new attribute_dialog::AttributeForm(service.api, "proj", std::nullopt);
    failing->set_name("Bug");
    task_test::StderrCapture err;
    failing->save();
    failing->release();
    ASSERT_TRUE(test_support::wait_until([&] { return failing.isNull(); }, std::chrono::seconds(10)));
    EXPECT_EQ(err.text(), "save an attribute: 422 Unprocessable Entity: name taken\n");
    ASSERT_EQ(toasts.records().size(), toasts_before + 1);
    EXPECT_EQ(toasts.records().back().kind, int(kit::Toasts::Kind::Error));
}

}  // namespace
