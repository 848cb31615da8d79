// The repository page against the local service: a remote typed with spaces around is stored
// without them, a refused remote keeps the typed text with the service's message, a key is made,
// the page opened again shows what the service holds, and the disconnection empties it.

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
#include "settings/repository_section.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using test_support::LocalService;

class SettingsRepositoryEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<settings::RepositorySection> section;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const { return e2e_page::find(window.get(), name); }
    bool shown(const QString& name) const { return e2e_page::shown(window.get(), name); }
    void click(const QString& name) { QVERIFY2(e2e_page::click(window.get(), name), qPrintable(name)); }
    QString text_of(const QString& name) const { return find(name)->property("text").toString(); }
    // Clicks an input and types into it, replacing what it holds.
    void fill(const QString& name, const QString& text) {
        click(name);
        QTRY_VERIFY(find(name)->hasActiveFocus());
        QTest::keySequence(window.get(), QKeySequence::SelectAll);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        test_support::type_text(window.get(), text);
    }
    // The repository the service holds for the project (null: none).
    sdk::Json served() const {
        return service.api("GET", "/p/atlas/repository", service.seeded_token()).body.value("repository", sdk::Json());
    }
    // Opens the page again: a fresh section, as the settings view makes one on every opening.
    void reopen() {
        auto fresh = std::make_unique<settings::RepositorySection>(client, "atlas");
        window->setProperty("section", QVariant::fromValue(fresh.get()));
        section = std::move(fresh);
        QTRY_VERIFY_WITH_TIMEOUT(section->load_state().ready(), 10000);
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
        section = std::make_unique<settings::RepositorySection>(client, "atlas");
        window = e2e_page::section_window(*engine, "RepositorySection", section.get(), 900, 1000);
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(section->load_state().ready(), 10000);
    }

    void cleanupTestCase() {
        window.reset();
        section.reset();
        engine.reset();
    }

    void set_a_remote_see_it_again_and_disconnect() {
        QVERIFY(served().is_null());
        QTRY_VERIFY(shown("repository-summary"));
        QCOMPARE(text_of("repository-summary-title"), QStringLiteral("No repository connected"));

        // Refused by the service: its message, the typed text kept, nothing stored.
        {
            test_support::StderrCapture quiet;
            test_support::clear_toasts();
            fill("repository-remote-input", QStringLiteral("https://github.com/team/atlas"));
            click("repository-remote");
            QTRY_COMPARE_WITH_TIMEOUT(test_support::toast_texts(),
                                      QStringList{"The remote must be an SSH address such as git@host:team/project.git."},
                                      10000);
            QCOMPARE(text_of("repository-remote-input"), QStringLiteral("https://github.com/team/atlas"));
            QVERIFY(served().is_null());
        }

        // Spaces around go; the blank author fields are not sent, the service fills the branch.
        fill("repository-remote-input", QStringLiteral("  git@github.com:team/atlas.git "));
        fill("repository-author-name", QStringLiteral(" Atlas bot "));
        click("repository-remote");
        QTRY_VERIFY_WITH_TIMEOUT(!served().is_null(), 10000);
        QCOMPARE(served().value("clone_url", ""), std::string("git@github.com:team/atlas.git"));
        QCOMPARE(served().value("git_author_name", ""), std::string("Atlas bot"));
        QCOMPARE(served().value("default_branch", ""), std::string("main"));
        QVERIFY(!served().contains("git_author_email"));
        QTRY_COMPARE(text_of("repository-branch"), QStringLiteral("main"));
        QCOMPARE(text_of("repository-remote-input"), QStringLiteral("git@github.com:team/atlas.git"));
        QCOMPARE(text_of("repository-status-text"), QStringLiteral("Not set up"));

        // A key: the one the service holds is shown, and the repository is ready.
        click("repository-key");
        QTRY_VERIFY_WITH_TIMEOUT(shown("repository-key-box"), 10000);
        const auto key = QString::fromStdString(served().value("ssh_public_key", ""));
        QVERIFY(key.startsWith("ssh-ed25519 "));
        QCOMPARE(text_of("repository-key-text"), key);
        QCOMPARE(text_of("repository-status-text"), QStringLiteral("Ready"));

        // Typed and not saved: gone when the page is opened again, which shows the service's values.
        fill("repository-branch", QStringLiteral("unsaved"));
        reopen();
        QTRY_COMPARE(text_of("repository-remote-input"), QStringLiteral("git@github.com:team/atlas.git"));
        QCOMPARE(text_of("repository-branch"), QStringLiteral("main"));
        QCOMPARE(text_of("repository-author-name"), QStringLiteral("Atlas bot"));
        QCOMPARE(text_of("repository-key-text"), key);

        // Disconnect after the confirmation.
        click("repository-disconnect");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        QTRY_VERIFY_WITH_TIMEOUT(!shown("repository-disconnect"), 10000);
        QCOMPARE(text_of("repository-summary-title"), QStringLiteral("No repository connected"));
        QCOMPARE(text_of("repository-remote-input"), QString());
        QVERIFY(!shown("repository-key-box"));
        QVERIFY(served().is_null());
    }
};

QTEST_MAIN(SettingsRepositoryEndToEnd)
#include "settings_repository_test.moc"
