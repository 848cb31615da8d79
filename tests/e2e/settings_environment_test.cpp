// The environment page against the local service, made by the settings page's factory as the
// sidebar makes it: a file typed and saved is the service's and is there again when the page is
// opened anew; an agent's key box and an agent's request reach the service.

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
#include "sdk/models/project.h"
#include "sdk/record.h"
#include "settings/environment_section.h"
#include "settings/section_factory.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "support/toasts.h"

using test_support::LocalService;

class SettingsEnvironmentEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> owner;  // the page's stand-in: owns the section
    std::unique_ptr<QQuickWindow> window;
    std::optional<sdk::Project> project;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    sdk::Json served() const { return service.api("GET", "/p/atlas/environment", service.seeded_token()).body; }

    // Opens the page as the settings page does: a fresh section from the factory, in a window.
    void open() {
        window.reset();
        owner = std::make_unique<QObject>();
        settings::SectionArgs args;
        args.api = client;
        args.project = project;
        const auto slot = settings::make_section(settings::SettingsSection::ProjectEnvironment, args, owner.get());
        auto* section = qobject_cast<settings::EnvironmentSection*>(slot.entity);
        QVERIFY(section);
        QCOMPARE(slot.view.fileName(), QString("EnvironmentSectionView.qml"));
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 900, 1000, R"(
    id: window
    required property EnvironmentSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            EnvironmentSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                           {{QStringLiteral("section"), QVariant::fromValue(section)}});
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(section->load_state().ready(), 10000);
        QTRY_VERIFY(shown("env-save"));
    }
    // Types into the focused input, replacing what it holds; a "\n" is the Return key.
    void replace_text(const QString& text) {
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        const auto lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(window.get(), Qt::Key_Return);
            test_support::type_text(window.get(), lines[i]);
        }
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
        const auto answer = service.api("GET", "/p/atlas", service.seeded_token()).body;
        auto decoded = sdk::decode<sdk::Project>(answer.contains("project") ? answer["project"] : answer);
        QVERIFY2(decoded, decoded ? "" : decoded.error().to_string().c_str());
        project = decoded.value();
    }

    void cleanupTestCase() {
        window.reset();
        owner.reset();
        engine.reset();
    }

    void save_then_reopen() {
        open();
        click("env-path");
        replace_text(QStringLiteral("apps/web/.env.local"));
        click("env-content");
        replace_text(QStringLiteral("API_URL=https://api.example.test\nexport SECRET=s3cret\n"));
        test_support::clear_toasts();
        click("env-save");
        QTRY_COMPARE_WITH_TIMEOUT(test_support::toast_texts(), QStringList{"Saved"}, 10000);
        const auto environment = served()["environment"];
        QVERIFY(environment["path"] == sdk::Json("apps/web/.env.local"));
        QVERIFY2(environment["content"] == sdk::Json("API_URL=https://api.example.test\nexport SECRET=s3cret\n"),
                 environment["content"].dump().c_str());
        QVERIFY(environment["shared_with_all_agents"] == sdk::Json(false));

        // Opened anew: the saved file, and its keys offered to the agents.
        open();
        QCOMPARE(find("env-path")->property("text").toString(), QString("apps/web/.env.local"));
        QCOMPARE(find("env-content-area")->property("text").toString(),
                 QString("API_URL=https://api.example.test\nexport SECRET=s3cret\n"));
        const auto agents = served()["agents"];
        QVERIFY(agents.size() >= 1);
        const QString agent = QString::fromStdString(agents[0]["id"].get<std::string>());
        QTRY_VERIFY(shown("grant-" + agent + "-SECRET"));
        QVERIFY(!find("grant-" + agent + "-APP_URL"));  // the old file's key has no box any more

        // A box reaches the service with the agent's whole list (the old key kept).
        click("grant-" + agent + "-SECRET");
        QTRY_VERIFY_WITH_TIMEOUT(served()["agents"][0]["env_keys"] == (sdk::Json{"APP_URL", "SECRET"}), 10000);
    }

    void approve_a_request() {
        open();
        const auto requests = served()["requests"];
        QVERIFY(!requests.empty());
        const QString id = QString::fromStdString(requests[0]["id"].get<std::string>());
        QTRY_VERIFY(shown("approve-" + id));
        click("approve-" + id);
        QTRY_VERIFY_WITH_TIMEOUT(!find("approve-" + id), 10000);
        const auto left = served()["requests"];  // a copy: the answer is a temporary
        for (const auto& r : left) QVERIFY(r["id"] != requests[0]["id"]);
    }
};

QTEST_MAIN(SettingsEnvironmentEndToEnd)
#include "settings_environment_test.moc"
