// The members page against the local service: an invitation link made through the dialog, and a
// member removed through the row's button and its confirmation; each result read back from the
// service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "kit/dialog_slot.h"
#include "project_pages/members_shell_page.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "page_window.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"

using test_support::LocalService;

// Both slots use one window with the members page, signed in with the seeded token, and the
// removal is judged by the team list the service gives. Clicks go through e2e_page, which waits
// for a frame but not for an item to appear, so a slot waits on shown() for what the last click
// opened before it clicks there. The first slot closes its dialog before the second starts, since
// they share the window.
class MembersEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<project_pages::MembersShellPage> page;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    // A missing or hidden item fails here with its name, but that ends only this helper, not the
    // slot.
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    sdk::Json served_team() const {
        return service.api("GET", "/p/atlas/team", service.seeded_token()).body.value("members", sdk::Json::array());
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
        page = std::make_unique<project_pages::MembersShellPage>(client, "atlas", nullptr);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1000, 700, R"(
    id: window
    required property MembersShellPage members_page
    Kit.WindowRoot { anchors.fill: parent; MembersView { anchors.fill: parent; page: window.members_page } })",
                                           {{QStringLiteral("members_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        // The page is needed to make the window, so it can be given its window only afterwards.
        page->set_window(window.get());
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->members()->load_state().ready(), 10000);
        QVERIFY(page->can_manage());
    }

    void an_invitation_link_for_one_address() {
        click("members-invite");
        QTRY_VERIFY(shown("invite-make"));
        // The text is typed into the window rather than into a named field, so the field must have
        // the focus before the first key. The address has a space on either side, and the dialog
        // still has to make a link from it.
        QTRY_VERIFY(find("invite-email")->hasActiveFocus());
        test_support::type_text(window.get(), QStringLiteral(" grace@example.com "));
        // Ctrl+Enter asks like Enter.
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(shown("invite-link"), 10000);
        const QString link = find("invite-link")->property("text").toString();
        // Only the start of the link is checked, the service's own origin and /invite/; what
        // follows is not compared.
        QVERIFY2(link.startsWith(service.origin() + "/invite/"), qPrintable(link));
        QVERIFY(!shown("invite-error"));
        click("invite-close");
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
    }

    void a_member_removed_after_the_confirmation() {
        // Someone the user may remove: not the owner and not the user.
        std::string membership;
        std::string name;
        // Takes the first row that the page allows to be removed. The id names its button and its
        // entry in the service's team, while the name appears in the dialog's question.
        for (const auto& row : page->row_records()) {
            if (row.can_remove) {
                membership = row.membership_id;
                name = row.name;
                break;
            }
        }
        QVERIFY(!membership.empty());
        const auto before = served_team().size();
        const QString remove = QStringLiteral("remove-") + QString::fromStdString(membership);
        QTRY_VERIFY(shown(remove));
        click(remove);
        QTRY_VERIFY(shown("confirm-ok"));
        QCOMPARE(find("dialog-title")->property("text").toString(),
                 QStringLiteral("Remove %1 from the project?").arg(QString::fromStdString(name)));
        // Cancel first: nothing leaves.
        click("confirm-cancel");
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        QCOMPARE(served_team().size(), before);
        click(remove);
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        // Out of the list at once, and out of the service's team.
        QTRY_VERIFY(!find(remove) || !shown(remove));
        // A team of 5 has to become 4. The count alone would also fit the removal of someone else,
        // so the loop then checks that this membership is the one gone.
        QTRY_COMPARE_WITH_TIMEOUT(served_team().size(), before - 1, 10000);
        for (const auto& member : served_team()) QVERIFY(member.value("membership_id", "") != membership);
    }

    void cleanupTestCase() {
        // The view holds a plain pointer to the page, so the window goes before it; the service
        // stops last, after the page that calls it.
        window.reset();
        page.reset();
        engine.reset();
        service.stop();
    }
};

QTEST_MAIN(MembersEndToEnd)
#include "members_test.moc"
