// The roles page against the local service: a role created through the new-role dialog, one of
// its abilities changed and saved, and the role deleted through its confirmation; each result
// read back from the service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

#include <memory>

#include "appearance.h"
#include "kit/dialog_slot.h"
#include "project_pages/roles.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "page_window.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"

using test_support::LocalService;

// The test works the page with real clicks and typing, then reads the result with fresh requests
// through served_role. What the page shows and what the service stores are therefore checked apart
// from each other.
class RolesEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    // The window holds a plain pointer to this page as its roles_page property, so the page must
    // be created before the window and outlive it.
    std::unique_ptr<project_pages::RolesPage> page;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const {
        // Dialogs live in the window's overlay, beside the content item.
        QQuickItem* root = window->contentItem()->parentItem();
        return test_support::find_item(root ? root : window->contentItem(), name);
    }
    // An item that does not exist counts as not shown, so a dialog that was destroyed and one that
    // was only hidden give the same answer.
    bool shown(const QString& name) const {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // Scrolls the page so that an item of its body is in sight (dialogs are not in the body).
    void bring_into_view(QQuickItem* item) {
        auto* scroll = test_support::find_item(window->contentItem(), QStringLiteral("page-body-scroll"));
        if (!scroll || !item || !scroll->isAncestorOf(item)) return;
        const qreal top = item->mapToItem(scroll, QPointF(0, 0)).y();
        // Leaves the scroll position alone when the whole item is already in sight.
        if (top >= 0 && top + item->height() <= scroll->height()) return;
        // Puts the item's top at the middle of the view. With a view 600 high, content_y 100 and
        // the item's top at 700, y becomes 100 + 700 - 300 = 500, and the top moves to 300. The
        // clamp keeps this within the ends of the page.
        const qreal y = scroll->property("content_y").toReal() + top - scroll->height() / 2;
        scroll->setProperty("content_y", std::clamp(y, 0.0, scroll->property("max_y").toReal()));
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
    // A frame is awaited before the lookup so that new items are laid out, and the scrolling comes
    // before the click because the click needs the item's final position.
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        bring_into_view(item);
        QVERIFY2(e2e_page::click_centre(window.get(), item), qPrintable(name));
    }
    sdk::Json served_roles() const {
        return service.api("GET", "/p/atlas/roles", service.seeded_token()).body.value("roles", sdk::Json::array());
    }
    // The name must match exactly, so finding "Reviewer" also proves that the typed spaces were
    // trimmed.
    std::optional<sdk::Json> served_role(const std::string& name) const {
        for (const auto& role : served_roles())
            if (role.value("name", "") == name) return role;
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        QVERIFY2(service.start(), qPrintable(service.error()));
        client = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        client->set_token(service.seeded_token().toStdString());
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        page = std::make_unique<project_pages::RolesPage>(client, "atlas");
        // roles_page is a required property, so QML cannot create the window unless the value is
        // passed in here.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1100, 900, R"(
    id: window
    required property RolesPage roles_page
    Kit.WindowRoot { anchors.fill: parent; RolesView { anchors.fill: parent; page: window.roles_page } })",
                                           {{QStringLiteral("roles_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        page->set_window(window.get());
        window->show();
        window->requestActivate();
        // Key presses go to the focused item of the active window, so the typing later on depends
        // on this.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->load_state().ready(), 10000);
        QVERIFY(page->editable());
    }

    void a_role_created_saved_and_deleted() {
        // Create.
        QTRY_VERIFY(shown("role-create"));
        click("role-create");
        QTRY_VERIFY(shown("new-role-save"));
        // Gives the name field the focus before the text is typed.
        click("new-role-name");
        test_support::type_text(window.get(), QStringLiteral("  Reviewer "));
        click("new-role-icon-eye");
        click("new-role-save");
        QTRY_VERIFY_WITH_TIMEOUT(served_role("Reviewer").has_value(), 10000);
        QCOMPARE(served_role("Reviewer")->value("icon", ""), std::string("eye"));
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        // The new role opens once the page has reloaded.
        const auto id = served_role("Reviewer")->value("id", std::int64_t(0));
        QTRY_VERIFY_WITH_TIMEOUT(page->editing() && page->editing()->role_id == id, 10000);

        // Change an ability and the colour, save, and read them back.
        // The dialog's dimmed overlay takes the pointer until the dialog is gone.
        QTRY_VERIFY(!shown("role-create-dialog") && !shown("dialog-overlay"));
        const QString scope = QStringLiteral("ability-tasks_title-all");
        QTRY_VERIFY(shown(scope));
        // This ability holds a scope word, here "all", while history_revert below is a plain true
        // or false.
        click(scope);
        // The edited copy must hold the change before the save is clicked.
        QTRY_VERIFY(page->editing()->abilities.value("tasks_title", sdk::Json()) == sdk::Json("all"));
        click("ability-history_revert");
        QTRY_VERIFY(page->editing()->abilities.value("history_revert", sdk::Json()) == sdk::Json(true));
        click("role-color-#D73A69");
        click("role-save");
        // One save carries the colour and both abilities. Once the new colour is served, the
        // abilities can be read from a single snapshot without polling.
        QTRY_VERIFY_WITH_TIMEOUT(served_role("Reviewer")->value("color", "") == "#D73A69", 10000);
        const auto saved = *served_role("Reviewer");
        QVERIFY(saved["abilities"]["tasks_title"] == sdk::Json("all"));
        QVERIFY(saved["abilities"]["history_revert"] == sdk::Json(true));
        QTRY_VERIFY(!page->saving());
        QCOMPARE(page->editing()->role_id, id);

        // Delete, after the confirmation.
        click("role-delete");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        QTRY_VERIFY_WITH_TIMEOUT(!served_role("Reviewer").has_value(), 10000);
        // After the deletion the page opens another role. The null check covers the time when no
        // role is open.
        QTRY_VERIFY_WITH_TIMEOUT(page->editing() && page->editing()->role_id != id, 10000);
        QVERIFY(!shown(QStringLiteral("role-%1").arg(id)));
    }

    void cleanupTestCase() {
        // Tears down in reverse order of creation: the window uses the page and the engine, so it
        // goes first, and the service stops last.
        window.reset();
        page.reset();
        engine.reset();
        service.stop();
    }
};

// A real window is shown and clicked, so this test needs the full GUI application.
QTEST_MAIN(RolesEndToEnd)
#include "roles_test.moc"
