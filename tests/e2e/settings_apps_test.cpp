// A project's applications and images sections against the local service: an installation
// revoked through its confirmation, then a project picture uploaded, shown and removed, and a
// file that is no picture kept from the service.

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "page_window.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/record.h"
#include "settings/applications_section.h"
#include "settings/images_section.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "support/toasts.h"

using test_support::LocalService;

// Tests a project's applications and images sections on the seeded project "atlas", with one
// service, client and QML engine shared by both tests. Each test makes its section, has window_for
// put the matching view around it, and then clicks in the window or calls the section directly.
// The results are checked in the window's items, in the project_changed signal and in the
// service's own answers through served(). A test's section is declared before its window, so the
// window is destroyed first.
class SettingsAppsEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    // Holds the files to upload and is removed with the test object, well after the uploads that
    // read from it.
    QTemporaryDir files;

    // The section's view alone in a window of its own.
    std::unique_ptr<QQuickWindow> window_for(QObject* section, const QByteArray& type, const QByteArray& view) {
        // The QML text is put together from the two names: "ImagesSection" becomes the type of the
        // required property and "ImagesSectionView" the element shown. The section goes in as that
        // property's initial value, which a required property must have.
        auto window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 800, 600,
                                                "    id: window\n    required property " + type + " section\n" + R"(
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            )" + view + R"( { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(section)}});
        // QVERIFY cannot be used in a function that returns a value, so failures come back as null
        // and the callers check the window.
        if (!window) return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        return window;
    }
    sdk::Json served(const QString& path) const {
        return service.api("GET", path, service.seeded_token()).body;
    }
    sdk::Json installation(const std::string& name) const {
        for (const auto& i : served("/p/atlas/applications").value("installations", sdk::Json::array()))
            if (i.value("name", "") == name) return i;
        // Becomes a JSON null when no installation has the name. The callers go on to read fields
        // with value(), which needs an object, so the name has to be one the service is seeded
        // with.
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        QVERIFY(files.isValid());
        appearance::init();
        appearance::set_theme("light");
        i18n::set_current_locale("en");
        QVERIFY2(service.start(), qPrintable(service.error()));
        client = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        client->set_token(service.seeded_token().toStdString());
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
    }

    // The tests' windows are locals and already gone, so nothing made by the engine outlives it.
    void cleanupTestCase() { engine.reset(); }

    void revoke_an_installation() {
        const auto before = installation("Deploy bot");
        QCOMPARE(before.value("status", ""), std::string("active"));
        const QString id = QString::fromStdString(before.value("id", ""));

        auto section = std::make_unique<settings::ApplicationsSection>(client, "atlas");
        auto window = window_for(section.get(), "ApplicationsSection", "ApplicationsSectionView");
        QVERIFY(window);
        // The section loads by itself once made; its rows, and with them the button, appear when
        // the answer is in.
        QTRY_VERIFY_WITH_TIMEOUT(e2e_page::shown(window.get(), "revoke-" + id), 10000);
        QCOMPARE(e2e_page::find(window.get(), "application-status-" + id)->property("text").toString(), QString("Active"));

        // The first click only opens the confirmation. The revocation is sent by "confirm-ok".
        QVERIFY(e2e_page::click(window.get(), "revoke-" + id));
        QTRY_VERIFY(e2e_page::shown(window.get(), "confirm-ok"));
        QVERIFY(e2e_page::click(window.get(), "confirm-ok"));
        // The reload shows the service's answer: the row stays, revoked and disabled.
        QTRY_COMPARE_WITH_TIMEOUT(
            e2e_page::find(window.get(), "application-status-" + id)->property("text").toString(), QString("Revoked"), 10000);
        // Needs no wait of its own: both texts belong to the same row and change with the same
        // reload.
        QCOMPARE(e2e_page::find(window.get(), "application-availability-" + id)->property("text").toString(),
                 QString("Access disabled"));
        QCOMPARE(installation("Deploy bot").value("status", ""), std::string("revoked"));
        // The fallback is true on purpose, so an answer lacking the field fails the check and does
        // not pass as disabled.
        QCOMPARE(installation("Deploy bot").value("available", true), false);
        QVERIFY(test_support::toast_texts().isEmpty());
    }

    void upload_and_remove_a_project_picture() {
        const auto project = sdk::decode<sdk::Project>(served("/p/atlas").at("project"));
        QVERIFY(project);
        // The later checks count on a project that starts without a picture.
        QVERIFY(!project->avatar_url);
        auto section = std::make_unique<settings::ImagesSection>(client, *project);
        // Keeps a copy of the project from each signal, so its size tells how many changes came
        // through: 1 after the upload, 2 after the removal.
        std::vector<sdk::Project> emitted;
        connect(section.get(), &settings::ImagesSection::project_changed, this,
                [&](const sdk::Project& p) { emitted.push_back(p); });
        auto window = window_for(section.get(), "ImagesSection", "ImagesSectionView");
        QVERIFY(window);
        QTRY_VERIFY(e2e_page::shown(window.get(), "avatar-letter"));
        QCOMPARE(e2e_page::find(window.get(), "avatar-letter")->property("text").toString(), QString("A"));

        // A text file under a picture's name goes nowhere.
        const QString text_path = files.filePath("notes.png");
        {
            // The inner scope closes the file, which flushes it, before the section reads it by
            // its path.
            QFile text(text_path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a picture\n");
        }
        // Toasts are shared by the whole process, and the exact list is compared below.
        test_support::clear_toasts();
        section->upload("avatar", QUrl::fromLocalFile(text_path));
        // Read straight after the call, with no wait: the file is refused inside upload(), judged
        // by its content since the name ends in .png.
        QCOMPARE(test_support::toast_texts(), QStringList{"Choose a PNG or JPEG picture of up to 5 MB."});
        // The log covers the service's whole run, so this check has to stay ahead of the real
        // upload below.
        QVERIFY(!service.log_text().contains("/uploads"));

        // A PNG: uploaded, made the avatar, shown from the service.
        const QString png_path = files.filePath("logo.png");
        {
            QFile png(png_path);
            QVERIFY(png.open(QIODevice::WriteOnly));
            png.write(test_support::png_bytes(Qt::darkMagenta, 96));
        }
        section->upload("avatar", QUrl::fromLocalFile(png_path));
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), size_t(1), 10000);
        QVERIFY(emitted[0].avatar_url);
        const auto stored = served("/p/atlas").at("project").value("avatar_url", sdk::Json());
        QVERIFY(stored.is_string());
        // The signal and the service must name the same address, so listeners get the stored
        // picture and not a local path.
        QCOMPARE(stored.get<std::string>(), *emitted[0].avatar_url);
        QTRY_VERIFY(e2e_page::shown(window.get(), "avatar-remove"));
        // The picture is fetched after the address is known, hence another wait. In Qt Quick an
        // Image status of 1 means Ready.
        QTRY_COMPARE_WITH_TIMEOUT(e2e_page::find(window.get(), "avatar-picture")->property("status").toInt(), 1, 10000);
        // The upload button must be free again once the picture is in place.
        QVERIFY(!e2e_page::find(window.get(), "avatar-upload")->property("busy").toBool());

        // Removed at the first click.
        QVERIFY(e2e_page::click(window.get(), "avatar-remove"));
        QTRY_COMPARE_WITH_TIMEOUT(emitted.size(), size_t(2), 10000);
        QVERIFY(!emitted[1].avatar_url);
        QTRY_VERIFY(e2e_page::shown(window.get(), "avatar-letter"));
        QVERIFY(!e2e_page::shown(window.get(), "avatar-remove"));
        // Holds for a null and for a missing field alike, as the fallback is a JSON null too.
        QVERIFY(served("/p/atlas").at("project").value("avatar_url", sdk::Json()).is_null());
    }
};

QTEST_MAIN(SettingsAppsEndToEnd)
#include "settings_apps_test.moc"
