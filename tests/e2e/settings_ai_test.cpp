// The AI connections page against the local service: a server connection added through the
// dialog shows up as a row and in the service, a refused key keeps the dialog with the service's
// message, and the row menu's delete removes the connection from the service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "page_window.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/ai_connections_section.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"

using test_support::LocalService;

// Works the AI connections page as a user would, by clicks and keys in one window that
// initTestCase opens and both tests share. Items are found by name through e2e_page, and names of
// rows carry the connection's id as the service gave it. After each action the tests look at both
// sides: the window for rows, dialogs and messages, and served() for what the service stored.
// Because the window is shared, a test has to leave the dialog closed for the next one.
class SettingsAiEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<settings::AiConnectionsSection> section;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    // A failed QVERIFY2 returns from this helper and not from the test that called it, so the test
    // runs on, already marked as failed. The item's name is the message.
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    // Types into the focused input, replacing what it holds.
    void replace_text(const QString& text) {
        // Keys go to whichever input has the focus, so callers click the field first.
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        test_support::type_text(window.get(), text);
    }
    // The service's connections of the seeded user.
    sdk::Json served() const {
        // An answer with no "connections" counts as an empty list.
        return service.api("GET", "/settings/ai", service.seeded_token()).body.value("connections", sdk::Json::array());
    }
    // Compared as JSON values, so a connection whose base_url is null or missing is passed over
    // and does not throw. The match is copied out, since the list it came from ends with the loop.
    std::optional<sdk::Json> served_at(const std::string& base_url) const {
        for (const auto& c : served())
            if (c.value("base_url", sdk::Json()) == sdk::Json(base_url)) return c;
        return std::nullopt;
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
        section = std::make_unique<settings::AiConnectionsSection>(client);
        window = e2e_page::section_window(*engine, "AiConnectionsSection", section.get(), 900, 800);
        QVERIFY(window);
        window->show();
        // Typed keys need an active window; being exposed, which is enough for a click, would not
        // do here.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(section->load_state().ready(), 10000);
    }

    void cleanupTestCase() {
        // From the user to the used: the window shows the section and was built by the engine, so
        // it goes before both.
        window.reset();
        section.reset();
        engine.reset();
    }

    void add_a_server_then_remove_it() {
        const std::string address = "http://gpu.example.org:11434/v1";
        // With the address absent at the start, the connection found later must be the one made
        // here.
        QVERIFY(!served_at(address));
        QTRY_VERIFY(shown("ai-add-ollama"));
        click("ai-add-ollama");
        QTRY_VERIFY(shown("ai-base-url"));
        click("ai-base-url");
        replace_text(QString::fromStdString(address));
        // The button has to be enabled by the typed address first, as a click on a disabled one
        // adds nothing.
        QTRY_VERIFY(find("ai-add")->isEnabled());
        click("ai-add");
        QTRY_VERIFY_WITH_TIMEOUT(!find("ai-form"), 10000);  // the dialog closed
        const auto created = served_at(address);
        QVERIFY(created);
        const QString id = QString::fromStdString(created->value("id", ""));
        // Only an address was typed and no key, and the service records that as the kind "none".
        QCOMPARE(created->value("kind", ""), std::string("none"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("ai-row-" + id), 10000);
        QCOMPARE(find("ai-row-detail-" + id)->property("text").toString(), QString::fromStdString(address));

        // The id ties the service's record to its row and menu. Row 1 of the menu is the delete,
        // which takes effect without a confirmation.
        click("ai-menu-" + id);
        QTRY_VERIFY(shown("menu-row-1"));
        click("menu-row-1");
        QTRY_VERIFY(!find("ai-row-" + id));
        QTRY_VERIFY_WITH_TIMEOUT(!served_at(address), 10000);
    }

    void a_refused_key_keeps_the_dialog_with_the_message() {
        test_support::StderrCapture quiet;
        // Counted instead of assumed, so the checks hold however many connections are there when
        // this test begins.
        const auto before = served().size();
        QTRY_VERIFY(shown("ai-add-openai"));
        click("ai-add-openai");
        QTRY_VERIFY(shown("ai-credential"));
        click("ai-credential");
        test_support::type_text(window.get(), QStringLiteral("bad-key-1234"));
        QTRY_VERIFY(find("ai-add")->isEnabled());
        click("ai-add");
        QTRY_COMPARE_WITH_TIMEOUT(find("ai-form-error")->property("text").toString(), QStringLiteral("The key does not work."), 10000);
        QVERIFY(shown("ai-form"));
        // The refused key must have stored nothing: the count is the same as before the dialog was
        // opened.
        QCOMPARE(served().size(), before);

        // A working key then goes through.
        click("ai-credential");
        replace_text(QStringLiteral("sk-good-5678"));
        // Editing the key is enough to take the old message away, before anything is sent again.
        QTRY_VERIFY(!shown("ai-form-error"));
        click("ai-add");
        QTRY_VERIFY_WITH_TIMEOUT(!find("ai-form"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(served().size(), before + 1, 10000);
        // records() must hold something before back() may be called on it; the last record is the
        // newest toast.
        QTRY_VERIFY(kit::Toasts::instance().records().size() > 0);
        QCOMPARE(kit::Toasts::instance().records().back().text, QStringLiteral("Subscription connected"));
    }
};

QTEST_MAIN(SettingsAiEndToEnd)
#include "settings_ai_test.moc"
