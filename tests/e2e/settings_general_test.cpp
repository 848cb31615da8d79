// The general settings against the local service: the theme, the language and a notification
// event chosen through the page's pills and boxes, each read back from the service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "page_window.h"
#include "prefs.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/settings_view.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"

using test_support::LocalService;

// Drives a SettingsView, opened on its General section, in one QML window and checks each choice
// at the service. initTestCase starts the service first because the client needs its address, and
// makes the window last because it needs the engine and the view. The slots then share that window
// and run in the order written. Each clicks items by name and reads the result with served(),
// which asks the service directly and not through the page's client. The theme and language slots
// end by choosing light and English again, the values the run began with.
class SettingsGeneralEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<settings::SettingsView> view;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    // A failed check returns from this helper only, so the calling slot goes on to its next line
    // with the failure already recorded.
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    sdk::Json served(const char* path) const { return service.api("GET", path, service.seeded_token()).body; }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        // Starting from light and English makes the first click in the theme and language slots a
        // real change.
        appearance::set_theme("light");
        i18n::set_current_locale("en");
        QVERIFY2(service.start(), qPrintable(service.error()));
        client = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        client->set_token(service.seeded_token().toStdString());
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        settings::SectionArgs args;
        args.api = client;
        view = std::make_unique<settings::SettingsView>(std::move(args), settings::SettingsSection::General);
        // A required property must have its value when the window is created, so the view goes
        // into the initial property map. The map holds a bare pointer, and ownership stays with
        // the fixture.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 1200, 900, R"(
    id: window
    required property SettingsView settings_view
    Kit.WindowRoot { anchors.fill: parent; SettingsPage { anchors.fill: parent; page: window.settings_view } })",
                                           {{QStringLiteral("settings_view"), QVariant::fromValue(view.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Later slots call find(...)->property(...) with no null check, so the page's items must
        // exist before the first of them runs.
        QTRY_VERIFY_WITH_TIMEOUT(shown("event-assigned"), 10000);
    }

    void cleanupTestCase() {
        // The window goes first because its QML refers to the view through a bare pointer.
        window.reset();
        view.reset();
        i18n::set_current_locale("en");
    }

    void the_theme_reaches_the_account() {
        click("theme-2");
        QTRY_VERIFY_WITH_TIMEOUT(served("/settings/account").value("theme", "") == "dark", 10000);
        QCOMPARE(prefs::current().theme, std::string("dark"));
        click("theme-1");
        QTRY_VERIFY_WITH_TIMEOUT(served("/settings/account").value("theme", "") == "light", 10000);
    }

    void the_language_reaches_the_account() {
        click("language-0");
        QTRY_VERIFY_WITH_TIMEOUT(served("/settings/account").value("locale", "") == "ru", 10000);
        QCOMPARE(i18n::current_locale(), std::string("ru"));
        // The page speaks Russian at once.
        QTRY_COMPARE(find("settings-title")->property("text").toString(), QStringLiteral("Настройки"));
        click("language-1");
        QTRY_VERIFY_WITH_TIMEOUT(served("/settings/account").value("locale", "") == "en", 10000);
    }

    void an_event_box_reaches_the_notification_settings() {
        // The starting state is read, not assumed, so either one works: a ticked box must end
        // unticked with "assigned" absent from the list, an unticked one ticked with it listed.
        const bool before = find("event-assigned")->property("checked").toBool();
        click("event-assigned");
        QTRY_VERIFY_WITH_TIMEOUT(find("event-assigned")->property("checked").toBool() == !before, 10000);
        const auto events = served("/settings/notifications").value("events", sdk::Json::array());
        const bool listed = std::find(events.begin(), events.end(), sdk::Json("assigned")) != events.end();
        QCOMPARE(listed, !before);
    }
};

QTEST_MAIN(SettingsGeneralEndToEnd)
#include "settings_general_test.moc"
