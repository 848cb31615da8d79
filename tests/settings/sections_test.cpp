// The settings page without a window: the sidebar by abilities, reopening on sections and
// projects, the project sections' reports, the storage sizes and the panel widths.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSignalSpy>

#include <optional>
#include <string>
#include <vector>

#include "abilities.h"
#include "settings/ai_connections_section.h"
#include "settings/app_section.h"
#include "settings/billing_section.h"
#include "settings/general_section.h"
#include "settings/profile_section.h"
#include "settings/sessions_section.h"
#include "settings/section_factory.h"
#include "settings/settings_view.h"
#include "settings/storage_card.h"
#include "shell/shell.h"
#include "support/quick.h"

namespace {

using settings::SettingsSection;
using settings::SettingsView;

// Makes a project record with just the fields the sidebar and view tests use. The slug identifies
// the project when the view is reopened; the name is only shown. Abilities come as a JSON object
// and are copied key by key.
sdk::Project project(std::string slug, std::string name, sdk::Json abilities, bool owner = false) {
    sdk::Project out;
    out.slug = std::move(slug);
    out.name = std::move(name);
    out.is_owner = owner;
    // The parameter `abilities` does not hide the namespace here: a name before `::` is looked up
    // among namespaces and types only.
    abilities::Abilities map;
    for (const auto& [key, value] : abilities.items()) map[key] = value;
    out.abilities = std::move(map);
    return out;
}

// The sidebar's ids, groups included, in order.
std::vector<std::string> ids(const std::vector<settings::SidebarRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
}

// The rows expected with or without a project. Group headings are rows with ids of their own, so
// the comparisons cover their places too.
const std::vector<std::string> account_rows{"group-account",  "settings-profile", "settings-general",
                                            "settings-sessions", "settings-ai_connections", "settings-billing",
                                            "group-app",      "settings-app"};

// Works on a copy, so the shared list stays as it is for the other cases.
std::vector<std::string> with_account(std::vector<std::string> tail) {
    auto out = account_rows;
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Notifications and display come with any project here, even without settings_view. settings_view
// adds the project entry and images, and ownership puts applications between those two. The
// development heading appears only in the cases that have an entry under it: repository_ssh brings
// the repository, automations_manage the servers.
TEST(Sidebar, OffersTheProjectsSectionsByAbilities) {
    const struct {
        const char* name;
        std::optional<sdk::Project> project;
        std::vector<std::string> rows;
    } cases[] = {
        {"no_project", std::nullopt, account_rows},
        {"repository_without_view",
         project("p", "Atlas", {{"repository_ssh", true}}),
         with_account({"group-project", "settings-project_notifications", "settings-project_display", "group-development",
                       "settings-project_repository"})},
        {"viewer_not_owner",
         project("p", "Atlas", {{"settings_view", true}}),
         with_account({"group-project", "settings-project", "settings-project_images", "settings-project_notifications",
                       "settings-project_display"})},
        {"owner_applications_before_images",
         project("p", "Atlas", {{"settings_view", true}}, true),
         with_account({"group-project", "settings-project", "settings-project_applications", "settings-project_images",
                       "settings-project_notifications", "settings-project_display"})},
        {"servers_alone",
         project("p", "Atlas", {{"settings_view", true}, {"automations_manage", true}}),
         with_account({"group-project", "settings-project", "settings-project_images", "settings-project_notifications",
                       "settings-project_display", "group-development", "settings-project_servers"})},
    };
    // The current section only moves the mark, which ids() ignores, so one fixed section does for
    // all cases.
    for (const auto& c : cases) EXPECT_EQ(ids(settings::sidebar_rows(c.project, SettingsSection::General)), c.rows) << c.name;
}

TEST(Sidebar, TheProjectEntryShowsTheNameAsItIsAndTheCurrentEntryIsMarked) {
    const auto rows = settings::sidebar_rows(project("p", "settings.title", {{"settings_view", true}}),
                                             SettingsSection::ProjectImages);
    // Counted because the loop alone would also pass if no row were marked.
    int current = 0;
    for (const auto& row : rows) {
        if (row.id == "settings-project") {
            // A name that looks like a key is still a name.
            EXPECT_EQ(row.label, "settings.title");
            EXPECT_FALSE(row.translated);
        } else {
            // The other labels are text keys to be looked up; only the project entry carries
            // literal text.
            EXPECT_TRUE(row.translated) << row.id;
        }
        if (row.current) {
            ++current;
            EXPECT_EQ(row.id, "settings-project_images");
        }
    }
    EXPECT_EQ(current, 1);
}

class ViewTest : public testing::Test {
protected:
    // Runs once, before the suite's first view is made, so the views do not work with the user's
    // own preferences.
    static void SetUpTestSuite() { test_support::use_private_config(); }

    // The view without a client or cache: sections make no requests.
    std::unique_ptr<SettingsView> make(SettingsSection section, std::optional<sdk::Project> with = std::nullopt) {
        settings::SectionArgs args;
        args.project = std::move(with);
        return std::make_unique<SettingsView>(std::move(args), section);
    }
    // Names the account or application section on show by its class. A project section gives "?",
    // as does a null content, since qobject_cast passes null through. A result of "profile"
    // therefore proves that the fallback is on show and not the project section.
    static std::string shown_id(const SettingsView& view) {
        if (qobject_cast<settings::ProfileSection*>(view.content())) return "profile";
        if (qobject_cast<settings::SessionsSection*>(view.content())) return "sessions";
        if (qobject_cast<settings::AiConnectionsSection*>(view.content())) return "ai_connections";
        if (qobject_cast<settings::BillingSection*>(view.content())) return "billing";
        if (qobject_cast<settings::GeneralSection*>(view.content())) return "general";
        if (qobject_cast<settings::AppSection*>(view.content())) return "app";
        return "?";
    }
};

TEST_F(ViewTest, OpensOnTheAppSectionMadeAtCreation) {
    auto view = make(SettingsSection::App);
    EXPECT_EQ(view->section(), SettingsSection::App);
    // findChildren() searches the whole tree, so a second application section made during opening
    // would be counted even if it were not on show.
    EXPECT_EQ(view->findChildren<settings::AppSection*>().size(), 1);
    EXPECT_EQ(shown_id(*view), "app");
    auto general = make(SettingsSection::General);
    EXPECT_EQ(shown_id(*general), "general");
}

// Whether content is kept depends on both the section and the project's slug. The same pair keeps
// the object and only takes over the new record; a change in either one makes the content again.
TEST_F(ViewTest, ReopensKeepingTheSectionOfTheSameProjectAndRebuildingForAnother) {
    const auto atlas = project("atlas", "Atlas", {{"settings_view", true}});
    auto view = make(SettingsSection::ProjectNotifications, atlas);
    // A QPointer and not a raw pointer: if the old content is deleted, this turns null, so new
    // content that happens to get the same address cannot be mistaken for it.
    QPointer<QObject> first = view->content();

    // The current section again, the same project: nothing made.
    QSignalSpy content(view.get(), &SettingsView::content_changed);
    // The same slug with another name is still the same project: the content stays, yet project()
    // must return the new record.
    view->reopen_at(SettingsSection::ProjectNotifications, project("atlas", "Atlas renamed", {{"settings_view", true}}));
    EXPECT_EQ(view->content(), first.data());
    EXPECT_EQ(content.count(), 0);
    EXPECT_EQ(view->project()->name, "Atlas renamed");

    // Another project on the same section: made again.
    view->reopen_at(SettingsSection::ProjectNotifications, project("borealis", "Borealis", {{"settings_view", true}}));
    EXPECT_NE(view->content(), first.data());
    EXPECT_EQ(view->section(), SettingsSection::ProjectNotifications);

    // An account section with no project: the project groups leave the sidebar.
    view->reopen_at(SettingsSection::General, std::nullopt);
    EXPECT_EQ(shown_id(*view), "general");
    EXPECT_EQ(ids(view->sidebar()), account_rows);
}

// section() keeps what was asked for while content() falls back to the profile, so the two may
// differ and neither can be worked out from the other.
TEST_F(ViewTest, AProjectSectionWithoutItsProjectShowsTheProfileButKeepsTheSection) {
    auto view = make(SettingsSection::ProjectDisplay);
    EXPECT_EQ(view->section(), SettingsSection::ProjectDisplay);
    EXPECT_EQ(shown_id(*view), "profile");

    // Leaving the project while on a project section opens the profile anew.
    const auto atlas = project("atlas", "Atlas", {{"settings_view", true}});
    auto on_project = make(SettingsSection::ProjectDisplay, atlas);
    QPointer<QObject> before = on_project->content();
    // The section number does not change here, but losing the project has to replace the content
    // all the same.
    on_project->reopen_at(SettingsSection::ProjectDisplay, std::nullopt);
    EXPECT_NE(on_project->content(), before.data());
    EXPECT_EQ(shown_id(*on_project), "profile");
    EXPECT_EQ(on_project->section(), SettingsSection::ProjectDisplay);
}

TEST_F(ViewTest, SidebarClicksOpenSectionsAndTheCurrentOneIsNotMadeAgain) {
    auto view = make(SettingsSection::General);
    QPointer<QObject> general = view->content();
    // open() takes a plain int, so it must cope with values outside the enum, as the call with 99
    // checks.
    view->open(int(SettingsSection::General));
    EXPECT_EQ(view->content(), general.data());
    view->open(int(SettingsSection::App));
    EXPECT_EQ(shown_id(*view), "app");
    view->open(99);  // no such section
    EXPECT_EQ(view->section(), SettingsSection::App);
}

// Each on_* call stands for a report from a project section. The view updates its own project
// record where the report carries data, and emits one settings_event for its owner.
TEST_F(ViewTest, PassesOnWhatTheProjectSectionsReport) {
    const auto atlas = project("atlas", "Atlas", {{"settings_view", true}});
    auto view = make(SettingsSection::ProjectDisplay, atlas);
    std::vector<shell::SettingsEvent> events;
    // Without a context object the lambda is called directly, so an event is recorded before the
    // on_* call returns.
    QObject::connect(view.get(), &shell::Page::settings_event, [&](const shell::SettingsEvent& e) { events.push_back(e); });

    view->on_display_event(true);
    // The view's own record changes as well, not just the event.
    EXPECT_EQ(view->project()->show_task_descriptions, std::optional<bool>(true));
    // The number picks the kind of event: 1 gives ProjectGone, 0 gives ProjectsChanged.
    view->on_project_section_event(1);
    view->on_project_section_event(0);
    auto renamed = atlas;
    renamed.name = "Atlas two";
    // The whole record is replaced, which is why the sidebar label below changes with it.
    view->on_images_event(renamed);

    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, shell::SettingsEvent::DisplayChanged);
    EXPECT_EQ(events[0].slug, "atlas");
    EXPECT_TRUE(events[0].show_descriptions);
    EXPECT_EQ(events[1].kind, shell::SettingsEvent::ProjectGone);
    EXPECT_EQ(events[2].kind, shell::SettingsEvent::ProjectsChanged);
    EXPECT_EQ(events[3].kind, shell::SettingsEvent::ProjectsChanged);
    // The sidebar follows the new record.
    for (const auto& row : view->sidebar()) {
        if (row.id == "settings-project") {
            EXPECT_EQ(row.label, "Atlas two");
        }
    }
}

// Kilobytes are cut to whole numbers, megabytes get one decimal. 1536 / 1024 = 1.5 shows as "1
// KB", and 1048575 bytes stay at "1023 KB", so "1024 KB" never appears before the change to
// megabytes. 1572864 / 1048576 gives "1.5 MB". A missing size is an ellipsis, distinct from a
// measured zero.
TEST(StorageSize, InBytesKilobytesAndMegabytes) {
    const struct {
        std::optional<std::uint64_t> bytes;
        const char* text;
    } cases[] = {
        {std::nullopt, "…"},          {0, "0 B"},           {1023, "1023 B"},
        {1024, "1 KB"},               {1536, "1 KB"},       {1048575, "1023 KB"},
        {1048576, "1.0 MB"},          {1572864, "1.5 MB"},  {15728640, "15.0 MB"},
        {5368709120ull, "5120.0 MB"},  // no larger unit
    };
    for (const auto& c : cases) EXPECT_EQ(storage::format_size(c.bytes), c.text);
}

// The table's widths are 520, 680 and 900. 600 is 80 away from both 520 and 680 and goes to 520;
// 790 is 110 away from both 680 and 900 and goes to 680, while 791 already goes to 900. Values
// beyond either end take the end width.
TEST(PanelWidth, TheNearestWidthTiesToTheSmaller) {
    const struct {
        double width;
        int shown;
    } cases[] = {{650, 680}, {600, 520}, {790, 680}, {1200, 900}, {0, 520}, {680, 680}, {791, 900}};
    for (const auto& c : cases) EXPECT_EQ(settings::nearest_panel_width(c.width), c.shown) << c.width;
}

}  // namespace

namespace {

// The shell keeps one settings page: later settings routes reach it through reopen(), other
// routes leave it alive out of view, and the dashboard lets it go.
TEST(ShellSettings, KeepsOnePageAcrossSettingsRoutes) {
    // This test is outside ViewTest, whose suite setup may not have run, for example under a
    // filter.
    test_support::use_private_config();
    int made = 0;
    // The factory counts its calls, which tells a kept page from one made again. It captures a
    // local by reference, so the registration must not outlive this test.
    shell::register_page(shell::ShellRoute::Settings, [&made](const shell::ShellRoute&, const shell::PageContext& context) {
        ++made;
        // The result is dereferenced unchecked: the routes used here all carry a known section
        // number.
        const auto section = settings::section_from_number(context.section);
        return static_cast<shell::Page*>(new SettingsView({}, *section));
    });
    shell::Shell shell(shell::Shell::Services{});

    shell.navigate(shell::ShellRoute::settings(shell::section::general));
    // Turns null when the page is deleted, which the checks below rely on.
    QPointer<shell::Page> page = shell.page();
    auto* view = qobject_cast<SettingsView*>(page.data());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->section(), SettingsSection::General);
    QPointer<QObject> general = view->content();

    shell.navigate(shell::ShellRoute::settings(shell::section::app));
    EXPECT_EQ(shell.page(), page.data());
    EXPECT_EQ(view->section(), SettingsSection::App);

    // Another page in between: the settings page waits out of view.
    shell.navigate(shell::ShellRoute::invite("token"));
    // No event loop runs here, so objects given to deleteLater() go only when these events are
    // sent. Without this line the page would seem alive even if it were already due for deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(page);
    EXPECT_NE(shell.page(), page.data());
    shell.navigate(shell::ShellRoute::settings(shell::section::general));
    EXPECT_EQ(shell.page(), page.data());
    EXPECT_EQ(view->section(), SettingsSection::General);
    // The page was kept but its content was not: opening the application section replaced the
    // general one.
    EXPECT_NE(view->content(), general.data());  // the application section was between
    EXPECT_EQ(made, 1);

    shell.navigate(shell::ShellRoute::dashboard());
    // Delivers the deletion the dashboard route asked for; until then the QPointer would still be
    // set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page);
    shell.navigate(shell::ShellRoute::settings(shell::section::profile));
    // With the old page gone, the next settings route has to call the factory again.
    EXPECT_EQ(made, 2);
    // The registration is not tied to this shell and holds a reference to `made`; it has to go
    // before that variable does.
    shell::unregister_page(shell::ShellRoute::Settings);
}

}  // namespace
