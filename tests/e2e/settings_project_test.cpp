// A project's own settings in the real program against the local service, one signed-in program
// for the whole run:
// - the display switch of a project whose board is open: the board's cards show their
//   descriptions without the board loading the project again;
// - the project's notification boxes: a tick makes the project's own choice, the reset sends
//   null, unticking every box sends [], and the page opened again shows what was saved;
// - the project section: a rename (the settings sidebar shows the new name), the public link,
//   and the deletion after its confirmation, which lands on the dashboard without the project.
#include <QJsonArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "support/service/local_service.h"
#include "support/vuro_app.h"

using test_support::LocalService;
using test_support::VuroApp;
using test_support::wait_until;

namespace {

const QString api_path = QStringLiteral("/api/v1");

}  // namespace

class SettingsProjectEndToEnd : public QObject {
    Q_OBJECT

    LocalService service_;
    QTemporaryDir profile_;
    test_support::ProbedProgram probed_;
    std::unique_ptr<VuroApp> app_;

    const test_support::Probe& probe() const { return probed_.probe(); }
    QByteArray output() const { return app_ ? app_->output().toUtf8() : QByteArray(); }

    bool press(const QString& name) {
        const QJsonObject item = probe().wait_for(name);
        return !item.isEmpty() && test_support::click(item);
    }

    // The body of the first request from `since` on with this method and path, answered with
    // `status`; null when none came in time.
    sdk::Json body_of(const QString& method, const QString& path, int status, int since, int timeout_ms = 20000) const {
        sdk::Json found;
        wait_until(
            [&] {
                for (const auto& r : service_.requests(since)) {
                    if (r.value("method", "") == method.toStdString() && r.value("path", "") == path.toStdString() &&
                        r.value("status", 0) == status) {
                        found = r.contains("body") ? r["body"] : sdk::Json::object();
                        return true;
                    }
                }
                return false;
            },
            timeout_ms);
        return found;
    }
    int now() const { return int(service_.requests().size()); }

    sdk::Json state_project(const std::string& slug) const {
        const sdk::Json state = service_.control("GET", "/state").body;
        if (!state.contains("projects")) return nullptr;
        for (const auto& project : state["projects"])
            if (project.value("slug", "") == slug) return project;
        return nullptr;
    }
    sdk::Json preferences(const QString& slug) const {
        return service_.api("GET", "/p/" + slug + "/preferences", service_.seeded_token()).body;
    }

    // From anywhere: the dashboard, then the project's card, then its board; "" or what failed.
    QString open_board(const std::string& slug) {
        if (!press("home")) return "no home entry";
        if (probe().wait_for("dashboard").isEmpty()) return "no dashboard";
        const sdk::Json project = state_project(slug);
        if (project.is_null()) return "no such project";
        const QString card = "project-" + QString::fromStdString(project.value("id", ""));
        if (!press(card)) {
            test_support::save_screen("e2e-settings-project-no-card");
            return "no card " + card;
        }
        if (probe().wait_for("board-host-" + QString::fromStdString(slug)).isEmpty()) return "no board host";
        if (probe().wait_for("board-columns").isEmpty()) return "no board columns";
        return {};
    }

    // Wheels the settings page down until the item is wholly inside it.
    bool scroll_to(const QString& name) {
        const QJsonObject page = probe().wait_for("settings-scroll");
        if (page.isEmpty()) return false;
        const double bottom = page.value("y").toDouble() + page.value("height").toDouble();
        return wait_until(
            [&] {
                const QJsonObject item = probe().item(name);
                if (item.isEmpty()) return false;
                if (item.value("y").toDouble() + item.value("height").toDouble() <= bottom) return true;
                test_support::click_at(test_support::centre_of(page), 5);
                return false;
            },
            20000);
    }

    // The excerpts on the board's cards (not the measuring card kept out of sight).
    int excerpts_shown() const {
        int out = 0;
        for (const auto& item : probe().items("board-columns/card-excerpt"))
            out += item.toObject().value("visible").toBool() && !item.toObject().value("text").toString().isEmpty();
        return out;
    }

    QStringList toasts_shown() const {
        QStringList out;
        for (const auto& item : probe().items("toast-")) {
            const QString text = item.toObject().value("text").toString();
            if (!text.isEmpty()) out << text;
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        QVERIFY(profile_.isValid());
        QVERIFY2(probed_.install(profile_.path()), qPrintable(probed_.error()));
        test_support::clear_keyring_token();
        app_ = std::make_unique<VuroApp>(service_, profile_.path());
        QVERIFY2(app_->start(), qPrintable(app_->error()));
        QVERIFY2(app_->sign_in(api_path + "/dashboard"), qPrintable(app_->error()));
    }

    void cleanupTestCase() {
        if (app_) app_->stop();
        test_support::clear_keyring_token();
    }

    void the_display_switch_reaches_the_open_board() {
        // Cobalt's cards show no descriptions; its board is loaded before the settings open.
        {
            const QString failed = open_board("cobalt");
            QVERIFY2(failed.isEmpty(), (failed.toUtf8() + "\n" + output()).constData());
        }
        QVERIFY2(wait_until([&] { return !probe().items("board-columns/card-").isEmpty(); }, 20000), output());
        QCOMPARE(excerpts_shown(), 0);

        // A member: the rail's settings open on the project's notifications; the sidebar has
        // the display entry.
        QVERIFY(press("settings"));
        QVERIFY2(!probe().wait_for("project-events").isEmpty(), output());
        QVERIFY(press("settings-project_display"));
        QVERIFY2(!probe().wait_for("display-descriptions").isEmpty(), output());
        const int since = now();
        QVERIFY(press("display-descriptions"));
        const sdk::Json body = body_of("PATCH", api_path + "/p/cobalt/preferences", 200, since);
        QCOMPARE(QString::fromStdString(body.dump()), QStringLiteral(R"({"show_task_descriptions":true})"));
        QVERIFY(test_support::save_screen("e2e-settings-project-display"));

        // Back on the board: the cards show the first lines of their descriptions, from the
        // settings' event, not from the project loaded again.
        QVERIFY(press("board"));
        QVERIFY2(!probe().wait_for("board-host-cobalt").isEmpty(), output());
        QVERIFY2(wait_until([&] { return excerpts_shown() > 0; }, 20000), output());
        for (const auto& r : service_.requests(since))
            QVERIFY2(r.value("path", "") != (api_path + "/p/cobalt").toStdString(), "the board loaded its project again");
        // The picture is for a person to look at: a card drawn from an old layer shows no
        // excerpt although its items hold one, which no check here tells apart.
        QVERIFY(test_support::save_screen("e2e-settings-project-display-board"));
    }

    void notification_boxes_tick_reset_none_and_reopen() {
        const QString path = api_path + "/p/cobalt/preferences";
        QVERIFY(press("settings"));
        QVERIFY2(!probe().wait_for("project-event-assigned").isEmpty(), output());
        QCOMPARE(probe().text("project-events-status"), QStringLiteral("Following your general notification settings."));
        QVERIFY(probe().wait_for("project-events-reset", 500).isEmpty());

        // A tick: the whole list in effect plus the event, as the project's own choice.
        int since = now();
        QVERIFY(press("project-event-task_started"));
        QCOMPARE(QString::fromStdString(body_of("PATCH", path, 200, since).dump()),
                 QStringLiteral(R"({"notification_events":["assigned","mentioned","commented","task_completed","task_started"]})"));
        QVERIFY(wait_until([&] { return probe().text("project-events-status") == "Your own choice for this project."; }, 10000));
        QVERIFY(preferences("cobalt").value("customized", false));

        // The reset: null, and the general choice again.
        since = now();
        QVERIFY(press("project-events-reset"));
        QCOMPARE(QString::fromStdString(body_of("PATCH", path, 200, since).dump()), QStringLiteral(R"({"notification_events":null})"));
        QVERIFY(probe().wait_gone("project-events-reset"));
        QVERIFY(!preferences("cobalt").value("customized", true));

        // Every box unticked, one answer after the other: the last body is an empty list.
        sdk::Json last;
        for (const char* name : {"assigned", "mentioned", "commented", "task_completed"}) {
            since = now();
            QVERIFY(press(QStringLiteral("project-event-") + name));
            last = body_of("PATCH", path, 200, since);
            QVERIFY2(!last.is_null(), name);
        }
        QCOMPARE(QString::fromStdString(last.dump()), QStringLiteral(R"({"notification_events":[]})"));
        const sdk::Json stored = preferences("cobalt");
        QVERIFY(stored.value("customized", false));
        QCOMPARE(stored["events"].size(), size_t(0));
        QVERIFY(test_support::save_screen("e2e-settings-project-notifications"));

        // Opened again: loaded anew, the own (empty) choice; a tick starts from it.
        QVERIFY(press("settings-project_display"));
        QVERIFY2(!probe().wait_for("display-descriptions").isEmpty(), output());
        since = now();
        QVERIFY(press("settings-project_notifications"));
        QVERIFY(!body_of("GET", path, 200, since).is_null());
        QVERIFY2(!probe().wait_for("project-events-reset").isEmpty(), output());
        QCOMPARE(probe().text("project-events-status"), QStringLiteral("Your own choice for this project."));
        since = now();
        QVERIFY(press("project-event-agent_finished"));
        QCOMPARE(QString::fromStdString(body_of("PATCH", path, 200, since).dump()),
                 QStringLiteral(R"({"notification_events":["agent_finished"]})"));
    }

    void rename_and_public_link() {
        {
            const QString failed = open_board("atlas");
            QVERIFY2(failed.isEmpty(), (failed.toUtf8() + "\n" + output()).constData());
        }
        // The owner: the rail's settings open on the project section.
        QVERIFY(press("settings"));
        QVERIFY2(!probe().wait_for("save-project").isEmpty(), output());
        QCOMPARE(probe().item("settings-project").value("text").toString(), QStringLiteral("Atlas"));

        QVERIFY(press("project-name"));
        QVERIFY(wait_until([&] { return probe().item("project-name").value("focused").toBool(); }, 10000));
        test_support::press_keys({"ctrl+a"});
        test_support::type_text(QStringLiteral("Atlas Prime  "));
        QVERIFY2(wait_until([&] { return probe().text("project-name") == QStringLiteral("Atlas Prime  "); }, 10000),
                 qPrintable(probe().text("project-name")));
        int since = now();
        QVERIFY(press("save-project"));
        const sdk::Json body = body_of("PATCH", api_path + "/p/atlas", 200, since);
        QCOMPARE(QString::fromStdString(body.value("name", "")), QStringLiteral("Atlas Prime"));
        QCOMPARE(body.size(), size_t(3));  // name, description, agent_instructions
        QCOMPARE(state_project("atlas").value("name", ""), std::string("Atlas Prime"));
        QVERIFY2(wait_until([&] { return toasts_shown().contains("Saved"); }, 10000), qPrintable(toasts_shown().join(", ")));
        // The sidebar names the project as saved; the input keeps what was typed.
        QVERIFY(wait_until([&] { return probe().item("settings-project").value("text").toString() == "Atlas Prime"; }, 10000));
        QCOMPARE(probe().text("project-name"), QStringLiteral("Atlas Prime  "));

        since = now();
        QVERIFY(press("project-public"));
        QCOMPARE(QString::fromStdString(body_of("PATCH", api_path + "/p/atlas", 200, since).dump()),
                 QStringLiteral(R"({"public_link":true})"));
        const auto project = service_.api("GET", "/p/atlas", service_.seeded_token()).body["project"];
        QVERIFY(project.value("public_link", false));
        QVERIFY(test_support::save_screen("e2e-settings-project-section"));
    }

    void delete_after_confirmation_lands_on_the_dashboard() {
        const sdk::Json atlas = state_project("atlas");
        QVERIFY(atlas.is_object());
        const std::string id = atlas.value("id", "");
        QVERIFY(!id.empty());
        QVERIFY2(scroll_to("delete-project"), output());

        // Cancel sends nothing.
        int since = now();
        QVERIFY(press("delete-project"));
        QVERIFY2(!probe().wait_for("confirm-body").isEmpty(), output());
        QCOMPARE(probe().text("confirm-body"), QStringLiteral("“Atlas Prime” and everything in it will be deleted."));
        QVERIFY(test_support::save_screen("e2e-settings-project-delete-confirm"));
        QVERIFY(press("confirm-cancel"));
        QVERIFY(probe().wait_gone("confirm-dialog"));
        QTest::qWait(300);
        for (const auto& r : service_.requests(since)) QVERIFY(r.value("method", "") != "DELETE");

        // Confirm: the project goes, and the program shows the dashboard without it.
        QVERIFY(press("delete-project"));
        QVERIFY(press("confirm-ok"));
        QVERIFY2(service_.wait_for_request("DELETE", api_path + "/p/atlas", 204, since, 20000), output());
        QVERIFY2(!probe().wait_for("dashboard").isEmpty(), output());
        QVERIFY(probe().wait_for("confirm-dialog", 300).isEmpty());
        QVERIFY(state_project("atlas").is_null());
        QVERIFY2(probe().wait_gone("project-" + QString::fromStdString(id), 20000), output());
        // Other projects are still listed.
        const sdk::Json cobalt = state_project("cobalt");
        QVERIFY(cobalt.is_object());
        QVERIFY(!probe().wait_for("project-" + QString::fromStdString(cobalt.value("id", ""))).isEmpty());
        QVERIFY(test_support::save_screen("e2e-settings-project-deleted"));
    }
};

QTEST_MAIN(SettingsProjectEndToEnd)
#include "settings_project_test.moc"
