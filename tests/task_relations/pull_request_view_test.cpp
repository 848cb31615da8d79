// The pull requests section without a window: what each row offers per state, the blockers and
// diff figures, the groups and summary, the two menus, the merge form's defaults and choices,
// and the link form's filter, selection and one-after-another link run against a scripted
// service.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "i18n.h"
#include "i18n_signal.h"
#include "kit/popup_menu.h"
#include "realtime/hub.h"
#include "relations_fixture.h"
#include "task/pull_request_dialogs.h"
#include "task/model.h"
#include "task/pull_request_rows.h"

using namespace relations_test;
using pull_request_dialogs::LinkForm;
using pull_request_dialogs::MergeForm;
using pull_requests::PullRequestRow;

namespace {

// Builds pull request records and service answers by hand, feeds them to the row, menu and form
// code, and compares the results with literal expectations. Small helpers flatten a row or a menu
// into short strings, so that a table line can state a whole expected result. The row tests share
// a fixture that fixes the time wording; the link form tests share one that owns the scripted
// service and collects what the form reports back. Control there runs from a scripted answer
// through a toggle or a typed link to submit, then back through the callbacks. An answer has to be
// registered before the request it is meant for goes out, and results are read after a wait
// because replies arrive later.
sdk::TaskPullRequest pull_request(const std::string& id, sdk::PullRequestState state, bool synced) {
    sdk::TaskPullRequest out;
    out.id = id;
    out.task_id = "t1";
    out.number = 7;
    out.label = "#7";
    out.title = "Fix the login";
    out.state = state;
    out.is_synced = synced;
    out.updated_at = sdk::Instant::from_utc(2026, 11, 14);
    return out;
}

// The three figures are fixed because RowTextsFollowTheState expects them back as text: 12 becomes
// "+12" and 3 becomes a minus sign with "3". Only the mergeable word varies between cases.
sdk::TaskPullRequestsStatusResult status(const std::string& mergeable) {
    return {.mergeable_state = mergeable, .additions = 12, .deletions = 3, .changed_files = 2};
}

// Replaces the shared time wording for the length of a test, so age texts such as "updated 5
// minutes ago" do not depend on the clock. TearDown hands in an empty function, so that the fixed
// phrase is not left set for tests that run later in the same process.
class TimeAgoFixed : public testing::Test {
protected:
    void SetUp() override {
        pull_requests::set_time_ago([](const sdk::Instant&) { return std::string("5 minutes ago"); });
    }
    void TearDown() override { pull_requests::set_time_ago({}); }
};

// What a row offers, as text: m merge (M when enabled), k mark merged, s state menu, b blocker
// (B in the danger colour), d diff figures.
std::string offers(const PullRequestRow& row) {
    // Letters are appended in one fixed order, so a plain string comparison is enough. A manual
    // open row with a status gives "ksd": no merge, mark merged, state menu, no blocker, figures.
    std::string out;
    // merge_enabled counts only when the merge is offered at all; an enabled flag on a row without
    // the offer leaves no trace in the text.
    if (row.merge_offered) out += row.merge_enabled ? "M" : "m";
    if (row.mark_offered) out += "k";
    if (row.state_menu) out += "s";
    if (!row.blocker.isEmpty()) out += row.blocker_danger ? "B" : "b";
    if (row.has_status) out += "d";
    return out;
}

// One line of the table below. The name becomes part of the test's name, so it has to be unique in
// the table and made of letters, digits and underscores.
struct RowCase {
    const char* name;
    sdk::PullRequestState state;
    bool synced;
    bool may_edit;
    std::optional<std::string> mergeable;  // none: no status answer yet
    std::string offers;
};

// WithParamInterface is used instead of TestWithParam because TimeAgoFixed already derives from
// testing::Test, and TestWithParam would bring in a second copy of that base.
class RowOffers : public TimeAgoFixed, public testing::WithParamInterface<RowCase> {};

TEST_P(RowOffers, FollowTheStateTheKeeperAndTheAbility) {
    const auto& c = GetParam();
    // The row function takes a pointer to the status, so the answer is held in a local that
    // outlives the call. A case without a mergeable word passes null, which stands for a status
    // that has not arrived.
    const auto answer = c.mergeable ? std::optional(status(*c.mergeable)) : std::nullopt;
    const auto row = pull_requests::row(pull_request("p1", c.state, c.synced), answer ? &*answer : nullptr, c.may_edit);
    EXPECT_EQ(offers(row), c.offers);
}

using State = sdk::PullRequestState;
// The lines are best read in pairs. "dirty" on a synced row disables the merge and shows a red
// blocker (mBd), while on a manual row it leaves only the figures beside the manual actions (ksd).
// "blocked" differs from "dirty" only in colour. With no status yet the merge is already enabled,
// so M stands alone. Without the ability to edit, the figures are all that remains.
INSTANTIATE_TEST_SUITE_P(Table, RowOffers, testing::Values(
    RowCase{"synced_open", State::Open, true, true, "clean", "Md"},
    RowCase{"synced_dirty", State::Open, true, true, "dirty", "mBd"},
    RowCase{"synced_blocked", State::Open, true, true, "blocked", "mbd"},
    RowCase{"synced_draft", State::Open, true, true, "draft", "mbd"},
    RowCase{"blocker_words_are_exact", State::Open, true, true, "Dirty", "Md"},
    RowCase{"synced_before_the_status", State::Open, true, true, std::nullopt, "M"},
    RowCase{"manual_open_no_blocker", State::Open, false, true, "dirty", "ksd"},
    RowCase{"manual_merged", State::Merged, false, true, std::nullopt, "s"},
    RowCase{"synced_merged", State::Merged, true, true, std::nullopt, ""},
    RowCase{"without_the_ability", State::Open, true, false, "dirty", "d"},
    RowCase{"manual_without_the_ability", State::Open, false, false, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeAgoFixed, RowTextsFollowTheState) {
    auto open = pull_request("p1", State::Open, true);
    auto answer = status("clean");
    auto row = pull_requests::row(open, &answer, true);
    EXPECT_EQ(row.age.toStdString(), "updated 5 minutes ago");
    EXPECT_EQ(row.additions.toStdString(), "+12");
    // The sign is U+2212, the real minus, not a hyphen. The escape takes exactly four hex digits,
    // so the last 3 is the number of deletions and not part of the code point.
    EXPECT_EQ(row.deletions.toStdString(), "\u22123");
    EXPECT_EQ(row.state_label.toStdString(), "Open");
    EXPECT_FALSE(row.title_muted);

    // Null is passed for the status here: the age phrase depends on the state and the time alone,
    // with a different verb for open, merged and closed.
    auto merged = pull_request("p2", State::Merged, true);
    EXPECT_EQ(pull_requests::row(merged, nullptr, true).age.toStdString(), "merged 5 minutes ago");
    auto closed = pull_request("p3", State::Closed, true);
    EXPECT_EQ(pull_requests::row(closed, nullptr, true).age.toStdString(), "closed without merging 5 minutes ago");

    // An unknown state looks open but its title is muted and nothing merges it.
    auto odd = pull_request("p4", State::from_wire("draft"), false);
    // The record is not synced, so an ordinary open state would give "ks" here. The unknown state
    // loses the mark merged offer and keeps the state menu, which leaves a way to set a known
    // state.
    const auto odd_row = pull_requests::row(odd, nullptr, true);
    EXPECT_EQ(odd_row.state_label.toStdString(), "Open");
    EXPECT_EQ(odd_row.icon, "git-pull-request");
    EXPECT_TRUE(odd_row.title_muted);
    EXPECT_EQ(offers(odd_row), "s");

    // No title: the label twice; no age: the phrase with nothing after it; empty texts still show.
    auto bare = pull_request("p5", State::Open, true);
    bare.title.reset();
    bare.updated_at.reset();
    // An empty description is still a present one, and presence is what has_description reports.
    // The head branch was not set at all, so has_branch is false.
    bare.description = "";
    const auto bare_row = pull_requests::row(bare, nullptr, true);
    EXPECT_EQ(bare_row.title, "#7");
    EXPECT_EQ(bare_row.age.toStdString(), "updated ");
    EXPECT_TRUE(bare_row.has_description);
    EXPECT_FALSE(bare_row.has_branch);
}

TEST_F(TimeAgoFixed, GroupsHaveHeadingsOnlyWhenBothHaveRowsAndTheSummaryCountsThem) {
    // The third state is not a known one. It lands in the finished group and the summary counts it
    // as closed, although the label of a row with an unknown state reads "Open".
    std::vector<sdk::TaskPullRequest> list{pull_request("a", State::Open, true), pull_request("b", State::Merged, true),
                                           pull_request("c", State::from_wire("weird"), true)};
    const auto both = pull_requests::rows(list, {}, true);
    ASSERT_EQ(both.size(), 3u);
    // A heading sits on the first row of its group. One row needs attention and two are finished,
    // so indexes 0 and 1 carry headings and index 2 has none.
    EXPECT_EQ(both[0].heading.toStdString(), "Needs attention");
    EXPECT_EQ(both[1].heading.toStdString(), "Finished");
    EXPECT_TRUE(both[2].heading.isEmpty());
    EXPECT_EQ(pull_requests::summary(list), "1 open · 1 merged · 1 closed");

    // With one group left there is nothing to tell apart, so the heading is dropped. The summary
    // of an empty list is an empty text, not a row of zeros.
    const auto open_only = pull_requests::rows({list[0]}, {}, true);
    EXPECT_TRUE(open_only[0].heading.isEmpty());
    EXPECT_EQ(pull_requests::summary({}), "");
}

// The section's texts (summary, group headings, state labels) are made again when the interface
// language changes, and the view hears of it.
TEST_F(TimeAgoFixed, TheSectionsTextsFollowTheLanguage) {
    Service service;
    // The hub is declared before the detail and the detail before the section, because each later
    // object is given a pointer to the earlier one and locals are destroyed in reverse order.
    realtime::Realtime hub;
    task::TaskDetail detail(service.api, "acme", "t1", "p1", std::nullopt, task::TaskDetailOptions{&hub});
    // The task is loaded asynchronously and the next statement dereferences it, so the test has to
    // stop here if it does not arrive.
    ASSERT_TRUE(wait_until([&] { return detail.has_task(); }, 10s));
    auto task = *detail.task();
    task.pull_requests =
        std::vector<sdk::TaskPullRequest>{pull_request("a", State::Open, false), pull_request("b", State::Merged, false)};
    detail.set_task(task);
    pull_requests::PullRequestSection section(&detail);
    EXPECT_EQ(section.summary_text().toStdString(), "1 open · 1 merged");
    QSignalSpy changed(&section, &pull_requests::PullRequestSection::changed);
    // The locale is set before the signal is sent, so that texts remade in answer to the signal
    // are already in the new language.
    i18n::set_current_locale("ru");
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(section.summary_text().toStdString(), "открыто: 1 · влито: 1");
    ASSERT_EQ(section.rows().size(), 2u);
    EXPECT_EQ(section.rows()[0].heading.toStdString(), "Требуют внимания");
    EXPECT_EQ(section.rows()[1].state_label.toStdString(), "Влит");
    // At least one signal is required; the exact number is left open, so a section that reports
    // several changes for one switch still passes.
    EXPECT_GE(changed.count(), 1);
    // The locale is shared by the whole process and other tests compare English texts, so it is
    // put back. The last check also shows that the switch works in both directions.
    i18n::set_current_locale("en");
    i18n::LanguageSignal::instance()->notify();
    EXPECT_EQ(section.summary_text().toStdString(), "1 open · 1 merged");
}

// ---------------------------------------------------------------------------------------------
// Menus

// The menu's entries as text: "-" a separator, a label with "*" when checked and "!" when
// dangerous.
std::vector<std::string> entries(const kit::PopupMenu& menu) {
    std::vector<std::string> out;
    for (int row = 0; row < menu.rowCount(); ++row) {
        const auto index = menu.index(row);
        // Separators are recognised by their kind and skipped before the label is read, so a
        // divider appears as "-" whatever its other roles hold.
        if (menu.data(index, kit::PopupMenu::KindRole).value<kit::PopupMenu::Kind>() == kit::PopupMenu::Kind::Separator) {
            out.push_back("-");
            continue;
        }
        auto text = menu.data(index, kit::PopupMenu::LabelRole).toString().toStdString();
        if (menu.data(index, kit::PopupMenu::CheckedRole).toBool()) text += "*";
        if (menu.data(index, kit::PopupMenu::DangerRole).toBool()) text += "!";
        out.push_back(text);
    }
    return out;
}

// One line of the row menu table. The entries are listed from top to bottom in the notation of the
// helper above, so their order is checked as well as their presence.
struct MenuCase {
    const char* name;
    std::optional<std::string> url;
    bool may_edit;
    std::vector<std::string> entries;
};

class RowMenu : public testing::TestWithParam<MenuCase> {};

TEST_P(RowMenu, OffersTheSiteOnlyForWebAddressesAndUnlinkOnlyToEditors) {
    const auto& c = GetParam();
    kit::PopupMenu menu;
    // The callbacks do nothing because only the offered entries are compared; no entry is
    // activated in this test.
    pull_requests::row_menu(menu, c.url, c.may_edit, [](const std::string&) {}, [](const std::string&) {}, [] {});
    EXPECT_EQ(entries(menu), c.entries);
}

// The separator appears only between two groups. A manual row without an address has just the
// unlink entry, and a reader has just the address entries, so neither gets a divider. Both http
// and https addresses can be opened, while another scheme leaves only the copy entry.
INSTANTIATE_TEST_SUITE_P(Table, RowMenu, testing::Values(
    MenuCase{"manual_without_url", std::nullopt, true, {"Unlink from the task!"}},
    MenuCase{"reader_with_url", "https://github.com/a/b/pull/7", false, {"Open on the site", "Copy link"}},
    MenuCase{"editor_with_url", "http://git.example/7", true,
             {"Open on the site", "Copy link", "-", "Unlink from the task!"}},
    MenuCase{"other_scheme_is_only_copied", "file:///etc/passwd", true, {"Copy link", "-", "Unlink from the task!"}},
    MenuCase{"nothing", std::nullopt, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StateMenu, ChecksTheCurrentStateAndChoosingItStillAsks) {
    kit::PopupMenu menu;
    std::vector<std::string> chosen;
    pull_requests::state_menu(menu, State::Merged, [&](sdk::PullRequestState state) { chosen.emplace_back(state.wire()); });
    EXPECT_EQ(entries(menu), (std::vector<std::string>{"Open", "Merged*", "Closed"}));
    // Index 1 is "Merged", the entry that is already checked. The menu still reports the choice;
    // dropping a change to the same state is left to update_pull_request, which sends nothing in
    // that case.
    menu.activate(1);
    EXPECT_EQ(chosen, std::vector<std::string>{"merged"});
}

// ---------------------------------------------------------------------------------------------
// The merge form

TEST(MergeFormTest, SquashFirstAndDeleteTheBranchOnlyWhenThereIsOne) {
    auto with_branch = pull_request("p1", State::Open, true);
    with_branch.head_branch = "fix/login";
    with_branch.base_branch = "main";
    std::vector<std::pair<std::string, bool>> confirmed;
    // Both arguments are stored in the order of confirmation, with the method as its wire text, so
    // one comparison at the end covers all four forms.
    auto record = [&](sdk::MergeMethod method, bool delete_branch) { confirmed.emplace_back(method.wire(), delete_branch); };

    MergeForm form(with_branch, record);
    EXPECT_EQ(form.title().toStdString(), "Merge #7 into main?");
    EXPECT_EQ(form.option_id(0).toStdString(), "merge-method-Squash");
    EXPECT_TRUE(form.has_head_branch());
    EXPECT_TRUE(form.delete_branch());
    form.confirm();

    // Both defaults are changed on this form. Index 2 is recorded as "rebase", and the cleared box
    // travels with it as false.
    MergeForm unchecked(with_branch, record);
    unchecked.set_delete_branch(false);
    unchecked.set_method_index(2);
    unchecked.confirm();

    auto no_branch = pull_request("p2", State::Open, true);
    MergeForm plain(no_branch, record);
    EXPECT_FALSE(plain.has_head_branch());
    // The record has no base branch, so its place in the title stays empty, which leaves "into ?".
    EXPECT_EQ(plain.title().toStdString(), "Merge #7 into ?");
    plain.set_delete_branch(true);  // nothing to delete: the choice is not offered
    plain.confirm();

    MergeForm cancelled(with_branch, record);
    cancelled.set_method_index(1);  // changed, then the dialog is closed without confirming

    // Four forms give three pairs, since the cancelled one adds nothing. The last pair is
    // {"squash", false} even though the box was set to true, because that record has no head
    // branch to delete.
    EXPECT_EQ(confirmed, (std::vector<std::pair<std::string, bool>>{{"squash", true}, {"rebase", false}, {"squash", false}}));
}

// The button answers while the dialog fades out: a double click, or a click after the dialog
// began to close by another way, must not hand the choice over again.
TEST(MergeFormTest, HandsTheChoiceOverOnceAndNothingOnceTheDialogCloses) {
    auto with_branch = pull_request("p1", State::Open, true);
    with_branch.head_branch = "fix/login";
    // One sequence of clicks. handed_over is the expected number of calls to the callback, and the
    // test expects the same number of close requests.
    struct Case {
        const char* name;
        bool dismissed_first;
        int confirms;
        int handed_over;
    };
    for (const auto& c : {Case{"confirmed twice", false, 2, 1}, Case{"confirmed thrice", false, 3, 1},
                          Case{"closed, then confirmed", true, 1, 0}}) {
        int handed_over = 0;
        MergeForm form(with_branch, [&](sdk::MergeMethod, bool) { ++handed_over; });
        // A close request goes out only together with a choice that was handed over. A form
        // dismissed first emits none, either for the dismissal or for the confirm that follows, so
        // the third case expects zero.
        QSignalSpy closes(&form, &MergeForm::close_requested);
        if (c.dismissed_first) form.dismiss();
        for (int i = 0; i < c.confirms; ++i) form.confirm();
        EXPECT_EQ(handed_over, c.handed_over) << c.name;
        EXPECT_EQ(closes.count(), c.handed_over) << c.name;
        EXPECT_TRUE(form.done()) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// The link form

Json candidate(std::int64_t number, const std::string& title, const std::string& branch) {
    // One entry of the list the form loads. Search is tested against the title, the number and the
    // branch, so these three are set by the caller, while the address is only derived from the
    // number.
    return {{"number", number}, {"title", title}, {"url", "https://x/" + std::to_string(number)}, {"head_branch", branch}};
}

// The service's answer to a successful link. The form's callback records the id, so giving each
// answer its own id shows which answers were taken and in what order.
Json linked(const std::string& id, std::int64_t number) {
    return {{"pull_request",
             {{"id", id}, {"task_id", "t1"}, {"provider", "github"}, {"number", number}, {"label", "#" + std::to_string(number)},
              {"state", "open"}, {"is_synced", true}}}};
}

// Shared ground for the link form tests: the service, the ids handed to the callback and the
// number of close requests. The callbacks write into the fixture's members, and the forms are
// locals of the test bodies, so a form is gone before the members it reports to.
class LinkFormTest : public testing::Test {
protected:
    // A synced form starts in the list and loads its candidates; one that is not synced only
    // accepts pasted links. Numbers in already are left out of the list.
    std::unique_ptr<LinkForm> open(bool synced, std::vector<std::int64_t> already = {}) {
        auto form = std::make_unique<LinkForm>(service.api, "acme", "t1", synced, std::move(already),
                                               [this](const sdk::TaskPullRequest& pr) { added.push_back(pr.id); });
        QObject::connect(form.get(), &LinkForm::close_requested, [this] { ++closes; });
        return form;
    }
    std::vector<std::string> shown(const LinkForm& form) const {
        std::vector<std::string> out;
        for (const auto& row : form.candidate_rows()) out.push_back(row.pick_id.toStdString());
        return out;
    }
    // Returns the body of every link request the service has recorded so far, failed ones
    // included. The record is not cleared between runs, so later runs are checked by a higher
    // index or against an earlier count.
    std::vector<Json> link_bodies() const {
        std::vector<Json> out;
        for (const auto& request : service.requests("POST", "/p/acme/tasks/t1/pull-requests"))
            out.push_back(Json::parse(request.body.toStdString()));
        return out;
    }

    Service service;
    std::vector<std::string> added;
    int closes = 0;
};

TEST_F(LinkFormTest, ManualProjectsOnlyPasteLinks) {
    auto form = open(false);
    // The pause gives an unwanted list request time to show up; without it, the zero count below
    // could pass too early.
    settle(100ms);
    EXPECT_FALSE(form->pick_mode());
    EXPECT_TRUE(form->load_state().idle());
    EXPECT_EQ(service.count("GET", "/p/acme/pull-requests"), 0u);
    form->switch_mode();
    EXPECT_FALSE(form->pick_mode());

    form->set_url("   ");
    EXPECT_FALSE(form->can_submit());
    // Blank input must not send. The proof comes later, when exactly one body is found after the
    // second submit.
    form->submit();
    form->set_url(" https://gitlab.example/a/b/-/merge_requests/3 ");
    form->set_description("  ");
    form->set_state_index(1);
    ASSERT_TRUE(form->can_submit());
    service.set("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n1", 3)));
    form->submit();
    ASSERT_TRUE(wait_until([&] { return closes == 1; }, 10s));
    const auto bodies = link_bodies();
    ASSERT_EQ(bodies.size(), 1u);
    // The address arrives without its outer spaces, the blank description is left out instead of
    // being sent empty, and state index 1 has become "merged".
    EXPECT_EQ(bodies[0], Json::parse(R"({"url":"https://gitlab.example/a/b/-/merge_requests/3","state":"merged"})"));
    EXPECT_EQ(added, std::vector<std::string>{"n1"});
}

TEST_F(LinkFormTest, ListFiltersAndKeepsTheOrderOfSelection) {
    service.set("GET", "/p/acme/pull-requests",
                Service::ok({{"pull_requests", Json::array({candidate(12, "Fix the Login", "fix/login-form"),
                                                            candidate(13, "Add docs", "docs/api"),
                                                            candidate(14, "Already linked", "x")})}}));
    // Number 14 counts as linked to the task already, so only 12 and 13 may appear although the
    // service returns all three.
    auto form = open(true, {14});
    EXPECT_TRUE(form->pick_mode());
    EXPECT_TRUE(form->load_state().loading());  // "…" until the list arrives
    ASSERT_TRUE(wait_until([&] { return form->load_state().ready(); }, 10s));
    EXPECT_EQ(shown(*form), (std::vector<std::string>{"pull-request-pick-12", "pull-request-pick-13"}));

    // The queries cover trimming and letter case, the number with its sign, and part of a branch
    // name. "linked" would match only the title of 14, which is not in the list, so the result is
    // empty.
    for (const auto& [query, expected] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"  LOGIN ", {"pull-request-pick-12"}},
             {"#13", {"pull-request-pick-13"}},
             {"docs/a", {"pull-request-pick-13"}},
             {"linked", {}}}) {
        form->set_search(query);
        EXPECT_EQ(shown(*form), expected) << query;
    }

    form->set_search("");
    // The selection goes {12}, {12, 13}, {13}, {13, 12}. A number that is checked again joins at
    // the end, and this order matters because it is the order in which the links are sent.
    form->toggle(12);
    form->toggle(13);
    form->toggle(12);
    form->toggle(12);
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{13, 12}));
    EXPECT_EQ(form->submit_label().toStdString(), "Link 2");
    form->set_search("docs");  // 12 hidden, still selected
    EXPECT_EQ(form->selected().size(), 2u);
    // Unchecking 13 leaves only 12, which the search still hides. The label counts the selection
    // and not the visible rows, and it drops the number when one is left.
    form->toggle(13);
    EXPECT_EQ(form->submit_label().toStdString(), "Link");
}

TEST_F(LinkFormTest, AFailureStopsTheRunAndASecondSubmitSendsOnlyWhatIsLeft) {
    service.set("GET", "/p/acme/pull-requests",
                Service::ok({{"pull_requests", Json::array({candidate(1, "A", "a"), candidate(2, "B", "b"),
                                                            candidate(3, "C", "c")})}}));
    auto form = open(true);
    ASSERT_TRUE(wait_until([&] { return form->load_state().ready(); }, 10s));
    for (double number : {1, 2, 3}) form->toggle(number);

    // The three answers are used in the order they are queued: success, refusal, success. The
    // third is there so that a run that wrongly went on would succeed and be noticed.
    service.on("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n1", 1)));
    auto refused = Service::fail(422, "invalid");
    // The first field has an empty list of messages, so the text shown has to come from the next
    // field that has one.
    refused.body = QByteArray(R"({"message":"invalid","errors":{"a_first":[],"number":["is already linked"]}})");
    service.on("POST", "/p/acme/tasks/t1/pull-requests", refused);
    service.on("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n3", 3)));
    form->submit();
    EXPECT_TRUE(form->busy());
    EXPECT_FALSE(form->can_submit());
    ASSERT_TRUE(wait_until([&] { return !form->busy(); }, 10s));
    // The form is no longer busy at this point; the extra pause would let a stray third request
    // reach the service before the count.
    settle(100ms);
    EXPECT_EQ(link_bodies().size(), 2u);  // the third was not sent
    EXPECT_EQ(added, std::vector<std::string>{"n1"});
    EXPECT_EQ(form->error().toStdString(), "is already linked");
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(form->can_submit());
    // The linked one left the selection and the list.
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(shown(*form), (std::vector<std::string>{"pull-request-pick-2", "pull-request-pick-3"}));

    // One answer serves both remaining requests. Its content does not matter here, since the
    // bodies sent are what is compared.
    service.set("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n2", 2)));
    form->submit();
    ASSERT_TRUE(wait_until([&] { return closes == 1; }, 10s));
    const auto bodies = link_bodies();
    // Two requests come from the first run and two from the second. Number 2 appears twice, at
    // indexes 1 and 2, because its first attempt was refused, and number 1 is not sent again.
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[2], Json::parse(R"({"number":2})"));
    EXPECT_EQ(bodies[3], Json::parse(R"({"number":3})"));
    EXPECT_TRUE(form->error().isEmpty());
}

// While a run sends, only submitting waits: checkboxes still change the selection. The run
// sends the list it started with; a number leaves the selection when its link succeeds, even one
// unchecked and checked again on its way, and a linked number is never selected again.
TEST_F(LinkFormTest, CheckboxesWorkDuringARunAndALinkedNumberNeverComesBack) {
    service.set("GET", "/p/acme/pull-requests",
                Service::ok({{"pull_requests", Json::array({candidate(1, "A", "a"), candidate(2, "B", "b"),
                                                            candidate(3, "C", "c"), candidate(4, "D", "d")})}}));
    auto form = open(true);
    ASSERT_TRUE(wait_until([&] { return form->load_state().ready(); }, 10s));
    for (double number : {1, 2}) form->toggle(number);

    service.on("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n1", 1)));
    auto refused = Service::fail(422, "invalid");
    refused.body = QByteArray(R"({"message":"invalid","errors":{"number":["is not open"]}})");
    // The delay keeps the second request open long enough for the toggles below to happen while
    // the run is still busy.
    service.on("POST", "/p/acme/tasks/t1/pull-requests", refused.after(1500ms));
    form->submit();
    // The first number is linked while the second is on its way: its row leaves the list now.
    ASSERT_TRUE(wait_until([&] { return added.size() == 1; }, 10s));
    ASSERT_TRUE(form->busy());
    EXPECT_EQ(shown(*form), (std::vector<std::string>{"pull-request-pick-2", "pull-request-pick-3", "pull-request-pick-4"}));
    // With 1 linked, the selection is {2}. Toggling 1 changes nothing, 3 makes it {2, 3}, and 2
    // brings it to {3}.
    form->toggle(1);  // linked: refused
    form->toggle(3);
    form->toggle(2);  // on its way: unchecked
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(form->submit_label().toStdString(), "Link");
    // The selection is not empty, so it is the run in progress that blocks the submit.
    EXPECT_FALSE(form->can_submit());
    // The second fails: it stays unchecked, the one checked meanwhile stays checked.
    ASSERT_TRUE(wait_until([&] { return !form->busy(); }, 10s));
    EXPECT_EQ(form->error().toStdString(), "is not open");
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{3}));

    // This makes the selection {3, 2}, so the run sends 3 first and 2 second. The answers below
    // follow that order, and the delay again holds the second request open.
    form->toggle(2);
    service.set("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n3", 3)));
    service.on("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n2", 2)).after(1500ms));
    form->submit();
    ASSERT_TRUE(wait_until([&] { return added.size() == 2; }, 10s));
    ASSERT_TRUE(form->busy());
    form->toggle(2);  // on its way: unchecked, then checked again
    form->toggle(2);
    form->toggle(4);
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{2, 4}));
    ASSERT_TRUE(wait_until([&] { return closes == 1; }, 10s));
    // Linked, so out of the selection whatever its box said; 4 was not in this run.
    EXPECT_EQ(added, (std::vector<std::string>{"n1", "n3", "n2"}));
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{4}));
    form->toggle(2);
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{4}));
    const auto bodies = link_bodies();
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[2], Json::parse(R"({"number":3})"));
    EXPECT_EQ(bodies[3], Json::parse(R"({"number":2})"));
}

// A run that ends in success closes the dialog, which fades out with its inputs still filled in
// and its buttons still answering: the form sends nothing after that, whether the link text was
// kept or a box was checked after the close.
TEST_F(LinkFormTest, AFormClosedByItsSuccessSendsNothingMore) {
    service.set("GET", "/p/acme/pull-requests",
                Service::ok({{"pull_requests", Json::array({candidate(1, "A", "a"), candidate(2, "B", "b")})}}));
    service.set("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n1", 1)));
    // Both ways of entering a link are run against the same service, so its request count carries
    // over: sent_before is 0 in the first round and 1 in the second. The close counter is reset by
    // hand for the same reason.
    for (const bool list_mode : {false, true}) {
        SCOPED_TRACE(list_mode ? "list mode" : "link mode");
        const auto sent_before = link_bodies().size();
        closes = 0;
        auto form = open(true);
        ASSERT_TRUE(wait_until([&] { return form->load_state().ready(); }, 10s));
        if (list_mode) {
            form->toggle(1);
        } else {
            form->switch_mode();
            form->set_url("https://git.example/acme/app/pull/1");
        }
        ASSERT_TRUE(form->can_submit());
        form->submit();
        ASSERT_TRUE(wait_until([&] { return closes == 1; }, 10s));
        EXPECT_TRUE(form->closed());
        // Leaves the closed form with a selection it could send. In link mode the address is still
        // filled in, so in both modes only the closed state can explain why submitting is refused.
        if (list_mode) form->toggle(2);
        EXPECT_FALSE(form->can_submit());
        form->submit();
        form->submit();
        settle(200ms);
        EXPECT_EQ(link_bodies().size(), sent_before + 1);
        EXPECT_EQ(closes, 1);
        EXPECT_FALSE(form->busy());
    }
}

// Closed while it links (cancel, Escape): the run goes on and its successes still reach the task,
// but its failure gives the submit back to nobody, and nothing is sent again.
TEST_F(LinkFormTest, AFormClosedDuringItsRunLetsTheRunEndButSubmitsNothing) {
    service.set("GET", "/p/acme/pull-requests",
                Service::ok({{"pull_requests", Json::array({candidate(1, "A", "a"), candidate(2, "B", "b")})}}));
    auto form = open(true);
    ASSERT_TRUE(wait_until([&] { return form->load_state().ready(); }, 10s));
    for (double number : {1, 2}) form->toggle(number);
    // The first answer is delayed so that the dismissal below falls inside the run. The second
    // request then goes out from a form that is already closed, and it fails.
    service.on("POST", "/p/acme/tasks/t1/pull-requests", Service::ok(linked("n1", 1)).after(300ms));
    service.on("POST", "/p/acme/tasks/t1/pull-requests", Service::fail(500, "boom"));
    form->submit();
    ASSERT_TRUE(form->busy());
    form->dismiss();
    EXPECT_FALSE(form->can_submit());
    ASSERT_TRUE(wait_until([&] { return !form->busy(); }, 10s));
    EXPECT_EQ(added, std::vector<std::string>{"n1"});
    // Number 2 was not linked and stays selected, yet the form cannot submit, because the
    // dismissal outlasts the end of the run.
    EXPECT_EQ(form->selected(), (std::vector<std::int64_t>{2}));
    EXPECT_FALSE(form->can_submit());
    form->submit();
    settle(200ms);
    EXPECT_EQ(link_bodies().size(), 2u);
    // Neither the dismissal nor the end of the run asks for a close, since the dialog was already
    // closing when the run finished.
    EXPECT_EQ(closes, 0);
}

TEST_F(LinkFormTest, AFailedListShowsNoneAndAFailureWithoutFieldsTheGeneralText) {
    service.set("GET", "/p/acme/pull-requests", Service::fail(500, "down"));
    auto form = open(true);
    ASSERT_TRUE(wait_until([&] { return form->load_state().failed(); }, 10s));
    EXPECT_EQ(form->load_state().picture(), QStringLiteral("error_server"));
    EXPECT_TRUE(form->candidate_rows().empty());

    // A failed list does not block the form: after switching, a pasted link can still be
    // submitted.
    form->switch_mode();
    form->set_url("https://x/1");
    service.set("POST", "/p/acme/tasks/t1/pull-requests", Service::fail(500, "boom"));
    form->submit();
    ASSERT_TRUE(wait_until([&] { return !form->busy(); }, 10s));
    // The answer names no fields, so a general text is shown. The service's own word "boom" does
    // not reach the user.
    EXPECT_EQ(form->error().toStdString(), "The action failed");
}

}  // namespace
