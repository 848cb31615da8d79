// The roles page in a window against a scripted service, driven by its element ids: the panel's
// switches and scope buttons, swatches and icons, the owner entry, what the default, system and
// agent roles allow, a user who may not manage roles, the new-role dialog and the deletion's
// confirmation; pictures of the page and the dialog.
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "appearance.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/dialog_slot.h"
#include "project_pages/roles.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/test_support.h"

using nlohmann::json;
using project_pages::RolesPage;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// Loads RolesView into a window, clicks and types on items found by name, and checks both those
// items and the RolesPage behind them. The server, client and QML engine are made once for the
// whole run, while init() resets the list and the right to manage, open_page() builds a page and
// its window, and cleanup() drops both. A test therefore sets roles and can_manage before the load
// that should read them. Clicks reach the model through the event loop, so most results are
// polled. The server keeps its requests across tests, which is why deletions are counted from a
// starting value.
json role(std::int64_t id, const std::string& name, json extra = json::object()) {
    json out = {{"id", id}, {"name", name}, {"color", "#16A878"}, {"icon", "code"}, {"is_default", false},
                {"system_key", nullptr}, {"members_count", 1}, {"abilities", {{"tasks_title", "own"}, {"tasks_create", true}}}};
    // Replaces whole top-level members: "abilities" in extra would take the place of both default
    // abilities, not add to them.
    out.update(extra);
    return out;
}

// The keys of a group stand next to each other, so each group gets one heading: six for these nine
// abilities.
json permissions() {
    json out = json::array();
    for (const auto& [key, group, scoped] : std::vector<std::tuple<const char*, const char*, bool>>{
             {"tasks_create", "tasks", false}, {"tasks_title", "tasks", true}, {"tasks_dates", "tasks", true},
             {"tasks_move", "tasks", false}, {"comments_create", "comments", false},
             {"columns_manage", "columns", false}, {"members_manage", "members", false},
             {"settings_view", "settings", false}, {"history_view", "history", false}})
        out.push_back({{"key", key}, {"group", group}, {"scoped", scoped}});
    return out;
}

}  // namespace

class RolesViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    // Declared before the page and the window so that it is destroyed after them, members being
    // destroyed in reverse order.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<RolesPage> page;
    std::unique_ptr<QQuickWindow> window;
    json roles;
    bool can_manage = true;

    // Gives null when there is no such item, which the tests also use to check that something is
    // not offered.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    QQuickItem* find_anywhere(const QString& name) {
        // Dialogs live in the window's overlay, outside the content item.
        return test_support::find_item(window->contentItem()->parentItem() ? window->contentItem()->parentItem()
                                                                            : window->contentItem(),
                                       name);
    }
    // An item that does not exist and one that is hidden both count as not shown.
    bool shown(const QString& name) {
        auto* item = find_anywhere(name);
        return item && item->isVisible();
    }
    // Asked only of elements that must exist: a missing one fails the test rather than reading
    // as disabled.
    bool enabled(const QString& name) {
        auto* item = find_anywhere(name);
        if (!item) {
            // qFail() records the failure but does not leave the function, so a value is still
            // needed; true makes a "not enabled" check fail as well.
            QTest::qFail(qPrintable("no element " + name), __FILE__, __LINE__);
            return true;
        }
        return item->isEnabled();
    }
    // Scrolls the page so that an item of its body is in sight (dialogs are not in the body).
    void bring_into_view(QQuickItem* item) {
        auto* scroll = test_support::find_item(window->contentItem(), QStringLiteral("page-body-scroll"));
        // Covers a missing item too: click() reports it by name right after this returns.
        if (!scroll || !item || !scroll->isAncestorOf(item)) return;
        const qreal top = item->mapToItem(scroll, QPointF(0, 0)).y();
        // An item wholly in sight is left where it is, so the page does not move without need.
        if (top >= 0 && top + item->height() <= scroll->height()) return;
        // Puts the item's top in the middle of the view. With content_y 100, top 700 and a height
        // of 600 this gives 100 + 700 - 300 = 500.
        const qreal y = scroll->property("content_y").toReal() + top - scroll->height() / 2;
        // Near either end the middle cannot be reached, so the value is held between 0 and max_y.
        scroll->setProperty("content_y", std::clamp(y, 0.0, scroll->property("max_y").toReal()));
        // The new offset has to be laid out before click() works out where the item is.
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
    void click(const QString& name) {
        // Lets pending layout finish, so that items made or moved by the last step are in place.
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find_anywhere(name);
        // Comes before the centre is computed, since scrolling changes it.
        bring_into_view(item);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The width of a swatch's ring.
    int ring(const QString& name) { return QQmlProperty::read(find_anywhere(name), "border.width").toInt(); }
    // Counts over the whole run, not the current test; each comparison adds 0 or 1.
    int count(const QByteArray& method) const {
        int n = 0;
        for (const auto& request : server->requests()) n += request.method == method;
        return n;
    }

    void open_page() {
        page = std::make_unique<RolesPage>(api, "atlas");
        // The QML gets the page as a required property holding a plain pointer, so the window does
        // not own it.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1100, 900, R"(
    id: window
    required property RolesPage roles_page
    Kit.WindowRoot { anchors.fill: parent; RolesView { anchors.fill: parent; page: window.roles_page } })",
                                           {{QStringLiteral("roles_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        page->set_window(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->load_state().ready(), 10000);
        // The list being ready does not mean its items exist yet; the tests look them up by name,
        // so the panel is waited for as well.
        QTRY_VERIFY(shown("role-abilities"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        server = std::make_unique<HttpServer>();
        // Each GET is answered from the current roles and can_manage. Whatever is neither GET nor
        // DELETE gets role 40, the id the creation test expects to see opened.
        server->set_handler([this](const RecordedRequest& request) {
            if (request.method == "GET") {
                json body = {{"roles", roles}, {"permissions", permissions()},
                             {"icons", {"shield", "code", "bug", "rocket", "gear"}}, {"can_manage", can_manage}};
                return Reply::json(200, QByteArray::fromStdString(body.dump()));
            }
            if (request.method == "DELETE") return Reply::empty(204);
            return Reply::json(201, QByteArray::fromStdString(json{{"data", role(40, "Support")}}.dump()));
        });
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        api->set_token("t");
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
    }

    void init() {
        // One role for each kind of limit: 3 is an ordinary one, 4 is the default and 6 belongs to
        // the system. Role 3 is first and so the one that opens.
        roles = json::array({role(3, "Developer"), role(4, "Member", {{"is_default", true}, {"members_count", 12}}),
                             role(6, "Agents", {{"system_key", "agent"}, {"icon", "bot"}, {"color", "#7C4DFF"}})});
        can_manage = true;
    }

    void cleanup() {
        // The window goes first, because its QML still points to the page.
        window.reset();
        page.reset();
        // A test that failed half-way through a language switch leaves the next in English.
        if (i18n::current_locale() != "en") switch_language("en");
    }

    // The locale is set before the signal, so that texts read again on the signal find the new
    // one. As it takes a parameter, Qt Test does not run it as a test although it stands among the
    // slots.
    static void switch_language(const char* locale) {
        i18n::set_current_locale(locale);
        i18n::LanguageSignal::instance()->notify();
    }

    void the_panel_sets_the_open_role() {
        open_page();
        QCOMPARE(page->editing()->role_id, 3);
        QVERIFY(shown("role-3"));
        QVERIFY(shown("owner"));
        // Headings of the groups, in upper case.
        QCOMPARE(find("ability-heading-tasks")->property("text").toString(), QStringLiteral("TASKS"));
        QCOMPARE(find("ability-heading-columns")->property("text").toString(), QStringLiteral("BOARD"));

        // A scoped ability offers its scopes from the least to the most, in the current
        // language; a switch offers none.
        const auto scope_texts = [&] {
            QStringList texts;
            for (const char* scope : {"none", "own", "all"})
                texts << find(QStringLiteral("ability-tasks_title-") + scope)->property("text").toString();
            return texts;
        };
        QCOMPARE(scope_texts(), (QStringList{"None", "Own", "All"}));
        QVERIFY(!find("ability-tasks_create-own"));
        switch_language("ru");
        // Polled, and then switched back, to show that texts already on screen follow the language
        // both ways without reopening the page.
        QTRY_COMPARE(find("ability-tasks_title-own")->property("text").toString(), QStringLiteral("Свои"));
        switch_language("en");
        QTRY_COMPARE(scope_texts(), (QStringList{"None", "Own", "All"}));

        click("ability-tasks_title-all");
        QTRY_VERIFY(page->editing()->abilities["tasks_title"] == sdk::Json("all"));
        // The record is checked first and the button after it: the mark must follow the record,
        // and leave the scope that was set before.
        QTRY_VERIFY(find("ability-tasks_title-all")->property("marked").toBool());
        QVERIFY(!find("ability-tasks_title-own")->property("marked").toBool());
        click("ability-tasks_dates-own");
        QTRY_VERIFY(page->editing()->abilities["tasks_dates"] == sdk::Json("own"));
        // On from the start, as role() grants tasks_create, so the click below has to switch it
        // off.
        QCOMPARE(find("ability-tasks_create")->property("checked").toBool(), true);
        click("ability-tasks_create");
        QTRY_VERIFY(page->editing()->abilities["tasks_create"] == sdk::Json(false));
        QTRY_VERIFY(!find("ability-tasks_create")->property("checked").toBool());
        click("role-color-#D73A69");
        QTRY_COMPARE(page->edit_color(), QStringLiteral("#D73A69"));
        QTRY_COMPARE(ring("role-color-#D73A69-dot"), 2);
        // This was the role's own colour, so its ring has to disappear when another is chosen.
        QCOMPARE(ring("role-color-#16A878-dot"), 0);
        // The ring grows with the interface and stays white in the dark theme.
        appearance::set_interface_scale(150);
        appearance::set_theme("dark");
        // 2 at 100 percent becomes 3 at 150.
        QTRY_COMPARE(ring("role-color-#D73A69-dot"), 3);
        QCOMPARE(QQmlProperty::read(find_anywhere("role-color-#D73A69-dot"), "border.color").value<QColor>(),
                 QColor(Qt::white));
        // Scale and theme are set for the whole process, so they go back before the next clicks
        // and the next test.
        appearance::set_interface_scale(100);
        appearance::set_theme("light");
        QTRY_COMPARE(ring("role-color-#D73A69-dot"), 2);
        click("role-icon-rocket");
        QTRY_COMPARE(page->edit_icon(), QStringLiteral("rocket"));
        // A name the service offers but no icon knows shows the shield.
        QCOMPARE(find("role-icon-gear")->property("icon").toString(), QStringLiteral("shield"));

        // Typing goes to the record; another role drops it.
        auto* name = find("role-name");
        QCOMPARE(name->property("text").toString(), QStringLiteral("Developer"));
        name->forceActiveFocus();
        // Lands behind the existing text, which shows that focusing the field does not replace the
        // name.
        test_support::type_text(window.get(), QStringLiteral("!"));
        QTRY_COMPARE(page->edit_name(), QStringLiteral("Developer!"));
        click("role-4");
        QTRY_COMPARE(page->editing()->role_id, 4);
        QTRY_COMPARE(find("role-name")->property("text").toString(), QStringLiteral("Member"));

        // The owner: every ability at its most, nothing to change or save.
        click("owner");
        QTRY_VERIFY(shown("owner-view"));
        // Checked after the owner's view has appeared; before that the button of the role just
        // left could still be there.
        QVERIFY(!shown("role-save"));
        QVERIFY(find("ability-tasks_create")->property("checked").toBool());
        QVERIFY(!enabled("ability-tasks_create"));
        QVERIFY(!enabled("ability-tasks_title-all"));
        QVERIFY(test_support::shoot_themes(window.get(), "roles-owner"));
    }

    void default_and_system_roles_limit_the_editor() {
        open_page();
        click("role-4");
        QTRY_COMPARE(page->editing()->role_id, 4);
        QTRY_VERIFY(shown("role-default"));
        QVERIFY(find("role-default")->property("checked").toBool());
        // The default role cannot be switched off here, and its deletion stays visible but
        // disabled.
        QVERIFY(!enabled("role-default"));
        QVERIFY(shown("role-delete"));
        QVERIFY(!enabled("role-delete"));
        QVERIFY(!shown("role-agent-hint"));

        click("role-6");
        QTRY_VERIFY(shown("role-agent-hint"));
        // For the system role the default switch is hidden altogether, not merely disabled.
        QVERIFY(!shown("role-default"));
        QVERIFY(!enabled("role-delete"));

        click("role-3");
        QTRY_VERIFY(shown("role-default"));
        // The ordinary role shows that the limits are lifted again when the selection moves on.
        QVERIFY(enabled("role-default"));
        QVERIFY(enabled("role-delete"));
        click("role-default");
        QTRY_VERIFY(page->edit_default());
        QVERIFY(test_support::shoot_themes(window.get(), "roles-role"));
    }

    void a_user_who_may_not_manage_sees_everything_disabled() {
        // Comes with the list, so it must be set before the page loads.
        can_manage = false;
        open_page();
        QVERIFY(!shown("role-create"));
        QVERIFY(!shown("role-save"));
        QVERIFY(!shown("role-duplicate"));
        QVERIFY(!shown("role-delete"));
        QVERIFY(!enabled("role-name"));
        QVERIFY(!enabled("role-color-#3984FF"));
        QVERIFY(!enabled("ability-tasks_title-none"));
        QVERIFY(!enabled("ability-tasks_create"));
        // Rows can still be chosen.
        click("role-4");
        QTRY_COMPARE(page->editing()->role_id, 4);
        // A click on the disabled switch: role 4 grants tasks_create, so the value must still be
        // true after the wait.
        click("ability-tasks_create");
        QTest::qWait(50);
        QVERIFY(page->editing()->abilities["tasks_create"] == sdk::Json(true));
    }

    void the_new_role_dialog_creates_and_closes() {
        open_page();
        click("role-create");
        QTRY_VERIFY(shown("new-role-save"));
        QVERIFY(shown("new-role-color-#16A878"));
        // The dialog opens with this colour already chosen, so a role can be created without
        // picking one.
        QTRY_COMPARE(ring("new-role-color-#16A878-dot"), 2);
        QVERIFY(test_support::shoot_themes(window.get(), "roles-create-dialog"));
        click("new-role-name");
        // The spaces around the name are typed on purpose; the body below must not have them.
        test_support::type_text(window.get(), QStringLiteral(" Support "));
        click("new-role-icon-bug");
        click("new-role-color-#00A7D4");
        // Added before the save, because the page reloads after the creation and can open role 40
        // only if the list holds it.
        roles.push_back(role(40, "Support"));
        click("new-role-save");
        // An absolute count works here, as no other test of this run sends a POST.
        QTRY_COMPARE(count("POST"), 1);
        QByteArray body;
        for (const auto& request : server->requests())
            if (request.method == "POST") body = request.body;
        QCOMPARE(body, QByteArray(R"({"name":"Support","color":"#00A7D4","icon":"bug"})"));
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        // Role 40 is last in the list, so it opens because it was asked for, not as the first one.
        QTRY_COMPARE(page->editing()->role_id, 40);
    }

    void deleting_asks_first() {
        open_page();
        // Earlier tests may have deleted roles on the same server, so only the difference counts.
        const int deletes = count("DELETE");
        click("role-delete");
        QTRY_VERIFY(shown("confirm-ok"));
        QCOMPARE(find_anywhere("dialog-title")->property("text").toString(), QStringLiteral("Delete the “Developer” role?"));
        click("confirm-cancel");
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        QCOMPARE(count("DELETE"), deletes);
        click("role-delete");
        QTRY_VERIFY(shown("confirm-ok"));
        // Role 3 leaves the list before the confirmation, so that the reload after the deletion no
        // longer finds it and opens role 4, now the first.
        roles.erase(roles.begin());
        click("confirm-ok");
        QTRY_COMPARE(count("DELETE"), deletes + 1);
        QTRY_COMPARE(page->editing()->role_id, 4);
    }

    void confirming_after_the_page_closed_sends_nothing() {
        open_page();
        const int deletes = count("DELETE");
        click("role-delete");
        QTRY_VERIFY(shown("confirm-ok"));
        // The page goes while the question is still open. The dialog belongs to the window and
        // stays, so its confirm button must work without a page behind it.
        page.reset();
        click("confirm-ok");
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        // Waits up to 300 ms for a deletion and passes only if none arrives; one that does ends
        // the wait early and fails the test.
        QVERIFY(!QTest::qWaitFor([&] { return count("DELETE") != deletes; }, 300));
    }
};

QTEST_MAIN(RolesViewTest)
#include "roles_view_test.moc"
