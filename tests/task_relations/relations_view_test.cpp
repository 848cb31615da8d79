// The rows of the relations blocks: the Order section's list line, marks and chain blocks, its
// heading chip, the search dropdown and the child rows, built from a loaded relations model.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "i18n.h"
#include "i18n_signal.h"
#include "relations_fixture.h"
#include "task/relations_view.h"

using namespace relations_test;
using relations_view::OrderKind;
using relations_view::OrderRow;
using relations_view::RelationsSection;

namespace {

// Without a colour the column still counts as known: its name and done flag are used, and its
// tasks are marked without a ring colour.
sdk::Column column(const std::string& id, bool done, std::optional<std::string> color = std::nullopt) {
    sdk::Column out;
    out.id = id;
    out.name = "Column " + id;
    out.is_done = done;
    out.color = std::move(color);
    return out;
}

// The colours cover the forms that matter to the marks: full hex, none, a colour name and
// three-digit hex. Ids used in tests but absent here, such as "gone" or "elsewhere", stand for a
// column the project does not have.
const std::vector<sdk::Column> columns{column("open", false, "#FF0000"), column("done", true),
                                       column("named", false, "red"), column("short", false, "#F00")};

// The column is set after entry() has applied extra, so column_id wins over a member of that name
// in extra.
Json in(const std::string& id, const std::string& column_id, const Json& extra = Json::object()) {
    Json value = entry(id, "", extra);
    value["column_id"] = column_id;
    return value;
}

Json via(const std::string& id, const std::string& through, const std::string& column_id = "open") {
    return in(id, column_id, {{"via", {{"id", through}, {"title", "T " + through}}}});
}

// A straight chain of `length` tasks behind `neighbour`, the first `done` of them done.
Json straight(const std::string& neighbour, std::size_t length, std::size_t done = 0) {
    // Each task runs through the one before it, and the first through the neighbour.
    // straight("w1", 3, 1) gives w1e1 via w1 in the done column, then w1e2 via w1e1 and w1e3 via
    // w1e2, both open.
    Json out = Json::array();
    for (std::size_t i = 1; i <= length; ++i)
        out.push_back(via(neighbour + "e" + std::to_string(i), i == 1 ? neighbour : neighbour + "e" + std::to_string(i - 1),
                          i <= done ? "done" : "open"));
    return out;
}

// A row as text: its id, and for list rows the line states and mark ("p:w1 1/0 m2").
std::string describe(const OrderRow& row) {
    // The comparison relies on the order of the enum: ChainToggle and the kinds after it are chain
    // rows, described by their id alone.
    if (row.kind >= OrderKind::ChainToggle) return row.id;
    return row.id + " " + std::to_string(row.line_above) + "/" + std::to_string(row.line_below) + " m" +
           std::to_string(row.mark);
}

std::vector<std::string> describe(const std::vector<OrderRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(describe(row));
    return out;
}

// The pointer leads into the given rows, so look the row up again after a call that builds them
// anew, such as set_context() or toggle_chain(). A missing id gives nullptr.
const OrderRow* find(const std::vector<OrderRow>& rows, const std::string& id) {
    for (const auto& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

class RelationsViewTest : public testing::Test {
protected:
    // The columns and the right to edit are given after the load, so the rows are built from lists
    // that are already there. The default columns suit most tests; an empty vector stands for a
    // project whose columns are not known.
    void load(const Json& relations, bool can_edit = true, std::vector<sdk::Column> project_columns = columns) {
        service.set("GET", relations_path, Service::ok(relations));
        section = std::make_unique<RelationsSection>(service.api, "acme", task_id, timer.wait());
        ASSERT_TRUE(wait_until([&] { return section->relations().load_state().ready(); }, 10s));
        section->set_context(std::move(project_columns), can_edit, true);
    }

    Service service;
    ManualWait timer;
    // Declared last so that it is destroyed first, while the service and the timer it was given
    // still exist.
    std::unique_ptr<RelationsSection> section;
};

// The same empty lists give no rows to a reader but three to an editor, who needs the empty sides
// as places to add a link. The model is not loaded again in between: set_context() alone rebuilds
// the rows.
TEST_F(RelationsViewTest, IsLeftOutWithoutRelationsOrEditingAndShowsTheEmptySidesToEditors) {
    load(relations_json(), false);
    EXPECT_TRUE(section->order().empty());
    EXPECT_FALSE(section->order_visible());

    section->set_context(columns, true, true);
    // 255 none, 1 open, 2 neutral; marks 4 empty, 5 this task.
    EXPECT_EQ(describe(section->order()),
              (std::vector<std::string>{"nothing-first 255/1 m4", "this 1/1 m5", "nothing-then 1/255 m4"}));
}

// The answer is held back for 500 ms so that the rows can be read before it. An editor then sees
// the three rows of a task without relations, and a reader none.
TEST_F(RelationsViewTest, BeforeTheFirstLoadTheListsAreEmpty) {
    auto slow = Service::ok(relations_json(Json::array({in("w1", "open")})));
    service.set("GET", relations_path, slow.after(500ms));
    RelationsSection early(service.api, "acme", task_id, timer.wait());
    early.set_context(columns, false, false);
    EXPECT_TRUE(early.order().empty());
    early.set_context(columns, true, false);
    EXPECT_EQ(early.order().size(), 3u);
    ASSERT_TRUE(wait_until([&] { return early.relations().load_state().ready(); }, 10s));
    // The row for w1 appears without another set_context() call, so the section rebuilds its rows
    // by itself when the model changes.
    EXPECT_NE(find(early.order(), "p:w1"), nullptr);
}

TEST_F(RelationsViewTest, TheListLineTakesTheStateOfTheTaskAboveIt) {
    // w1 is done, so the line from it to w2 is 0; w2 is open, so the line from it to this task is
    // 1. Below this task the line is neutral down to b3, where it ends. The column of b3 is
    // unknown, which leaves its mark open and without a colour.
    load(relations_json(Json::array({in("w1", "done", {{"dependency_id", "d1"}}), in("w2", "open")}),
                        Json::array({in("b1", "open"), in("b2", "open"), in("b3", "gone")})));
    // Line states: 0 done, 1 open, 2 neutral, 255 none. Marks: 1 open in its colour, 2 done,
    // 0 open without a colour, 6 heading.
    EXPECT_EQ(describe(section->order()), (std::vector<std::string>{
                                              "first 255/255 m6",
                                              "p:w1 255/0 m2",
                                              "p:w2 0/1 m1",
                                              "this 1/2 m5",
                                              "then 2/2 m6",
                                              "s:b1 2/2 m1",
                                              "s:b2 2/2 m1",
                                              "s:b3 2/255 m0",
                                          }));
    const auto* done = find(section->order(), "p:w1");
    EXPECT_TRUE(done->done);
    EXPECT_TRUE(done->removable);  // a dependency id and the ability
    EXPECT_FALSE(find(section->order(), "p:w2")->removable);  // not confirmed: no dependency id
    EXPECT_EQ(find(section->order(), "p:w2")->mark_color.rgba(), QColor("#FF0000").rgba());

    // The dependency id d1 is still there, but without the right to edit the row can no longer be
    // removed. Both conditions have to hold.
    section->set_context(columns, false, false);
    EXPECT_FALSE(find(section->order(), "p:w1")->removable);
}

// The entry names the column "done", but whether a column means done is read from the project's
// columns and not from its id. With none given, the task counts as open and the chip still shows
// waiting.
TEST_F(RelationsViewTest, WithoutProjectColumnsEveryNeighbourIsOpenWithoutColour) {
    load(relations_json(Json::array({in("w1", "done")})), true, {});
    const auto* row = find(section->order(), "p:w1");
    EXPECT_FALSE(row->done);
    EXPECT_EQ(row->mark, int(relations_parts::RowMark::Open));
    EXPECT_EQ(section->chip_tone(), 1);
}

// A chain of up to six tasks is shown whole; from seven on, four tasks and a More row remain. Nine
// therefore hides five and seven hides three. The tasks kept are those found first, nearest to the
// neighbour.
TEST_F(RelationsViewTest, ChainsAreCutAtSevenWithTheMoreRowOnTheSideFoundLast) {
    Json earlier = straight("w1", 9, 2);
    Json later = straight("b1", 7);
    Json six = straight("w2", 6);
    // The chains of w1 and w2 share one list, as in the service's answer. They are told apart by
    // following via, so neither may leak into the other's block.
    for (auto& entry : six) earlier.push_back(entry);
    load(relations_json(Json::array({in("w1", "open"), in("w2", "open")}), Json::array({in("b1", "open")}), Json::array(), Json::array(),
                        earlier, later));
    // Collapsed: the toggle alone, with the length and the unfinished count over the whole chain.
    const auto* toggle = find(section->order(), "p:w1/toggle");
    ASSERT_NE(toggle, nullptr);
    // Nine tasks, of which the first two are done, leave seven. The numbers cover the hidden tasks
    // too.
    EXPECT_EQ(toggle->text.toStdString(), "9 more earlier in the chain · 7 not done");
    // Earlier tasks stand above their neighbour, so the toggle joins downwards to it. For a
    // successor the chain hangs below, and the toggle joins upwards.
    EXPECT_TRUE(toggle->chain_below);
    EXPECT_FALSE(toggle->chain_above);
    EXPECT_TRUE(find(section->order(), "s:b1/toggle")->chain_above);
    EXPECT_FALSE(find(section->order(), "s:b1/toggle")->chain_below);
    // The kind tells the two directions apart: 1 for a chain of earlier tasks, 0 for one of later
    // tasks.
    EXPECT_EQ(find(section->order(), "p:w1")->chain_kind, 1);
    EXPECT_EQ(find(section->order(), "s:b1")->chain_kind, 0);

    section->toggle_chain("w1");
    section->toggle_chain("w2");
    section->toggle_chain("b1");
    std::vector<std::string> ids;
    // Headings and the row of this task are left out, so the list below shows just the neighbours
    // and their chain rows in order.
    for (const auto& row : section->order())
        if (row.kind >= OrderKind::ChainToggle || row.kind == OrderKind::Neighbour) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{
                       // Earlier: the tasks found last (e9 … e5) are hidden, More above the rest.
                       "p:w1/toggle", "p:w1/more", "p:w1/w1e4", "p:w1/w1e3", "p:w1/w1e2", "p:w1/w1e1", "p:w1",
                       // Six are shown whole.
                       "p:w2/toggle", "p:w2/w2e6", "p:w2/w2e5", "p:w2/w2e4", "p:w2/w2e3", "p:w2/w2e2", "p:w2/w2e1",
                       "p:w2",
                       // Later: nearest first, More below.
                       "s:b1", "s:b1/toggle", "s:b1/b1e1", "s:b1/b1e2", "s:b1/b1e3", "s:b1/b1e4", "s:b1/more",
                   }));
    EXPECT_EQ(find(section->order(), "p:w1/more")->text.toStdString(), "show 5 more that come earlier");
    EXPECT_EQ(find(section->order(), "s:b1/more")->text.toStdString(), "show 3 more that come later");
    // Once open, the text no longer says "more", since the tasks are now listed, but the counts
    // still cover the whole chain, including the five behind the More row.
    EXPECT_EQ(find(section->order(), "p:w1/toggle")->text.toStdString(), "9 earlier in the chain · 7 not done");
    // The last successor's block carries no outer line.
    EXPECT_EQ(find(section->order(), "s:b1/b1e1")->line_above, 255);

    // Showing the full chain takes the More row away and brings in w1e9, the farthest task, which
    // had been cut.
    section->show_full_chain("w1");
    EXPECT_EQ(find(section->order(), "p:w1/more"), nullptr);
    EXPECT_NE(find(section->order(), "p:w1/w1e9"), nullptr);
}

// The rows have to agree with chain::collect, which is used for comparison here, so the order
// cannot drift between the two.
TEST_F(RelationsViewTest, ChainRowsMatchTheWalkOverTheWholeListIncludingCycles) {
    // a via w1, b via a, a again via b (a cycle), c via b, d via w1; and an entry with no via.
    const Json earlier = Json::array({via("a", "w1"), via("b", "a"), via("a", "b"), via("c", "b"), via("d", "w1"),
                                      in("loose", "open")});
    load(relations_json(Json::array({in("w1", "open")}), Json::array(), Json::array(), Json::array(), earlier));
    section->toggle_chain("w1");
    std::vector<std::string> shown;
    for (const auto& row : section->order())
        if (row.kind == OrderKind::ChainTask) shown.push_back(row.task_id.toStdString());
    std::vector<std::string> walked;
    for (const auto& entry : chain::collect("w1", section->relations().indirect_waits_for(), chain::Direction::Earlier))
        walked.push_back(entry.task.id);
    EXPECT_EQ(shown, walked);
    // The walk follows a branch to its end before the next one: a, b, c, then d. Turned round for
    // the earlier side this is d, c, b, a. The second entry for a is met after a was already taken
    // and is skipped, which ends the cycle, and "loose" is not reached because it has no via.
    EXPECT_EQ(shown, (std::vector<std::string>{"d", "c", "b", "a"}));
}

TEST_F(RelationsViewTest, ChainTaskRingsTakeOnlyFullHexColours) {
    // All five hang directly on w1, and five is below the cut, so every one of them has a row to
    // look at.
    const Json earlier = Json::array({via("r1", "w1", "open"), via("r2", "w1", "named"), via("r3", "w1", "short"),
                                      via("r4", "w1", "elsewhere"), via("r5", "w1", "done")});
    load(relations_json(Json::array({in("w1", "open")}), Json::array(), Json::array(), Json::array(), earlier));
    section->toggle_chain("w1");
    EXPECT_EQ(find(section->order(), "p:w1/r1")->mark_color.rgba(), QColor("#FF0000").rgba());
    // QColor itself would accept both "red" and "#F00", so the form has to be checked before the
    // colour is made. The column of r4 is unknown and gives no colour either. An invalid QColor
    // means that the ring has none.
    for (const char* id : {"p:w1/r2", "p:w1/r3", "p:w1/r4"}) EXPECT_FALSE(find(section->order(), id)->mark_color.isValid()) << id;
    const auto* done = find(section->order(), "p:w1/r5");
    EXPECT_TRUE(done->done);
    EXPECT_EQ(done->node, relations_view::ChainNode::DoneDot);
}

struct ChipCase {
    const char* name;
    Json waits_for;
    Json indirect;
    // 0 when there are no predecessors and so no text, 1 while something is unfinished, 2 when
    // everything before the task is done.
    int tone;
    std::string text;
    std::string note;
};

class HeadingChip : public RelationsViewTest, public testing::WithParamInterface<ChipCase> {};

// Direct predecessors that are still open come first in the text, and open tasks further back go
// into the note.
TEST_P(HeadingChip, SumsUpWhatTheTaskStillWaitsFor) {
    const auto& c = GetParam();
    load(relations_json(c.waits_for, Json::array(), Json::array(), Json::array(), c.indirect));
    EXPECT_EQ(section->chip_tone(), c.tone);
    EXPECT_EQ(section->chip_text().toStdString(), c.text);
    EXPECT_EQ(section->chip_note().toStdString(), c.note);
}

// In "only_the_chain_open" w1 is done but i1 behind it is not, so the task is not ready yet: the
// text itself then counts the chain and the note stays empty. In "two_open_and_chain" the two
// counts are kept apart, 2 in the text and 2 in the note, and not added up to 4.
INSTANTIATE_TEST_SUITE_P(Table, HeadingChip, testing::Values(
    ChipCase{"two_open_and_chain", Json::array({in("w1", "open"), in("w2", "open")}),
             Json::array({via("i1", "w1"), via("i2", "w1")}), 1, "waits for 2 tasks", "and 2 more down the chain"},
    ChipCase{"only_the_chain_open", Json::array({in("w1", "done")}), Json::array({via("i1", "w1")}), 1,
             "waits for 1 task down the chain", ""},
    ChipCase{"all_done", Json::array({in("w1", "done")}), Json::array({via("i1", "w1", "done")}), 2,
             "ready to start", ""},
    ChipCase{"no_predecessors", Json::array(), Json::array(), 0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The dropdown

std::vector<std::string> dropdown_ids(const RelationsSection& section) {
    std::vector<std::string> out;
    for (const auto& row : section.dropdown()) out.push_back(row.id);
    return out;
}

// The rows depend on both the typed text and the state of the search, so each step is checked
// before and after the wait is fired.
TEST_F(RelationsViewTest, DropdownOffersCreateThenFoundTasksAndNothingFoundOnlyOnceSearched) {
    load(relations_json());
    service.set("GET", "/p/acme/tasks", Service::ok({{"tasks", Json::array({task_json("n1")})}}));
    // Blank text offers nothing to create and nothing to search for, so the whole dropdown is
    // hidden.
    section->edit_child("   ");
    EXPECT_TRUE(section->dropdown().empty());
    EXPECT_FALSE(section->dropdown_shown());

    section->edit_child("  Write docs ");
    // Searching: the create row, no nothing-found line yet.
    EXPECT_EQ(dropdown_ids(*section), std::vector<std::string>{"create"});
    // The title on offer is the trimmed text, without the blanks typed around it.
    EXPECT_EQ(section->dropdown().front().text.toStdString(), "Create “Write docs”");
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !section->relations().searching(); }, 10s));
    EXPECT_EQ(dropdown_ids(*section), (std::vector<std::string>{"create", "header", "found:n1"}));
    EXPECT_EQ(section->dropdown().back().short_id, "n1");

    service.set("GET", "/p/acme/tasks", Service::ok({{"tasks", Json::array()}}));
    section->edit_child("Write docs again");
    // The earlier results stay listed while the new search waits.
    EXPECT_EQ(dropdown_ids(*section), (std::vector<std::string>{"create", "header", "found:n1"}));
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !section->relations().searching(); }, 10s));
    // The search is over and its answer was empty, so the old row gives way to the nothing-found
    // line. The create row stays in both cases.
    EXPECT_EQ(dropdown_ids(*section), (std::vector<std::string>{"create", "nothing"}));
}

TEST_F(RelationsViewTest, DropdownOffersNoCreateRowForATaskIdOrInsideTheLinkPicker) {
    load(relations_json());
    // Text that holds a full task id is taken as a lookup of that task and not as the title of a
    // new one, even with words around it.
    section->edit_child("see https://x/tasks/0a1b2c3d-0000-4abc-8def-0123456789ab please");
    // Searching, and no create row: the frame still shows, empty.
    EXPECT_TRUE(dropdown_ids(*section).empty());
    EXPECT_TRUE(section->dropdown_shown());
    // The last group has ten characters where an id has twelve, so this is ordinary text and can
    // become a title.
    section->edit_child("0a1b2c3d-0000-4abc-8def-0123456789");  // ten digits in the last group
    EXPECT_EQ(dropdown_ids(*section), std::vector<std::string>{"create"});

    // Opening the picker moves the dropdown over to the picker's own search field, which is still
    // empty, so the text typed for a child no longer shows it.
    section->toggle_picker(relations_view::link_picker::Direction::WaitsFor);
    EXPECT_FALSE(section->dropdown_shown());
    // The picker links existing tasks, so ordinary text gives no create row here. The frame is
    // shown for the running search alone, and blank text hides it again.
    section->edit_search("Write docs");
    EXPECT_TRUE(dropdown_ids(*section).empty());
    EXPECT_TRUE(section->dropdown_shown());
    section->edit_search(" ");
    EXPECT_FALSE(section->dropdown_shown());
    EXPECT_EQ(section->picker_title().toStdString(), "What must be done before it?");
}

// The id is cut for display, and the dot takes the colour of the found task's column.
TEST_F(RelationsViewTest, FoundRowsShowTheFirstEightCharactersAndTheColumnDot) {
    load(relations_json());
    Json found = task_json("0a1b2c3d-0000-4abc-8def-0123456789ab");
    found["column_id"] = "open";
    // Its column is the "c1" that task_json fills in, which is not among the project's columns, so
    // its dot has no colour.
    Json plain = task_json("abc");
    service.set("GET", "/p/acme/tasks", Service::ok({{"tasks", Json::array({found, plain})}}));
    section->edit_child("Task");
    timer.fire_all();
    ASSERT_TRUE(wait_until([&] { return !section->relations().searching(); }, 10s));
    const auto& rows = section->dropdown();
    // The create row, the header and the two found tasks, so the found rows start at index 2.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].short_id, "0a1b2c3d");
    EXPECT_EQ(rows[2].color.rgba(), QColor("#FF0000").rgba());
    EXPECT_EQ(rows[3].short_id, "abc");
    EXPECT_FALSE(rows[3].color.isValid());
    // Characters, not UTF-16 units: a pair of surrogates counts once and is never split.
    for (const auto& [id, expected] : std::vector<std::pair<std::string, QString>>{
             {"ab\U0001F600cdefghij", QString::fromUtf8("ab\U0001F600cdefg")},
             {"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
              QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600")},
             {"abcdefg\U0001F600h", QString::fromUtf8("abcdefg\U0001F600")},
             {"", QString()}})
        EXPECT_EQ(relations_view::short_id(id), expected) << id;

    section->pick("abc");  // no picker: taken as a child
    EXPECT_TRUE(section->dropdown().empty());
    // The child is listed right after pick(), before the service has answered, and the typed text
    // is cleared with it.
    ASSERT_EQ(section->children().size(), 1u);
    EXPECT_EQ(section->children().front().element_id, "child-abc");
}

// A done child shows no column name, an open one shows the name and colour of its column, and a
// child in an unknown column counts as open without a colour. One done of three gives both the
// text and the fraction.
TEST_F(RelationsViewTest, ChildRowsCarryTheirStatusAndProgress) {
    load(relations_json(Json::array(), Json::array(), Json::array({in("c1", "done"), in("c2", "open"), in("c3", "elsewhere")})));
    const auto& rows = section->children();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].done);
    EXPECT_TRUE(rows[0].column_name.isEmpty());
    EXPECT_EQ(rows[1].ring_color.rgba(), QColor("#FF0000").rgba());
    EXPECT_EQ(rows[1].column_name, "Column open");
    EXPECT_FALSE(rows[2].done);
    EXPECT_FALSE(rows[2].ring_color.isValid());
    EXPECT_EQ(section->children_progress().toStdString(), "1 of 3 done");
    EXPECT_DOUBLE_EQ(section->children_fraction(), 1.0 / 3);
    // A switch of the interface language makes the text again, and the view hears of it.
    QSignalSpy changed(section.get(), &relations_view::RelationsSection::changed);
    i18n::set_current_locale("ru");
    // Setting the locale changes the language for later lookups; the notification is what makes
    // the section build its stored texts again.
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(section->children_progress().toStdString(), "готово 1 из 3");
    // At least one signal is asked for, so a rebuild that reports more than once also passes.
    EXPECT_GE(changed.count(), 1);
    // The locale is shared by the whole process, so it is put back for the tests that follow,
    // which expect English texts.
    i18n::set_current_locale("en");
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(section->children_progress().toStdString(), "1 of 3 done");
}

}  // namespace
