// The attributes page against the local service: an attribute created through the dialog, then
// renamed, then deleted through the row's button and its confirmation; each result read back
// from the service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "kit/dialog_slot.h"
#include "project_pages/attributes.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "page_window.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"

using test_support::LocalService;

// One attribute is carried through its whole life: the first test slot creates it and stores its
// id in created_id, the second renames it and the third deletes it, so the slots depend on their
// declaration order. Input goes through the window to the page and on to the service, and
// served_types() and served_id() then ask the service itself. Page and service are compared by id,
// which shows that a rename kept the same attribute. Setup first checks that both list the same
// attributes in the same order.
class AttributesEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<project_pages::AttributesPage> page;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    // Being in the slot isn't enough: the dialog must also report itself opened, so that input
    // doesn't start too early. With no dialog the check stops at the null pointer.
    bool dialog_named(const QString& name) const {
        QObject* dialog = kit::DialogSlot::instance().shown(window.get());
        return dialog && dialog->objectName() == name && dialog->property("opened").toBool();
    }
    // Asks the service anew on each call, which lets the QTRY macros wait for a change; a reply
    // without the list counts as empty.
    sdk::Json served_types() const {
        return service.api("GET", "/p/atlas/task_types", service.seeded_token()).body.value("task_types", sdk::Json::array());
    }
    // The id of the served attribute with this name, "" when none has it.
    std::string served_id(const std::string& name) const {
        for (const auto& type : served_types())
            if (type.value("name", "") == name) return type.value("id", "");
        return {};
    }
    // Stays empty if the creation fails. Qt Test still runs the later slots then, so each of them
    // checks it before building object names from it.
    std::string created_id;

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
        // Owned here and lent to the window as a raw pointer, so it's released only after the
        // window.
        page = std::make_unique<project_pages::AttributesPage>(client, "atlas");
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1000, 700, R"(
    id: window
    required property AttributesPage attributes_page
    Kit.WindowRoot { anchors.fill: parent; AttributesPageView { anchors.fill: parent; page: window.attributes_page } })",
                                           {{QStringLiteral("attributes_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        page->set_window(window.get());
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->load_state().ready(), 10000);
        QVERIFY(page->can_manage());
        // The service's attributes in its order.
        std::vector<std::string> served;
        for (const auto& type : served_types()) served.push_back(type.value("id", ""));
        std::vector<std::string> listed;
        for (const auto& type : *page->task_types()) listed.push_back(type.id);
        // Comparing vectors checks order as well as content: the same ids with two swapped would
        // fail.
        QCOMPARE(listed, served);
    }

    void an_attribute_created() {
        // Counted beforehand so that the check doesn't depend on how many attributes the service
        // starts with.
        const auto before = served_types().size();
        click("attribute-add");
        QTRY_VERIFY(dialog_named("attribute-dialog"));
        // The name field isn't clicked, so typing has to wait until the dialog has given it the
        // focus.
        QTRY_VERIFY(find("attribute-name")->hasActiveFocus());
        test_support::type_text(window.get(), QStringLiteral("Research"));
        click("attribute-create");
        QTRY_VERIFY_WITH_TIMEOUT(!served_id("Research").empty(), 10000);
        // The wait above ended on a non-empty id, so the attribute is known to be stored by now.
        created_id = served_id("Research");
        QCOMPARE(served_types().size(), before + 1);
        // At the end of the page's list, and shown.
        QTRY_COMPARE(page->task_types()->back().id, created_id);
        QTRY_VERIFY(shown(QStringLiteral("attribute-row-") + QString::fromStdString(created_id)));
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
    }

    void the_attribute_renamed() {
        QVERIFY(!created_id.empty());
        const QString id = QString::fromStdString(created_id);
        click(QStringLiteral("edit-attribute-") + id);
        // Renaming uses the same dialog and the same confirm button, "attribute-create", as
        // creating; the filled-in name tells the two cases apart.
        QTRY_VERIFY(dialog_named("attribute-dialog"));
        QCOMPARE(find("attribute-name")->property("text").toString(), QStringLiteral("Research"));
        find("attribute-name")->forceActiveFocus();
        // Moves the cursor behind the existing text, so "Research" plus " notes" gives "Research
        // notes".
        QTest::keyClick(window.get(), Qt::Key_End);
        test_support::type_text(window.get(), QStringLiteral(" notes"));
        click("attribute-create");
        // Finding the old id under the new name proves a rename; a second attribute with that name
        // would have another id.
        QTRY_COMPARE_WITH_TIMEOUT(served_id("Research notes"), created_id, 10000);
        QTRY_COMPARE(find(QStringLiteral("attribute-name-") + id)->property("text").toString(), QStringLiteral("Research notes"));
        QCOMPARE(page->task_types()->back().id, created_id);  // kept its place
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
    }

    void the_attribute_deleted_after_the_confirmation() {
        QVERIFY(!created_id.empty());
        const QString id = QString::fromStdString(created_id);
        click(QStringLiteral("delete-attribute-") + id);
        QTRY_VERIFY(shown("confirm-ok"));
        // The title must carry the new name, so it also shows that the row's data followed the
        // rename.
        QCOMPARE(find("dialog-title")->property("text").toString(), QStringLiteral("Delete the attribute «Research notes»?"));
        click("confirm-ok");
        QTRY_VERIFY(!shown(QStringLiteral("attribute-row-") + id));
        // served_id() gives an empty string once no attribute has the name.
        QTRY_VERIFY_WITH_TIMEOUT(served_id("Research notes").empty(), 10000);
        // The row is already gone at this point, so checking at once would prove nothing; the
        // pause keeps events running and gives a late reload time to arrive.
        QTest::qWait(200);
        QVERIFY(!shown(QStringLiteral("attribute-row-") + id));  // no reload brought it back
    }

    void cleanupTestCase() {
        // Released in order of use: the window's QML objects refer to the page and the engine, and
        // the service stops last.
        window.reset();
        page.reset();
        engine.reset();
        service.stop();
    }
};

QTEST_MAIN(AttributesEndToEnd)
#include "attributes_test.moc"
