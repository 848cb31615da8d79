// The child field, the search field and the link picker over the relations model.

#include <gtest/gtest.h>

#include "relations_fixture.h"
#include "task/relations_inputs.h"

using namespace relations_test;
using relations::LinkedTask;
using relations::LinkPicker;
using relations::RelationsInputs;

namespace {

// A full ID of 36 characters. The child field tests use it whole inside a link and cut to 34
// characters.
const std::string other_id = "0a1b2c3d-0000-4abc-8def-0123456789ab";

// Runs the inputs against a fake service, with a timer fired by hand in place of the search delay.
// Signals are counted, so a test can check that something was raised exactly once.
class InputsTest : public testing::Test {
protected:
    InputsTest() {
        // The answers must be in place before RelationsInputs is built, because nothing else
        // starts the load that the end of this constructor waits for.
        service.set("GET", relations_path, Service::ok(relations_json()));
        // The search lists r1 before r2, and the tests that take the first result rely on that
        // order.
        service.set("GET", "/p/acme/tasks", Service::ok({{"tasks", Json::array({task_json("r1"), task_json("r2")})}}));
        service.set("POST", "/p/acme/dependencies",
                    Service::ok({{"dependency", {{"id", "d1"}, {"predecessor_id", "x"}, {"successor_id", "y"}}}}));
        service.set("PATCH", "/p/acme/tasks/r1", Service::ok({{"task", task_json("r1")}}));
        service.set("POST", "/p/acme/tasks", Service::ok({{"task", task_json("new")}}));
        inputs = std::make_unique<RelationsInputs>(service.api, "acme", task_id, timer.wait());
        QObject::connect(inputs.get(), &RelationsInputs::save_failed, [this] { ++failures; });
        QObject::connect(inputs.get(), &RelationsInputs::search_focus_requested, [this] { ++focus_requests; });
        // An ASSERT cannot stand here, as it returns from the function and a constructor does not
        // allow that.
        EXPECT_TRUE(wait_until([&] { return inputs->relations().load_state().ready(); }, 10s));
    }

    // Types into a field and lets its search answer.
    void search_through(void (RelationsInputs::*field)(std::string), std::string text) {
        (inputs.get()->*field)(std::move(text));
        // A typed search stays pending until the timer fires, so without this line searching()
        // would remain true.
        timer.fire_all();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(wait_until([&] { return !inputs->relations().searching(); }, 10s));
    }

    // Members are destroyed in reverse order, so `inputs` goes before the service and the timer it
    // was built from. Keep it declared after them.
    Service service;
    ManualWait timer;
    std::unique_ptr<RelationsInputs> inputs;
    int failures = 0;
    int focus_requests = 0;
};

TEST_F(InputsTest, PickerTogglesSwitchesAndCloses) {
    struct Step {
        std::optional<LinkPicker> toggle;  // none: close
        LinkPicker after;
    };
    // The steps share one object, so each starts from the picker the last one left. Toggling the
    // open picker closes it, and toggling the other one switches without passing through None.
    const std::vector<Step> steps{{LinkPicker::WaitsFor, LinkPicker::WaitsFor}, {LinkPicker::WaitsFor, LinkPicker::None},
                                  {LinkPicker::WaitsFor, LinkPicker::WaitsFor}, {LinkPicker::Blocks, LinkPicker::Blocks},
                                  {std::nullopt, LinkPicker::None},              {LinkPicker::Blocks, LinkPicker::Blocks}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Text and results are put back before each step, so that every open, switch and close has
        // something to clear.
        search_through(&RelationsInputs::on_search_text, "find");
        ASSERT_FALSE(inputs->relations().results().empty());
        if (steps[i].toggle)
            inputs->toggle_link_picker(*steps[i].toggle);
        else
            inputs->close_link_picker();
        EXPECT_EQ(inputs->picker(), steps[i].after) << "step " << i;
        EXPECT_EQ(inputs->search_text(), "") << "step " << i;
        EXPECT_TRUE(inputs->relations().results().empty()) << "step " << i;
        EXPECT_EQ(inputs->relations().query(), "") << "step " << i;
    }
    // Focus is asked for when a picker opens or switches, which is steps 0, 2, 3 and 5. The two
    // closing steps add none.
    EXPECT_EQ(focus_requests, 4);
}

TEST_F(InputsTest, TypingInTheChildFieldClosesThePickerButKeepsTheSearchText) {
    inputs->toggle_link_picker(LinkPicker::Blocks);
    inputs->on_search_text("fi");
    inputs->on_child_text(" new ");
    EXPECT_EQ(inputs->picker(), LinkPicker::None);
    EXPECT_EQ(inputs->search_text(), "fi");
    // The query keeps the blanks as typed; trimming happens when a child is created.
    EXPECT_EQ(inputs->relations().query(), " new ");
}

TEST_F(InputsTest, EnterInTheChildFieldCreatesATrimmedChildOrNothing) {
    struct Case {
        std::string text;
        std::optional<std::string> body;  // none: nothing is created
    };
    // Text holding a whole ID is a reference to an existing task, so Enter must not turn the link
    // into a title. Two characters short of an ID, the same kind of text is an ordinary title.
    const std::vector<Case> cases{
        {"  Write notes \t", R"({"title":"Write notes","parent_id":")" + task_id + R"("})"},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"take https://vuro.example/p/acme/tasks/" + other_id, std::nullopt},
        {"part " + other_id.substr(0, 34), R"({"title":"part )" + other_id.substr(0, 34) + R"(","parent_id":")" +
                                               task_id + R"("})"},
    };
    for (const auto& c : cases) {
        // Requests add up over the cases, so each one is measured against the count at its own
        // start.
        const auto before = service.count("POST", "/p/acme/tasks");
        search_through(&RelationsInputs::on_child_text, c.text);
        inputs->on_child_enter();
        if (c.body) {
            ASSERT_TRUE(service.wait_for("POST", "/p/acme/tasks", before + 1)) << c.text;
            EXPECT_EQ(task_test::body_text(service.requests("POST", "/p/acme/tasks").back()), *c.body);
            EXPECT_EQ(inputs->child_text(), "");
            EXPECT_TRUE(inputs->relations().results().empty());
            EXPECT_EQ(inputs->relations().query(), "");
        } else {
            // The absence of a request cannot be waited for, so a wrong POST gets 300 ms to show
            // itself.
            settle(300ms);
            EXPECT_EQ(service.count("POST", "/p/acme/tasks"), before) << c.text;
            EXPECT_EQ(inputs->child_text(), c.text);
        }
    }
}

// With no picker open, a picked task becomes a child. The list and the emptied field are checked
// before the PATCH is waited for, so the change must show at once.
TEST_F(InputsTest, AResultTakenAsChildWithoutAPicker) {
    search_through(&RelationsInputs::on_child_text, "r");
    inputs->pick_task(inputs->relations().results().front());
    EXPECT_EQ(ids(inputs->relations().children()), std::vector<std::string>{"r1"});
    EXPECT_EQ(inputs->child_text(), "");
    EXPECT_TRUE(service.wait_for("PATCH", "/p/acme/tasks/r1", 1));
}

TEST_F(InputsTest, EnterInTheSearchFieldPicksTheFirstResultEvenWhileSearching) {
    inputs->toggle_link_picker(LinkPicker::Blocks);
    search_through(&RelationsInputs::on_search_text, "r");
    // The timer is not fired, so the results of "r" are still listed while "r2" is pending. Enter
    // takes r1 from them, and picking also drops the waiting search.
    inputs->on_search_text("r2");  // a newer search waits
    ASSERT_TRUE(inputs->relations().searching());
    inputs->on_search_enter();
    EXPECT_EQ(ids(inputs->relations().blocks()), std::vector<std::string>{"r1"});
    EXPECT_EQ(inputs->picker(), LinkPicker::None);
    EXPECT_FALSE(inputs->relations().searching());
    ASSERT_TRUE(service.wait_for("POST", "/p/acme/dependencies", 1));
    // For Blocks the panel's own task is the predecessor and the picked one the successor.
    EXPECT_EQ(task_test::body_text(service.requests("POST", "/p/acme/dependencies")[0]),
              R"({"predecessor_id":")" + task_id + R"(","successor_id":"r1"})");

    // With no results, Enter does nothing.
    inputs->toggle_link_picker(LinkPicker::WaitsFor);
    // Opening the picker has just emptied the results, so there is nothing to take and the picker
    // stays open.
    inputs->on_search_enter();
    EXPECT_EQ(inputs->picker(), LinkPicker::WaitsFor);
    settle(300ms);
    EXPECT_EQ(service.count("POST", "/p/acme/dependencies"), 1u);
}

TEST_F(InputsTest, EachFailedChangeRaisesOneSaveFailure) {
    service.set("POST", "/p/acme/dependencies", Service::fail(500, "down"));
    inputs->toggle_link_picker(LinkPicker::WaitsFor);
    inputs->pick_task(LinkedTask{.id = "r1"});
    ASSERT_TRUE(wait_until([&] { return failures == 1; }, 10s));
    // Leaves time for a second signal from the same failure, which the wait above would not
    // notice.
    settle(300ms);
    EXPECT_EQ(failures, 1);
    // The link does not stay in the list once the service has refused it.
    EXPECT_TRUE(inputs->relations().waits_for().empty());
}

// Both functions are static, so neither the fixture nor a loaded model is needed.
TEST(InputsText, PlaceholdersAreTranslated) {
    EXPECT_EQ(RelationsInputs::child_placeholder().toStdString(), "New child task, or find one by title, ID or link…");
    EXPECT_EQ(RelationsInputs::search_placeholder().toStdString(), "A task's title, ID or link");
}

}  // namespace
