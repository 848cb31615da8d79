// The servers page against the local service: a server added through the dialog with a double
// click on Save is created once and shows up as a card; its connection test shows the service's
// error after the reload; the delete confirmation removes it from the service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "page_window.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/servers_section.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"

using test_support::LocalService;

// Drives one ServersSection for the project "atlas" in a QML window and compares what the window
// shows with what the service holds. The page works through the client, while served() asks the
// service directly, so the two views are read separately. Both test slots share the section and
// the window and run in the order written. The first deletes the server it adds, and the second
// relies on that when it expects an empty list at its end.
class SettingsServersEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<settings::ServersSection> section;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    // The service's servers of the project.
    sdk::Json served() const {
        // Each call asks the service again, and a reply without the list reads as an empty array.
        return service.api("GET", "/p/atlas/servers", service.seeded_token()).body.value("servers", sdk::Json::array());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        i18n::set_current_locale("en");
        QVERIFY2(service.start(), qPrintable(service.error()));
        client = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        client->set_token(service.seeded_token().toStdString());
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        section = std::make_unique<settings::ServersSection>(client, "atlas");
        window = e2e_page::section_window(*engine, "ServersSection", section.get(), 900, 800);
        QVERIFY(window);
        window->show();
        // Typed keys go to the focused item of an active window, so being exposed is not enough
        // here.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(section->load_state().ready(), 10000);
    }

    void cleanupTestCase() {
        // The reverse of the order of creation: the window's QML holds a bare pointer to the
        // section, and the engine must outlive the objects it made.
        window.reset();
        section.reset();
        engine.reset();
    }

    void add_with_a_double_click_test_and_delete() {
        test_support::StderrCapture quiet;
        QVERIFY(served().empty());
        QTRY_VERIFY(shown("servers-empty"));
        click("server-add");
        QTRY_VERIFY(shown("server-name"));
        click("server-name");
        test_support::type_text(window.get(), QStringLiteral("production"));
        click("server-host");
        // This address is from a block reserved for documentation, so the connection test further
        // down has no real machine to reach.
        test_support::type_text(window.get(), QStringLiteral("192.0.2.44"));
        click("server-port");
        // Selecting all first makes the typed port replace whatever the input already holds, where
        // plain typing would add to it.
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        test_support::type_text(window.get(), QStringLiteral("2222"));

        // Marks the place in the request log before the click. With 12 requests logged, since is
        // 12 and the count below begins at the thirteenth.
        const int since = int(service.requests().size());
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* save = find("server-save");
        QVERIFY(save);
        // Mouse events take window coordinates, so the button's own middle is mapped to the scene:
        // for a button 80 by 32 that is the local point (40, 16).
        const QPoint centre = save->mapToScene(QPointF(save->width() / 2, save->height() / 2)).toPoint();
        // Sends both clicks back to back. The click() helper is not used because it would check
        // and return between the two.
        QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // Waits for the item to be gone altogether, not just hidden, before the requests are
        // counted.
        QTRY_VERIFY_WITH_TIMEOUT(!find("server-form"), 10000);  // the dialog closed
        int posts = 0;
        for (const auto& request : service.requests(since))
            if (request.value("method", "") == "POST" && request.value("path", "") == "/api/v1/p/atlas/servers") ++posts;
        // Exactly one: 0 would mean that Save sent nothing, 2 that the second click sent the form
        // again. The loop counts requests whatever their status.
        QCOMPARE(posts, 1);

        const auto servers = served();
        QCOMPARE(servers.size(), size_t(1));
        const auto& created = servers[0];
        QCOMPARE(created.value("name", ""), std::string("production"));
        QCOMPARE(created.value("port", 0), 2222);
        // The test never typed a user name, so this is the default that a new server gets.
        QCOMPARE(created.value("username", ""), std::string("vuro"));
        // The card and its buttons carry the server's id in their names, so it has to come from
        // the service before they can be found.
        const QString id = QString::fromStdString(created.value("id", ""));
        QTRY_VERIFY_WITH_TIMEOUT(shown("server-" + id), 10000);
        QCOMPARE(find("server-address-" + id)->property("text").toString(), QStringLiteral("vuro@192.0.2.44:2222"));
        QCOMPARE(find("server-status-" + id)->property("text").toString(), QStringLiteral("Testing connection…"));

        // The setup command of the service's https address.
        click("setup-" + id);
        QTRY_VERIFY(shown("copy-script-" + id));
        QCOMPARE(find("script-" + id)->property("text").toString(),
                 QStringLiteral("curl -fsSL 'https://setup.vuro.example/servers/%1.sh' | sh").arg(id));

        // The service cannot reach the address: its error after the reload.
        click("check-" + id);
        // Only the start of the message is compared, which leaves the rest of the ssh error free
        // to vary.
        QTRY_VERIFY_WITH_TIMEOUT(find("server-status-" + id)->property("text").toString().startsWith("Cannot connect: ssh:"), 10000);

        // Delete after the confirmation.
        click("remove-" + id);
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        // The card must go from the page, the server from the service, and the empty state must
        // come back.
        QTRY_VERIFY_WITH_TIMEOUT(!find("server-" + id), 10000);
        QVERIFY(served().empty());
        QTRY_VERIFY(shown("servers-empty"));
    }

    void a_refused_save_keeps_the_dialog_with_the_message() {
        test_support::StderrCapture quiet;
        click("server-add");
        QTRY_VERIFY(shown("server-save"));
        click("server-save");  // no name, no host
        QTRY_VERIFY_WITH_TIMEOUT(shown("server-form-error"), 10000);
        // Name and host are both blank, yet the expected message names the host alone.
        QCOMPARE(find("server-form-error")->property("text").toString(), QStringLiteral("The host field is required."));
        QVERIFY(shown("server-form"));
        QVERIFY(served().empty());
    }
};

QTEST_MAIN(SettingsServersEndToEnd)
#include "settings_servers_test.moc"
