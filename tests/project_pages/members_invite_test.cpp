// The members page's pieces: the invitation dialog in a real window against the scripted server
// (one link for a double press, the link box and its copy button, a very long link, the error
// line, Close, pictures), and the notice of a failed removal (one toast and a new load, only
// while the page lives in a shown window).
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <nlohmann/json.hpp>

#include "appearance.h"
#include "kit/layers.h"
#include "kit/theme.h"
#include "project_pages/invite_people.h"
#include "project_pages/members_page.h"
#include "project_pages/members_shell_page.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/record_table.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"

using namespace std::chrono_literals;
using nlohmann::json;
using project_pages::InvitePeople;
using project_pages::MembersPage;
using test_support::HttpServer;
using test_support::Reply;

namespace {

QByteArray invite_answer(const std::string& url) {
    return QByteArray::fromStdString(json{{"invite", {{"id", "i1"}, {"token", "tok"}, {"url", url}}}}.dump());
}

// A team of the members with these membership ids.
QByteArray team_answer(const std::vector<std::string>& memberships) {
    json members = json::array();
    for (const auto& id : memberships)
        members.push_back({{"id", "u-" + id}, {"email", id + "@example.com"}, {"role", "member"}, {"membership_id", id}});
    return QByteArray::fromStdString(
        json{{"members", members}, {"roles", json::array({{{"id", 1}, {"name", "Member"}}})}, {"can_manage", true}, {"can_manage_roles", false}}
            .dump());
}

std::vector<std::string> memberships(const MembersPage& page) {
    std::vector<std::string> ids;
    if (!page.team()) return ids;
    for (const auto& member : page.team()->members) ids.push_back(member.at("membership_id").dump());
    return ids;
}

QStringList toast_texts() {
    QStringList texts;
    for (const auto& toast : kit::Toasts::instance().records()) texts << toast.text;
    return texts;
}

void clear_toasts() {
    const auto toasts = kit::Toasts::instance().records();
    for (const auto& toast : toasts) kit::Toasts::instance().dismiss(toast.id);
}

}  // namespace

class MembersInviteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<sdk::ApiClient> api;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }

    // Types text into the focused item as key presses.
    void type(const QString& text) { test_support::type_text(window.get(), text); }

    // The dialog as the members page opens it, in the kit's window root.
    void open_dialog(InvitePeople* invite) {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        QQmlComponent component(engine.get());
        component.setData(R"(
import QtQuick
import QtQuick.Window
import Vuro.Kit as Kit
import Vuro.ProjectPages
Window {
    id: window
    required property InvitePeople invite
    width: 720
    height: 560
    Kit.WindowRoot {
        anchors.fill: parent
        Kit.Dialog {
            id: dialog
            objectName: "invite-dialog"
            title: "Invite people"
            width: 480 * Kit.Theme.scale
            InvitePeopleView {
                width: dialog.availableWidth
                invite: window.invite
                email_placeholder: "name@example.com"
                onClose_requested: dialog.close()
            }
            Component.onCompleted: open()
        }
    }
})",
                          QUrl());
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        QObject* root = component.createWithInitialProperties({{QStringLiteral("invite"), QVariant::fromValue(invite)}});
        QVERIFY2(root, qPrintable(component.errorString()));
        window.reset(qobject_cast<QQuickWindow*>(root));
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(shown("invite-make"));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        clear_toasts();
    }

    void cleanup() {
        window.reset();
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void dialog_makes_one_link_and_copies_it() {
        InvitePeople invite(api, "atlas");
        open_dialog(&invite);
        QVERIFY(!shown("invite-link-box"));  // no link yet
        QVERIFY(!shown("invite-error"));

        server->enqueue(Reply::json(201, invite_answer("https://vuro.test/invite/tok")).after(300ms));
        click("invite-email");
        type(QStringLiteral("  ada@example.com "));
        QCOMPARE(invite.email(), QStringLiteral("  ada@example.com "));
        click("invite-make");
        QVERIFY(invite.busy());
        QVERIFY(shown("invite-make-busy"));
        click("invite-make");  // meets the busy button
        QTRY_VERIFY(!invite.busy());
        QTest::qWait(100);
        QCOMPARE(count("POST", "/api/v1/p/atlas/invites"), 1);
        QCOMPARE(server->request(0).body, QByteArray(R"({"email":"ada@example.com"})"));

        QTRY_VERIFY(shown("invite-link-box"));
        QCOMPARE(find("invite-link")->property("text").toString(), QStringLiteral("https://vuro.test/invite/tok"));
        click("invite-copy");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://vuro.test/invite/tok"));
        QCOMPARE(toast_texts(), QStringList{"Copied"});

        click("invite-close");
        QTRY_VERIFY(!find("invite-dialog") || !window->findChild<QObject*>("invite-dialog")->property("visible").toBool());
    }

    void long_link_stays_on_one_line_and_failure_shows_the_error() {
        InvitePeople invite(api, "atlas");
        open_dialog(&invite);
        const std::string long_url = "https://vuro.test/invite/" + std::string(400, 'x');
        server->enqueue(Reply::json(201, invite_answer(long_url)));
        click("invite-make");
        QTRY_VERIFY(shown("invite-link-box"));
        QCOMPARE(server->request(0).body, QByteArray("{}"));  // no address: anyone's link
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* link = find("invite-link");
        auto* copy = find("invite-copy");
        auto* box = find("invite-link-box");
        QCOMPARE(link->property("lineCount").toInt(), 1);
        const QRectF link_rect = link->mapRectToScene(QRectF(0, 0, link->width(), link->height()));
        const QRectF copy_rect = copy->mapRectToScene(QRectF(0, 0, copy->width(), copy->height()));
        const QRectF box_rect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY(link_rect.right() <= copy_rect.left());
        QVERIFY(box_rect.contains(link_rect) && box_rect.contains(copy_rect));
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("invite-dialog-link")));

        server->enqueue(Reply::json(422, R"({"message":"Invalid data.","errors":{"email":["The email must be a valid email address."]}})"));
        click("invite-email");
        type(QStringLiteral("nobody"));
        click("invite-make");
        QTRY_VERIFY(shown("invite-error"));
        QCOMPARE(find("invite-error")->property("text").toString(), QStringLiteral("The email must be a valid email address."));
        QVERIFY(shown("invite-link-box"));  // the link made before stays
        QVERIFY(!invite.busy());

        // The next press clears the error while it works.
        server->enqueue(Reply::json(201, invite_answer("https://vuro.test/invite/new")).after(200ms));
        click("invite-make");
        QVERIFY(!shown("invite-error"));
        QTRY_COMPARE(invite.link(), QStringLiteral("https://vuro.test/invite/new"));
    }

    void empty_dialog_pictures() {
        InvitePeople invite(api, "atlas");
        open_dialog(&invite);
        QTest::qWait(300);  // the dialog's entrance
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("invite-dialog-empty")));
    }

    void team_entries_leave_by_membership_id_data() {
        QTest::addColumn<QByteArray>("team");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<int>("left");
        QTest::newRow("text id") << team_answer({"m1", "m2"}) << "m1" << true << 1;
        QTest::newRow("every entry of the id") << team_answer({"m1", "m2", "m1"}) << "m1" << true << 1;
        QTest::newRow("unknown id") << team_answer({"m1"}) << "m9" << false << 1;
        QTest::newRow("case differs") << team_answer({"M1"}) << "m1" << false << 1;
        QTest::newRow("numeric id") << QByteArray(R"({"members":[{"id":"u","membership_id":17},{"id":"v"}],"roles":[],"can_manage":true,"can_manage_roles":true})")
                                    << "17" << true << 1;
    }

    void team_entries_leave_by_membership_id() {
        QFETCH(QByteArray, team);
        QFETCH(QString, id);
        QFETCH(bool, removed);
        QFETCH(int, left);
        auto decoded = sdk::decode<sdk::ProjectTeamListResult>(sdk::Json::parse(team.toStdString()));
        QVERIFY(decoded);
        auto list = decoded.value();
        QCOMPARE(project_pages::remove_from_team(list, id.toStdString()), removed);
        QCOMPARE(int(list.members.size()), left);
    }

    // The rows the members page lists: the name a person goes by, and only members that have a
    // membership id.
    void member_rows_data() {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("row");  // "id|name|email|role", empty: no row
        QTest::newRow("display name") << QByteArray(R"({"display_name":"Ada","username":"ada","email":"a@x","role":"owner","membership_id":"m1"})")
                                      << "m1|Ada|a@x|owner";
        QTest::newRow("blank display name: the username") << QByteArray(R"({"display_name":"  ","username":"ada","email":"a@x","membership_id":"m1"})")
                                                          << "m1|ada|a@x|";
        QTest::newRow("no names: the address") << QByteArray(R"({"email":"a@x","membership_id":"m1"})") << "m1|a@x|a@x|";
        QTest::newRow("numeric membership") << QByteArray(R"({"email":"a@x","membership_id":17})") << "17|a@x|a@x|";
        QTest::newRow("no membership") << QByteArray(R"({"email":"a@x"})") << "";
    }

    void member_rows() {
        QFETCH(QByteArray, member);
        QFETCH(QString, row);
        const std::string team = R"({"members":[)" + member.toStdString() + R"(],"roles":[],"can_manage":true,"can_manage_roles":true})";
        auto decoded = sdk::decode<sdk::ProjectTeamListResult>(sdk::Json::parse(team));
        QVERIFY(decoded);
        QStringList rows;
        for (const auto& r : project_pages::member_rows(decoded.value()))
            rows << QString::fromStdString(r.id + "|" + r.name + "|" + r.email + "|" + r.role);
        QCOMPARE(rows.join(","), row);
    }

    // The removal and its notice. The service's answers come in order: the first load, the
    // removal, then the load that the notice starts.
    void failed_removal_notice_data() {
        QTest::addColumn<QList<int>>("statuses");     // removal, then the reload (if any)
        QTest::addColumn<QString>("ending");          // "shown", "hidden" or "closed" before the answer
        QTest::addColumn<int>("toasts");
        QTest::addColumn<int>("team_loads");
        QTest::addColumn<QString>("after");           // the membership ids at the end
        QTest::newRow("removed") << QList<int>{204} << "shown" << 0 << 1 << "\"m2\"";
        QTest::newRow("refused") << QList<int>{403, 200} << "shown" << 1 << 2 << "\"m1\",\"m2\"";
        QTest::newRow("server failed") << QList<int>{500, 200} << "shown" << 1 << 2 << "\"m1\",\"m2\"";
        QTest::newRow("no answer") << QList<int>{0, 200} << "shown" << 1 << 2 << "\"m1\",\"m2\"";
        QTest::newRow("reload fails too") << QList<int>{500, 500} << "shown" << 1 << 2 << "\"m2\"";
        QTest::newRow("window hidden") << QList<int>{500} << "hidden" << 0 << 1 << "\"m2\"";
        QTest::newRow("page closed") << QList<int>{500} << "closed" << 0 << 1 << "";
    }

    void failed_removal_notice() {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, ending);
        QFETCH(int, toasts);
        QFETCH(int, team_loads);
        QFETCH(QString, after);

        QQuickWindow page_window;
        page_window.resize(200, 120);
        page_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page_window));
        auto page = std::make_unique<MembersPage>(api, "atlas");
        page->set_window(&page_window);

        server->enqueue(Reply::json(200, team_answer({"m1", "m2"})));
        page->load();
        QTRY_VERIFY(page->loaded());

        const int removal = statuses[0];
        // No answer: the connection ends in the middle of one (a dropped connection would be
        // sent again by Qt itself).
        server->enqueue(removal == 0 ? Reply::truncated(200, "{\"a\":") : removal == 204 ? Reply::empty(204).after(200ms)
                                                                                 : Reply::json(removal, R"({"message":"No."})").after(200ms));
        if (statuses.size() > 1)
            server->enqueue(statuses[1] == 200 ? Reply::json(200, team_answer({"m1", "m2"})) : Reply::json(statuses[1], "{}"));

        test_support::StderrCapture errors;
        page->remove_member(QStringLiteral("m1"));
        QCOMPARE(memberships(*page), std::vector<std::string>{"\"m2\""});  // out at once
        if (ending == "hidden") page_window.hide();
        if (ending == "closed") page.reset();

        QVERIFY(server->wait_for_requests(2));  // the first load and the removal
        QTest::qWait(600);                      // the answers and whatever follows them
        const std::string lines = errors.text();
        QCOMPARE(int(toast_texts().size()), toasts);
        if (toasts) QCOMPARE(toast_texts().first(), QStringLiteral("Could not remove the member"));
        QCOMPARE(count("GET", "/api/v1/p/atlas/team"), team_loads);
        QCOMPARE(count("DELETE", "/api/v1/p/atlas/members/m1"), 1);
        if (removal != 204) QVERIFY2(lines.find("remove a project member: ") != std::string::npos, lines.c_str());
        else QVERIFY2(lines.find("remove a project member") == std::string::npos, lines.c_str());
        if (page) {
            std::string joined;
            for (const auto& id : memberships(*page)) joined += (joined.empty() ? "" : ",") + id;
            QCOMPARE(QString::fromStdString(joined), after);
            QVERIFY(!page->failed());  // a failed reload keeps the list it had
        }
    }
};

QTEST_MAIN(MembersInviteTest)
#include "members_invite_test.moc"
