// The project pages' dialog openers and the settings view's section relays.

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

#include "task/page_openers.h"
#include "settings/settings_relays.h"

namespace {

using page_openers::Confirmation;

// Each wanted value lists the title key and its arguments, the body key and its arguments, the two
// button keys, the subject's id and, for the server, its name. Fields left off the end take their
// defaults, so the comparison also fails if another page's confirmation fills that last one. The
// project and repository confirmations have an empty subject.
TEST(PageOpeners, ConfirmationsOfEachPage) {
    sdk::SshServer server;
    server.id = "s1";
    server.name = "build box";
    const struct {
        const char* name;
        Confirmation made;
        Confirmation want;
    } cases[] = {
        {"agent", page_openers::remove_agent("a1", "Robo"),
         {"agents.remove_title", {{"name", "Robo"}}, "agents.remove_body", {}, "common.cancel", "common.delete", "a1"}},
        {"member", page_openers::remove_member("m1", "Anna"),
         {"members.remove_title", {{"name", "Anna"}}, "members.remove_body", {}, "common.cancel", "members.remove", "m1"}},
        {"server", page_openers::delete_server(server),
         {"servers.remove", {}, "", {}, "common.cancel", "common.delete", "s1", "build box"}},
        {"revoke", page_openers::revoke_application("i1"),
         {"project_applications.revoke", {}, "project_applications.revokeConfirm", {}, "common.cancel",
          "project_applications.revoke", "i1"}},
        {"project", page_openers::delete_project("Acme"),
         {"settings.project_delete_title", {}, "settings.project_delete_body", {{"name", "Acme"}}, "common.cancel",
          "common.delete", ""}},
        {"repository", page_openers::disconnect_repository(),
         {"repository.github.disconnect", {}, "", {}, "common.cancel", "repository.github.disconnect", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.made, c.want) << c.name;
}

// A page that records what its dialogs were opened with.
struct Page : QObject {
    // Kept in click order, so a test can match each entry to the handler that made it.
    std::vector<Confirmation> opened;
    void open_confirmation(Confirmation confirmation) { opened.push_back(std::move(confirmation)); }
};

// on_click() binds a weak pointer to the page, a value and a member function into a handler that
// can be called repeatedly. The handler owns its value and gives out a copy on each call.
TEST(PageOpeners, EachClickOpensItsRowsCopyWhileThePageLives) {
    auto page = std::make_unique<Page>();
    std::string name = "Robo";
    auto first = page_openers::on_click(QPointer<Page>(page.get()), page_openers::remove_agent("a1", name),
                                        &Page::open_confirmation);
    auto second = page_openers::on_click(QPointer<Page>(page.get()), page_openers::remove_agent("a2", "Other"),
                                         &Page::open_confirmation);
    name = "renamed after the render";  // the row changes or goes: the handler keeps its copy
    first();
    second();
    // A second call of the same handler: had the first call moved the value out, this one would
    // open an empty confirmation and the comparison of entries 2 and 0 would fail.
    first();
    ASSERT_EQ(page->opened.size(), 3u);
    EXPECT_EQ(page->opened[0].title_args, (page_openers::TextArgs{{"name", "Robo"}}));
    EXPECT_EQ(page->opened[1].subject, "a2");
    EXPECT_EQ(page->opened[2], page->opened[0]);
    // A dialog changing its copy leaves the next click's copy alone.
    page->opened[0].subject = "changed";
    first();
    EXPECT_EQ(page->opened.back().subject, "a1");

    // Destroying the page clears the QPointer held by the handlers, which must look at it before
    // calling the member.
    page.reset();
    first();  // the page is gone: nothing is opened, nothing fails
}

// An empty optional has to reach the dialog as empty and not as a default-made type, since that is
// how adding is told apart from editing.
TEST(PageOpeners, AttributeDialogGetsTheRowsTypeOrNone) {
    struct AttributesPage : QObject {
        std::vector<std::optional<sdk::TaskType>> opened;
        void open_attribute_dialog(std::optional<sdk::TaskType> type) { opened.push_back(std::move(type)); }
    } page;
    sdk::TaskType type{"ty1", "Bug", std::nullopt, "#F9DEDC", "#410E0B"};
    // The page is on the stack and outlives both calls, so the QPointer here is never null.
    auto add = page_openers::on_click(QPointer(&page), std::optional<sdk::TaskType>(), &AttributesPage::open_attribute_dialog);
    auto edit = page_openers::on_click(QPointer(&page), std::optional(type), &AttributesPage::open_attribute_dialog);
    add();
    edit();
    ASSERT_EQ(page.opened.size(), 2u);
    EXPECT_FALSE(page.opened[0]);
    ASSERT_TRUE(page.opened[1]);
    EXPECT_EQ(page.opened[1]->name, "Bug");
}

// A call writes to the project copy if there is one, and passes the value on under the captured
// key either way: 3 is only passed on, 7 is also written.
TEST(SettingsRelays, DisplayValueWritesTheCopyThenPassesOn) {
    std::optional<sdk::Project> copy;
    std::vector<std::pair<std::string, int>> emitted;
    // No std::uint8_t can be -1, so it marks that `write` was not called.
    int written = -1;
    settings_relays::DisplayRelay relay{
        .project_copy = [&]() -> sdk::Project* { return copy ? &*copy : nullptr; },
        .write = [&](sdk::Project& project, std::uint8_t value) {
            written = value;
            project.name = "written " + std::to_string(value);
        },
        .emit = [&](const std::string& key, std::uint8_t value) { emitted.emplace_back(key, value); },
        .captured = "p1"};
    relay(3);  // no copy: only passed on
    EXPECT_EQ(written, -1);
    copy = sdk::Project{};
    relay(7);
    EXPECT_EQ(written, 7);
    EXPECT_EQ(copy->name, "written 7");
    EXPECT_EQ(emitted, (std::vector<std::pair<std::string, int>>{{"p1", 3}, {"p1", 7}}));
}

// The letters are appended in call order, so "TFT" shows that each call reached exactly one
// callback, and the right one.
TEST(SettingsRelays, FlagPicksOneOfTwoEvents) {
    std::string seen;
    settings_relays::FlagRelay relay{.on_false = [&] { seen += "F"; }, .on_true = [&] { seen += "T"; }};
    relay(true);
    relay(false);
    relay(true);
    EXPECT_EQ(seen, "TFT");
    // With neither callback set, the call must check before calling and return quietly.
    settings_relays::FlagRelay{}(true);  // no subscriber: nothing happens
}

}  // namespace
