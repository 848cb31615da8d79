// The agents page against the local service: an agent sent on vacation and back through the
// row's switch, and an agent edited through the editor's dialog (another connection, a typed
// model, a new name and limit); each result read back from the service.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "kit/dialog_slot.h"
#include "kit/layers.h"
#include "project_pages/agent_editor.h"
#include "project_pages/agents.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "page_window.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"

using test_support::LocalService;

// Qt Test runs the private slots in declaration order: initTestCase starts the service, gives a
// client the seeded token and shows the page in a window, the two test slots drive that window by
// object name, and cleanupTestCase takes it all down. Clicks go through the QML view and the page
// to the service, while served() asks the service directly, so a change that reached only the
// screen fails. Both test slots work on the one agent picked at the start.
class AgentsEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<project_pages::AgentsPage> page;
    std::unique_ptr<QQuickWindow> window;
    // Id of the agent under test; id_name() appends it to a prefix to address that agent's own
    // row.
    std::string agent;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    // QVERIFY2 returns from this helper only: after a missed click the calling slot runs on to its
    // next check, and the log holds the name that wasn't clickable.
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    // The agent as the service lists it now.
    sdk::Json served() const {
        // Each call sends a new request, so a QTRY macro around served() polls the service again
        // on every try.
        const auto agents = service.api("GET", "/p/atlas/agents", service.seeded_token()).body.value("agents", sdk::Json::array());
        for (const auto& item : agents)
            if (item.value("id", "") == agent) return item;
        return nullptr;
    }
    QString id_name(const char* prefix) const { return QString::fromLatin1(prefix) + QString::fromStdString(agent); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        // Later checks compare English texts such as "Agent saved", so the locale is fixed before
        // the page exists.
        i18n::set_current_locale("en");
        QVERIFY2(service.start(), qPrintable(service.error()));
        client = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        // The token is set before the page receives this client, so the page's first load already
        // carries it.
        client->set_token(service.seeded_token().toStdString());
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        page = std::make_unique<project_pages::AgentsPage>(client, "atlas", nullptr);
        // The QML side gets a raw pointer to the page through a required property, so the page has
        // to outlive the window.
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1000, 760, R"(
    id: window
    required property AgentsPage agents_page
    Kit.WindowRoot { anchors.fill: parent; AgentsView { anchors.fill: parent; page: window.agents_page } })",
                                           {{QStringLiteral("agents_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        page->set_window(window.get());
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(page->load_state().ready(), 10000);
        QVERIFY(page->can_manage());
        // Taking an agent that isn't on vacation makes the first click on its switch turn vacation
        // on, as the next slot expects.
        for (const auto& row : page->row_records())
            if (!row.on_vacation) {
                agent = row.id;
                break;
            }
        QVERIFY(!agent.empty());
    }

    void on_vacation_and_back() {
        QTRY_VERIFY(shown(id_name("vacation-")));
        click(id_name("vacation-"));
        // The default is the opposite of the awaited value, here and in the wait for the return,
        // so a missing field keeps waiting instead of passing.
        QTRY_VERIFY_WITH_TIMEOUT(served().value("on_vacation", false), 10000);
        const std::string started = served().value("vacation_started_at", "");
        const QDateTime when = QDateTime::fromString(QString::fromStdString(started), Qt::ISODateWithMs);
        // The start must lie within two minutes of now, either way: 119 seconds passes, 120 fails.
        QVERIFY2(when.isValid() && std::abs(when.secsTo(QDateTime::currentDateTimeUtc())) < 120, started.c_str());
        // Qt would also parse a time ending in "Z", so the exact UTC suffix is checked on the raw
        // text.
        QVERIFY2(started.ends_with("+00:00"), started.c_str());
        QTRY_COMPARE(find(id_name("agent-status-"))->property("text").toString(),
                     QStringLiteral("On vacation — takes no new tasks"));

        click(id_name("vacation-"));
        QTRY_VERIFY_WITH_TIMEOUT(!served().value("on_vacation", true), 10000);
        // The field has to stay in the reply with a null value; at() doesn't accept a missing key.
        QVERIFY(served().at("vacation_started_at").is_null());
        QTRY_VERIFY(!find(id_name("vacation-"))->property("checked").toBool());
    }

    void edited_through_the_editor() {
        click(id_name("edit-agent-"));
        QTRY_VERIFY(shown("agent-save"));
        // The cast gives null when the property holds another type, which the next check catches.
        auto* editor = kit::DialogSlot::instance().shown(window.get())->property("editor").value<project_pages::AgentEditor*>();
        QVERIFY(editor);
        // The agent's own connection is one of the user's: listed once, among the options.
        QTRY_COMPARE_WITH_TIMEOUT(editor->connections().size(), std::size_t(2), 10000);
        QTRY_VERIFY(shown("agent-color-7"));

        // The self-hosted connection takes a typed model and has no effort.
        click("agent-connection");
        // Menu rows count from 0, so this is the second connection.
        QTRY_VERIFY(shown("menu-row-1"));
        QCOMPARE(find("menu-row-label-1")->property("text").toString(), QStringLiteral("Ollama · http://gpu.local:11434"));
        click("menu-row-1");
        QTRY_VERIFY(shown("agent-model-input"));
        QVERIFY(!shown("agent-effort"));
        click("agent-model-input");
        // Select all first, so that the typed text replaces the current model instead of joining
        // it.
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        // The outer spaces are deliberate: the service must end up with "llama3.1:70b".
        test_support::type_text(window.get(), QStringLiteral(" llama3.1:70b "));
        click("agent-turns");
        QTRY_VERIFY(shown("menu-row-3"));
        click("menu-row-3");  // default, 20, 30, 50
        QTRY_COMPARE(find("agent-turns")->property("text").toString(), QStringLiteral("Up to 50 actions"));
        click("agent-color-2");
        click("agent-name");
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        // Only the outer spaces may go; the one inside "Scout Prime" stays.
        test_support::type_text(window.get(), QStringLiteral("  Scout Prime "));

        click("agent-save");
        QTRY_VERIFY_WITH_TIMEOUT(!kit::DialogSlot::instance().shown(window.get()), 10000);
        QTRY_VERIFY(!kit::Toasts::instance().records().empty());
        QCOMPARE(kit::Toasts::instance().records().back().text, QStringLiteral("Agent saved"));
        // One snapshot is enough here, because the closed dialog and the toast have already shown
        // that the save finished.
        const sdk::Json saved = served();
        QCOMPARE(QString::fromStdString(saved.at("agent").value("display_name", "")), QStringLiteral("Scout Prime"));
        QCOMPARE(QString::fromStdString(saved.at("agent").value("color", "")), QStringLiteral("#7C4DFF"));
        QCOMPARE(QString::fromStdString(saved.value("model", "")), QStringLiteral("llama3.1:70b"));
        QCOMPARE(saved.value("max_turns", 0), 50);
        QVERIFY(saved.at("effort").is_null());
        QCOMPARE(QString::fromStdString(saved.at("connection").value("provider_label", "")), QStringLiteral("Ollama"));
        // The page shows the service's state again.
        QTRY_COMPARE(find(id_name("agent-name-"))->property("text").toString(), QStringLiteral("Scout Prime"));
        QTRY_COMPARE(find(id_name("agent-connection-"))->property("text").toString(), QStringLiteral("Ollama · llama3.1:70b"));
    }

    void cleanupTestCase() {
        // The window goes first, since its QML objects use both the page and the engine. Resetting
        // an empty pointer does nothing, so this also works after a setup that stopped halfway.
        window.reset();
        page.reset();
        engine.reset();
        service.stop();
    }
};

QTEST_MAIN(AgentsEndToEnd)
#include "agents_test.moc"
