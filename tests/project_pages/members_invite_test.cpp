// The members page's pieces: the invitation dialog in a real window against the scripted server
// (one link for a double press of the button or Enter, the link box and its copy button, a very
// long link, the error line with and without the service's message, Close, pictures), the page's
// chrome at two scales, and the notice of a failed removal (one toast and a new load, only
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
#include "i18n.h"
#include "kit/dialog_slot.h"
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
#include "support/toasts.h"

using namespace std::chrono_literals;
using nlohmann::json;
using project_pages::InvitePeople;
using project_pages::MembersPage;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// Builds the body of a successful invitation answer. The id and the token are fixed and only the
// url varies, so a test tells one link from the next by its url alone.
QByteArray invite_answer(const std::string& url) {
    return QByteArray::fromStdString(json{{"invite", {{"id", "i1"}, {"token", "tok"}, {"url", url}}}}.dump());
}

// A team of the members with these membership ids.
QByteArray team_answer(const std::vector<std::string>& memberships) {
    json members = json::array();
    for (const auto& id : memberships)
        members.push_back({{"id", "u-" + id}, {"email", id + "@example.com"}, {"role", "member"}, {"membership_id", id}});
    // json::array keeps the roles a list of one object, because nlohmann turns a brace list of
    // string-and-value pairs into an object. The answer lets the user manage members, which the
    // removal tests need.
    return QByteArray::fromStdString(
        json{{"members", members}, {"roles", json::array({{{"id", 1}, {"name", "Member"}}})}, {"can_manage", true}, {"can_manage_roles", false}}
            .dump());
}

// Gives the ids as JSON text, so a text id keeps its quotes and expected values must carry them
// too: m2 reads as "m2" with the quotes, while a number 17 would read as bare 17. A page without a
// team gives an empty list, and each member must have the membership_id key.
std::vector<std::string> memberships(const MembersPage& page) {
    std::vector<std::string> ids;
    if (!page.team()) return ids;
    for (const auto& member : page.team()->members) ids.push_back(member.at("membership_id").dump());
    return ids;
}

using test_support::toast_texts;

using test_support::clear_toasts;

}  // namespace

// The fixture behind every test here. init gives each test function, and each data row, a new
// server and a client bound to it. Tests queue replies in the order in which they expect the
// requests, drive the dialog or the page, and then compare what is on screen with what the server
// counted. cleanup takes the window down before the engine. Tests that hand a local page to a
// window drop that window themselves at the end.
class MembersInviteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Points at the server of the current test, so it is made anew whenever the server is.
    std::shared_ptr<sdk::ApiClient> api;
    // Declared before the window. Members are destroyed in reverse order, so even without cleanup
    // the window goes first and the engine that its QML objects run in goes after it.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;

    // Needs a window, since the search starts at its content item. The result is null when nothing
    // has that name, so callers check it or wait for the item with shown first.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // A missing item counts as not shown, and isVisible also takes hidden parents into account. A
    // negative check therefore passes both for an item that was never created and for one that is
    // hidden.
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // Waits for a frame first, so the position comes from a finished layout. The press lands on
    // the item's centre: an item of 120 by 32 is hit at (60, 16) from its corner, mapped to the
    // scene. A failed check returns from this helper only and marks the test as failed.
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
        // Each dialog gets its own engine, which is prepared before the component below reads its
        // Vuro imports.
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        QQmlComponent component(engine.get());
        // The dialog opens itself once it is complete. The view inside only asks to be closed,
        // through close_requested, and the dialog does the closing, so the invite-close button
        // works only with that handler connected.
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
        // The invite property is required, so it has to be passed at creation; setting it on the
        // finished object would be too late. The created root belongs to the caller, and the
        // window pointer takes it over below.
        QObject* root = component.createWithInitialProperties({{QStringLiteral("invite"), QVariant::fromValue(invite)}});
        QVERIFY2(root, qPrintable(component.errorString()));
        // The cast gives null if the root is not a window, and the next check catches that.
        window.reset(qobject_cast<QQuickWindow*>(root));
        QVERIFY(window);
        window->show();
        // Key presses go to the focused item of an active window, so the helper returns only once
        // the window is active and the dialog's main button is visible.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(shown("invite-make"));
    }

private Q_SLOTS:
    void initTestCase() {
        // The private configuration has to be in place before the appearance is set up. A failure
        // here makes Qt Test skip all the test functions.
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    void init() {
        // A new server starts with no requests and no leftover replies, which is why the tests can
        // compare exact counts and read request(0) as their own first request. The client comes
        // second because it needs the server's origin.
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        clear_toasts();
    }

    void cleanup() {
        // The window goes before the engine its items belong to. The scale is reset because the
        // theme is one shared instance and page_chrome may leave it at 1.5. The last call runs
        // pending deleteLater deletions now, so they do not happen in the middle of the next test.
        window.reset();
        engine.reset();
        kit::Theme::instance().set_scale(1.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void dialog_makes_one_link_and_copies_it() {
        InvitePeople invite(api, "atlas");
        open_dialog(&invite);
        QVERIFY(!shown("invite-link-box"));  // no link yet
        QVERIFY(!shown("invite-error"));

        // The delay of 300 ms keeps the request open long enough for the second press to meet a
        // busy dialog.
        server->enqueue(Reply::json(201, invite_answer("https://vuro.test/invite/tok")).after(300ms));
        click("invite-email");
        type(QStringLiteral("  ada@example.com "));
        // The model keeps the text as typed, spaces included. Only the request carries the trimmed
        // address, as the body check below shows.
        QCOMPARE(invite.email(), QStringLiteral("  ada@example.com "));
        click("invite-make");
        // Checked without waiting: busy has to be set by the press itself, or a quick second press
        // could slip through.
        QVERIFY(invite.busy());
        QVERIFY(shown("invite-make-busy"));
        click("invite-make");  // meets the busy button
        QTRY_VERIFY(!invite.busy());
        // A second request would need a moment to reach the server. Without this pause a count of
        // 1 could just mean that the test looked too early.
        QTest::qWait(100);
        QCOMPARE(count("POST", "/api/v1/p/atlas/invites"), 1);
        QCOMPARE(server->request(0).body, QByteArray(R"({"email":"ada@example.com"})"));

        QTRY_VERIFY(shown("invite-link-box"));
        QCOMPARE(find("invite-link")->property("text").toString(), QStringLiteral("https://vuro.test/invite/tok"));
        click("invite-copy");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://vuro.test/invite/tok"));
        QCOMPARE(toast_texts(), QStringList{"Copied"});

        click("invite-close");
        // Polled, since closing may take a few frames. It passes once the name is gone from the
        // item tree or the dialog reports that it is not visible.
        QTRY_VERIFY(!find("invite-dialog") || !window->findChild<QObject*>("invite-dialog")->property("visible").toBool());
    }

    void long_link_stays_on_one_line_and_failure_shows_the_error() {
        InvitePeople invite(api, "atlas");
        open_dialog(&invite);
        // The prefix has 25 characters, so the link is 425 long, far more than a dialog 480 wide
        // can show on one line.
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
        // Scene coordinates make items with different parents comparable. One line rules out
        // wrapping, the link's right edge at or before the button's left edge rules out overlap,
        // and the box must hold both, so the long text may not push the button out.
        const QRectF link_rect = link->mapRectToScene(QRectF(0, 0, link->width(), link->height()));
        const QRectF copy_rect = copy->mapRectToScene(QRectF(0, 0, copy->width(), copy->height()));
        const QRectF box_rect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
        QVERIFY(link_rect.right() <= copy_rect.left());
        QVERIFY(box_rect.contains(link_rect) && box_rect.contains(copy_rect));
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("invite-dialog-link")));

        // The answer has a general message and one for the email field. The dialog has to show the
        // field's message, not "Invalid data.".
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
        // The answer takes 200 ms, so when the error is found gone right after the press, the
        // press has cleared it and not the success that follows.
        click("invite-make");
        QVERIFY(!shown("invite-error"));
        // The new link replaces the earlier one, which stayed through the failure.
        QTRY_COMPARE(invite.link(), QStringLiteral("https://vuro.test/invite/new"));
    }

    // Enter in the address field makes the link as the button does; more presses, Enter or
    // Ctrl+Enter, while it works send nothing more.
    void enter_twice_sends_one_request() {
        InvitePeople invite(api, "atlas");
        open_dialog(&invite);
        server->enqueue(Reply::json(201, invite_answer("https://vuro.test/invite/one")).after(300ms));
        // The click gives the field the focus; the typed text and the Enter presses below go to
        // whatever item has it.
        click("invite-email");
        type(QStringLiteral("ada@example.com"));
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(invite.busy());
        QTest::keyClick(window.get(), Qt::Key_Return);
        // Key_Return is the main Enter key and Key_Enter the one on the keypad, so together with
        // the modifier the busy dialog meets three different presses.
        QTest::keyClick(window.get(), Qt::Key_Enter, Qt::ControlModifier);
        QTRY_COMPARE(invite.link(), QStringLiteral("https://vuro.test/invite/one"));
        QCOMPARE(count("POST", "/api/v1/p/atlas/invites"), 1);

        // Once the answer came, Ctrl+Enter makes the next link.
        server->enqueue(Reply::json(201, invite_answer("https://vuro.test/invite/two")));
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(invite.link(), QStringLiteral("https://vuro.test/invite/two"));
        QCOMPARE(count("POST", "/api/v1/p/atlas/invites"), 2);
        // request(1) is the second request. The address is still in the field after the first
        // link, so the next link is made for the same person without typing again.
        QCOMPARE(server->request(1).body, QByteArray(R"({"email":"ada@example.com"})"));
    }

    // A refusal whose message is empty, and a connection closed without an answer, show the
    // dialog's own line.
    void failure_without_a_message_data() {
        QTest::addColumn<int>("status");  // 0: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty message") << 422 << QByteArray(R"({"message":""})");
        QTest::newRow("no answer") << 0 << QByteArray();
    }
    void failure_without_a_message() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        test_support::StderrCapture capture;
        InvitePeople invite(api, "atlas");
        open_dialog(&invite);
        // Status 0 is the marker from the data rows, not an HTTP status: the server then drops the
        // connection. Both rows must end with the same line and with the dialog no longer busy.
        server->enqueue(status == 0 ? Reply::drop() : Reply::json(status, body));
        click("invite-make");
        QTRY_VERIFY(shown("invite-error"));
        QCOMPARE(find("invite-error")->property("text").toString(), QStringLiteral("Could not create the invitation"));
        QVERIFY(!invite.busy());
    }

    // The members page's chrome at two scales in a window 1000 wide: the column at most 880
    // (× scale) and 2 rem from the sides, the title row 1.5 rem below the top, the body 1.25 rem
    // under it, the title in the display face at 22 (× scale), bold.
    void page_chrome_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("100") << 1.0;
        QTest::newRow("150") << 1.5;
    }
    void page_chrome() {
        QFETCH(double, scale);
        // Set before the window is built, so the page is laid out at this scale from the start.
        // cleanup puts it back to 1.0.
        kit::Theme::instance().set_scale(scale);
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        // Queued before the page exists, because the test never calls load: the team request comes
        // from the page or its view. Waiting for member-m2 below makes sure that the answer has
        // been laid out before anything is measured.
        server->enqueue(Reply::json(200, team_answer({"m1", "m2"})));
        auto page = std::make_unique<project_pages::MembersShellPage>(api, "atlas", nullptr);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1000, 600, R"(
    id: window
    required property MembersShellPage members_page
    Kit.WindowRoot { anchors.fill: parent; MembersView { anchors.fill: parent; page: window.members_page } })",
                                           {{QStringLiteral("members_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(shown("member-m2"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        // Gives an item's rectangle in scene coordinates. A missing item gives an empty rectangle,
        // so the comparison fails with readable numbers instead of reading a null pointer.
        const auto rect = [&](const char* name) {
            auto* item = find(QString::fromLatin1(name));
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        const QRectF scroll = rect("page-body-scroll");
        const QRectF column = rect("page-column");
        const QRectF title_row = rect("page-title-row");
        const QRectF body = rect("page-body");
        // The same at both scales: the margins expected below stay at 32, 24 and 20 pixels, while
        // the column's limit and the title's size follow the scale.
        const double rem = 16;
        QCOMPARE(scroll.width(), 1000.0);
        // At scale 1.0 the limit of 880 is below the 936 left between the margins, so the column
        // is 880 wide and centred at 60. At 1.5 the limit would be 1320, so the column takes 936
        // and starts at the margin of 32.
        QCOMPARE(column.width(), std::min(880 * scale, 1000 - 4 * rem));
        QCOMPARE(column.left(), std::max(2 * rem, (1000 - column.width()) / 2));
        QCOMPARE(title_row.width(), column.width());
        QCOMPARE(title_row.top() - scroll.top(), 1.5 * rem);
        QCOMPARE(body.top() - title_row.bottom(), 1.25 * rem);
        const QFont title = find("page-title")->property("font").value<QFont>();
        QCOMPARE(title.family(), QStringLiteral("Unbounded"));
        // 22 pixels at scale 1.0 and 33 at 1.5.
        QCOMPARE(title.pixelSize(), int(22 * scale));
        QCOMPARE(title.weight(), QFont::Bold);
        // The page is a local and would be destroyed before cleanup drops the window. Resetting
        // here makes the view go first, while the page it is bound to still exists.
        window.reset();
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
        // The last value is the number of members left. Two members less the one named m1 leave
        // one.
        QTest::newRow("text id") << team_answer({"m1", "m2"}) << "m1" << true << 1;
        // All matching entries go, not just the first: of m1, m2 and m1 only m2 is left.
        QTest::newRow("every entry of the id") << team_answer({"m1", "m2", "m1"}) << "m1" << true << 1;
        QTest::newRow("unknown id") << team_answer({"m1"}) << "m9" << false << 1;
        QTest::newRow("case differs") << team_answer({"M1"}) << "m1" << false << 1;
        // The number 17 does not match the text "17", and an entry without a membership id never
        // matches. Both stay, and the call reports that nothing was removed.
        QTest::newRow("numeric id stays") << QByteArray(R"({"members":[{"id":"u","membership_id":17},{"id":"v"}],"roles":[],"can_manage":true,"can_manage_roles":true})")
                                          << "17" << false << 2;
        QTest::newRow("no id stays") << QByteArray(R"({"members":[{"id":"u"},{"id":"v","membership_id":"m1"}],"roles":[],"can_manage":true,"can_manage_roles":true})")
                                     << "m1" << true << 1;
    }

    void team_entries_leave_by_membership_id() {
        QFETCH(QByteArray, team);
        QFETCH(QString, id);
        QFETCH(bool, removed);
        QFETCH(int, left);
        auto decoded = sdk::decode<sdk::ProjectTeamListResult>(sdk::Json::parse(team.toStdString()));
        QVERIFY(decoded);
        // A copy, because remove_from_team edits the list it is given. Its return value tells
        // whether any entry was removed.
        auto list = decoded.value();
        QCOMPARE(project_pages::remove_from_team(list, id.toStdString()), removed);
        QCOMPARE(int(list.members.size()), left);
    }

    // The rows the members page lists. The signed-in user is "u-me"; the user manages members
    // unless the row says otherwise. Row: "name|second line|role label|self|remove button".
    void member_rows_data() {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<bool>("can_manage");
        QTest::addColumn<QString>("row");
        // Leaves the object open so that a row can add its own fields. The extra text therefore
        // starts with a comma, and the closing brace is added here.
        const auto person = [](const char* extra) {
            return QByteArray(R"({"id":"u-1","email":"a@x","display_name":"Ada","is_agent":false)") + extra + "}";
        };
        // A star after the label in the expected text marks a role that has no translation key and
        // is shown as the service sent it. "admin" has a key and gives Admin; "Admin" in the next
        // row has none and gives Admin*, so the match depends on case.
        QTest::newRow("built-in role") << person(R"(,"role":"admin","membership_id":"m1")") << true << "Ada|a@x|Admin|-|remove";
        QTest::newRow("capitalised role as sent") << person(R"(,"role":"Admin","membership_id":"m1")") << true << "Ada|a@x|Admin*|-|remove";
        QTest::newRow("custom role") << person(R"(,"role":"QA «lead»","membership_id":"m1")") << true << "Ada|a@x|QA «lead»*|-|remove";
        QTest::newRow("no role: empty chip") << person(R"(,"membership_id":"m1")") << true << "Ada|a@x|*|-|remove";
        QTest::newRow("role not text") << person(R"(,"role":3,"membership_id":"m1")") << true << "Ada|a@x|*|-|remove";
        // An owner gets no remove button even when the user manages members.
        QTest::newRow("owner keeps the member") << person(R"(,"role":"owner","membership_id":"m1")") << true << "Ada|a@x|Owner|-|-";
        // Without a display name the row falls back to the username. The user's own row is marked
        // and cannot be removed.
        QTest::newRow("self") << QByteArray(R"({"id":"u-me","email":"me@x","username":"me","is_agent":false,"role":"member","membership_id":"m2"})")
                              << true << "me|me@x|Member|you|-";
        QTest::newRow("agent") << QByteArray(R"({"id":"u-2","email":"bot@x","display_name":"Robo","is_agent":true,"role":"member","membership_id":"m3"})")
                               << true << "Robo|Agent|Member|-|remove";
        // Without a user id there is no person, so the name and the second line stay empty
        // although an email was sent. The membership id is enough for the remove button.
        QTest::newRow("not a person") << QByteArray(R"({"email":"a@x","role":"member","membership_id":"m4"})") << true << "||Member|-|remove";
        // A numeric membership id gives no button. This agrees with remove_from_team, which leaves
        // such entries alone.
        QTest::newRow("numeric membership") << person(R"(,"role":"member","membership_id":17)") << true << "Ada|a@x|Member|-|-";
        QTest::newRow("no membership") << person(R"(,"role":"member")") << true << "Ada|a@x|Member|-|-";
        QTest::newRow("user may not manage") << person(R"(,"role":"member","membership_id":"m1")") << false << "Ada|a@x|Member|-|-";
    }

    void member_rows() {
        QFETCH(QByteArray, member);
        QFETCH(bool, can_manage);
        QFETCH(QString, row);
        // Wraps the one member in a complete team answer, so the row goes through the same
        // decoding as an answer from the service.
        const std::string team = R"({"members":[)" + member.toStdString() + R"(],"roles":[],"can_manage":)" +
                                 (can_manage ? "true" : "false") + R"(,"can_manage_roles":true})";
        auto decoded = sdk::decode<sdk::ProjectTeamListResult>(sdk::Json::parse(team));
        QVERIFY(decoded);
        const auto rows = project_pages::member_rows(decoded.value(), std::string("u-me"));
        QCOMPARE(int(rows.size()), 1);
        const auto& r = rows[0];
        // What the row shows: the view takes "Agent" and the role texts from these keys.
        const std::string second = !r.has_person ? "" : r.is_agent ? "Agent" : r.email;
        // An empty role_key means that the role is not a built-in one, and its text is taken as
        // sent.
        const std::string label = r.role_key.empty() ? r.role + "*" : i18n::translate(r.role_key);
        const std::string shown = r.name + "|" + second + "|" + label + "|" + (r.is_self ? "you" : "-") + "|" +
                                  (r.can_remove ? "remove" : "-");
        QCOMPARE(QString::fromStdString(shown), row);
    }

    // A member without a person and no signed-in user count as the same one: no remove button.
    // Repeated or missing membership ids still get rows of their own.
    void member_rows_keys_and_missing_user() {
        auto decoded = sdk::decode<sdk::ProjectTeamListResult>(sdk::Json::parse(
            R"({"members":[{"role":"member","membership_id":"m1"},{"id":"u","email":"e","is_agent":false,"membership_id":"m1"},{"id":"v","email":"f","is_agent":false}],"roles":[],"can_manage":true,"can_manage_roles":true})"));
        QVERIFY(decoded);
        // There is no signed-in user here and the first member has no id, so the two missing
        // values compare equal. That alone removes its button, since it has a text membership id
        // and the team may be managed.
        const auto rows = project_pages::member_rows(decoded.value(), std::nullopt);
        QCOMPARE(int(rows.size()), 3);
        QVERIFY(rows[0].is_self);
        QVERIFY(!rows[0].can_remove);
        QVERIFY(rows[1].can_remove);
        // The first two rows share the membership id m1 and the third has none, so a key made of
        // that id alone would not keep them apart.
        QVERIFY(rows[0].key != rows[1].key && rows[1].key != rows[2].key && rows[0].key != rows[2].key);
    }

    // The removal and its notice. The service's answers come in order: the first load, the
    // removal, then the load that the notice starts.
    void failed_removal_notice_data() {
        // In the first place 0 stands for an answer that breaks off. A second value is given only
        // for rows that expect the page to load again.
        QTest::addColumn<QList<int>>("statuses");     // removal, then the reload (if any)
        QTest::addColumn<QString>("ending");          // "shown", "hidden" or "closed" before the answer
        QTest::addColumn<int>("toasts");
        QTest::addColumn<int>("team_loads");
        QTest::addColumn<QString>("after");           // the membership ids at the end
        QTest::newRow("removed") << QList<int>{204} << "shown" << 0 << 1 << "\"m2\"";
        QTest::newRow("refused") << QList<int>{403, 200} << "shown" << 1 << 2 << "\"m1\",\"m2\"";
        QTest::newRow("server failed") << QList<int>{500, 200} << "shown" << 1 << 2 << "\"m1\",\"m2\"";
        QTest::newRow("no answer") << QList<int>{0, 200} << "shown" << 1 << 2 << "\"m1\",\"m2\"";
        // The removed row is taken out before the answer comes. If the reload fails as well,
        // nothing brings it back and the list stays at m2.
        QTest::newRow("reload fails too") << QList<int>{500, 500} << "shown" << 1 << 2 << "\"m2\"";
        // With the window hidden there is neither a toast nor a reload, so the list keeps the
        // state after the removal: one load and m2 alone.
        QTest::newRow("window hidden") << QList<int>{500} << "hidden" << 0 << 1 << "\"m2\"";
        QTest::newRow("page closed") << QList<int>{500} << "closed" << 0 << 1 << "";
    }

    void failed_removal_notice() {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, ending);
        QFETCH(int, toasts);
        QFETCH(int, team_loads);
        QFETCH(QString, after);

        // A plain window is enough, as the notice depends on a shown window and not on any QML in
        // it. It is declared before the page, so it outlives it.
        QQuickWindow page_window;
        page_window.resize(200, 120);
        page_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page_window));
        auto page = std::make_unique<MembersPage>(api, "atlas");
        page->set_window(&page_window);

        server->enqueue(Reply::json(200, team_answer({"m1", "m2"})));
        page->load();
        QTRY_VERIFY(page->load_state().ready());

        const int removal = statuses[0];
        // No answer: the connection ends in the middle of one (a dropped connection would be
        // sent again by Qt itself).
        server->enqueue(removal == 0 ? Reply::truncated(200, "{\"a\":") : removal == 204 ? Reply::empty(204).after(200ms)
                                                                                 : Reply::json(removal, R"({"message":"No."})").after(200ms));
        // The third reply in the queue. Rows without a reload queue none, and a load made there
        // would still show up in the count of team requests.
        if (statuses.size() > 1)
            server->enqueue(statuses[1] == 200 ? Reply::json(200, team_answer({"m1", "m2"})) : Reply::json(statuses[1], "{}"));

        // Started after the first load, so the text holds only what the removal and its
        // consequences print.
        test_support::StderrCapture errors;
        page->remove_member(QStringLiteral("m1"));
        // Checked before any waiting, so the row must leave the list within the call and not when
        // the service answers.
        QCOMPARE(memberships(*page), std::vector<std::string>{"\"m2\""});  // out at once
        // The removal's answer is held back for 200 ms in these rows, so the window is hidden or
        // the page destroyed while the request is still open.
        if (ending == "hidden") page_window.hide();
        if (ending == "closed") page.reset();

        QVERIFY(server->wait_for_requests(2));  // the first load and the removal
        // Longer than the 200 ms delay plus a reload, and also the time in which an unwanted toast
        // or load would have to appear.
        QTest::qWait(600);                      // the answers and whatever follows them
        const std::string lines = errors.text();
        QCOMPARE(int(toast_texts().size()), toasts);
        if (toasts) QCOMPARE(toast_texts().first(), QStringLiteral("Could not remove the member"));
        QCOMPARE(count("GET", "/api/v1/p/atlas/team"), team_loads);
        QCOMPARE(count("DELETE", "/api/v1/p/atlas/members/m1"), 1);
        // The line on stderr is expected for every failed removal, also with the window hidden or
        // the page gone. Only the toast and the reload depend on the page and its window.
        if (removal != 204) QVERIFY2(lines.find("remove a project member: ") != std::string::npos, lines.c_str());
        else QVERIFY2(lines.find("remove a project member") == std::string::npos, lines.c_str());
        // Null in the row that closed the page, where there is no list left to compare.
        if (page) {
            std::string joined;
            for (const auto& id : memberships(*page)) joined += (joined.empty() ? "" : ",") + id;
            QCOMPARE(QString::fromStdString(joined), after);
            QVERIFY(page->load_state().ready());  // a failed reload keeps the list it had
        }
    }

    // The members page in a window against the scripted server: skeletons while loading, the
    // rows with their chips and remove buttons, the confirmation, a refused removal that brings
    // the row back with a toast, and the page of a user who may not manage members.
    void members_page_in_a_window() {
        // The members cover the cases one by one: the user who is also the owner, a role sent as
        // "Admin", an agent, and a person with only a username and a custom role.
        const QByteArray team = R"({"members":[
            {"id":"u-me","email":"me@example.com","display_name":"Me Myself","is_agent":false,"role":"owner","membership_id":"m0"},
            {"id":"u-1","email":"ada@example.com","display_name":"Ada Lovelace","is_agent":false,"role":"Admin","membership_id":"m1"},
            {"id":"u-2","email":"robo@example.com","display_name":"Robo","is_agent":true,"role":"member","membership_id":"m2"},
            {"id":"u-3","email":"qa@example.com","username":"quinn","is_agent":false,"role":"QA lead","membership_id":"m3"}],
            "roles":[],"can_manage":true,"can_manage_roles":true})";
        // The delay of 400 ms leaves time for the window to become active and for the skeletons to
        // be seen before the rows replace them.
        server->enqueue(Reply::json(200, team).after(400ms));
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        auto page = std::make_unique<project_pages::MembersShellPage>(api, "atlas", nullptr);
        page->set_user_id(std::string("u-me"));
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 900, 600, R"(
    id: window
    required property MembersShellPage members_page
    Kit.WindowRoot { anchors.fill: parent; MembersView { anchors.fill: parent; page: window.members_page } })",
                                           {{QStringLiteral("members_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        // Comes after the window is built, because the window needs the page as a required
        // property first. The notice of the refused removal below relies on it.
        page->set_window(window.get());
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(shown("members-skeleton-3"));
        QVERIFY(!shown("members-invite"));  // not before the team says so
        QTRY_VERIFY(shown("member-m3"));
        QVERIFY(!shown("members-loading"));
        QVERIFY(shown("members-invite"));
        QCOMPARE(find("page-title")->property("text").toString(), QStringLiteral("Members"));
        QCOMPARE(find("member-role-text-m0")->property("text").toString(), QStringLiteral("Owner"));
        QCOMPARE(find("member-role-text-m1")->property("text").toString(), QStringLiteral("Admin"));
        QCOMPARE(find("member-role-text-m3")->property("text").toString(), QStringLiteral("QA lead"));
        QCOMPARE(find("member-second-m2")->property("text").toString(), QStringLiteral("Agent"));
        QCOMPARE(find("member-name-m3")->property("text").toString(), QStringLiteral("quinn"));
        QVERIFY(shown("member-you-m0") && !shown("member-you-m1"));
        QVERIFY(!shown("remove-m0"));  // the owner and the user
        QVERIFY(shown("remove-m1") && shown("remove-m2") && shown("remove-m3"));
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("members-page")));

        // Cancelled: nothing is sent.
        click("remove-m1");
        QTRY_VERIFY(shown("confirm-ok"));
        QCOMPARE(find("dialog-title")->property("text").toString(), QStringLiteral("Remove Ada Lovelace from the project?"));
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("members-remove-confirmation")));
        click("confirm-cancel");
        // The slot is asked for this window's dialog. The test goes on only when the slot is free,
        // because the next click opens another dialog in the same window.
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        QCOMPARE(count("DELETE", "/api/v1/p/atlas/members/m1"), 0);

        // Confirmed but refused: gone at once, then the toast and the row back.
        server->enqueue(Reply::json(403, R"({"message":"No."})").after(300ms));
        // Second in the queue, behind the refusal: this is the answer to the load that the notice
        // starts, and it brings the removed row back.
        server->enqueue(Reply::json(200, team));
        click("remove-m1");
        QTRY_VERIFY(shown("confirm-ok"));
        click("confirm-ok");
        // Has to be seen within the 300 ms before the refusal arrives, which shows that the row
        // leaves on confirmation and not on the answer.
        QTRY_VERIFY(!shown("member-m1"));
        QTRY_COMPARE(toast_texts(), QStringList{"Could not remove the member"});
        QTRY_VERIFY(shown("member-m1"));
        QCOMPARE(count("DELETE", "/api/v1/p/atlas/members/m1"), 1);

        // The invitation dialog from the header, one per window.
        click("members-invite");
        QTRY_VERIFY(shown("invite-make"));
        // The address field takes the focus when the dialog opens, so a user can type without
        // clicking first.
        QTRY_VERIFY(find("invite-email")->hasActiveFocus());
        QVERIFY(test_support::shoot_themes(window.get(), QStringLiteral("members-invite-dialog")));
        click("invite-close");
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        window.reset();
    }

    void members_page_without_management_or_team() {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        // Meets the first load, which the test does not start itself. With no team loaded, the
        // page shows the failure line and no invite button.
        server->enqueue(Reply::json(500, "{}"));
        auto page = std::make_unique<project_pages::MembersShellPage>(api, "atlas", nullptr);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 700, 400, R"(
    id: window
    required property MembersShellPage members_page
    Kit.WindowRoot { anchors.fill: parent; MembersView { anchors.fill: parent; page: window.members_page } })",
                                           {{QStringLiteral("members_page"), QVariant::fromValue(page.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(shown("members-failed"));
        QCOMPARE(find("members-failed")->property("text").toString(), QStringLiteral("Could not load the data"));
        QVERIFY(!shown("members-invite"));
        // An empty team: the header and nothing under it.
        server->enqueue(Reply::json(200, R"({"members":[],"roles":[],"can_manage":false,"can_manage_roles":false})").after(300ms));
        // Loads again through the MembersPage inside the shell page. The delay of 300 ms keeps the
        // answer away while the loading state is checked.
        page->members()->load();
        // The retry shows the skeletons, not the old failure, until its answer.
        QVERIFY(page->members()->load_state().loading());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(shown("members-loading") && !shown("members-failed"));
        QTRY_VERIFY(page->members()->load_state().ready());
        // The list is shown although it has no rows, so an empty team is not taken for a failure.
        // The invite button stays away because this team may not be managed by the user.
        QTRY_VERIFY(shown("members-list"));
        QVERIFY(!shown("members-failed") && !shown("members-invite"));
        QCOMPARE(page->rows()->rowCount(), 0);
        window.reset();
    }
};

// The class is declared in a source file, so the moc output has to be included after it; without
// it the build lacks the meta-object through which Qt Test finds the test functions.
QTEST_MAIN(MembersInviteTest)
#include "members_invite_test.moc"
