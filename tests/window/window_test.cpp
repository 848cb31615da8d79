// The kit's theme and the appearance rules without a window, then the main window's pages in a
// real window: found by objectName and driven with the mouse and the keyboard against the local
// server.

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <atomic>

#include "appearance.h"
#include "avatar.h"
#include "images.h"
#include "kit/globals.h"
#include "token_store.h"
#include "kit/layers.h"
#include "kit/theme.h"
#include "prefs.h"
#include "realtime/hub.h"
#include "qml_plugins.h"
#include "root.h"
#include "shell/shell.h"
#include "shell/signed_in.h"
#include "sdk/api_client.h"
#include "session.h"
#include "tests/support/http_server.h"
#include "updating.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

// The data table of colour_texts keeps its values by meta type, so the optional colour is declared
// as one. The macro specialises a template and has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<QColor>)

using namespace std::chrono_literals;
using session::Session;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// A complete JSON object with no wrapper: the handlers splice it in after "user": and add the
// closing brace themselves, so it has to stay a bare object.
constexpr const char* user_json =
    R"({"id":"u1","email":"ada@example.com","display_name":"Ada Lovelace","username":"ada","is_agent":false})";
// The sign-in test looks for this user_code at the end of the status line, so the two have to
// change together.
constexpr const char* device_code =
    R"({"device_code":"dev-1","user_code":"WDJB-MJHT","verification_uri":"https://vuro.test/device",)"
    R"("verification_uri_complete":"https://vuro.test/device?code=WDJB-MJHT","expires_in":600,"interval":1})";

}  // namespace

// QTest runs every slot on this one object. init() gives each run a new server and an empty token,
// open_window() builds the session, the status, the root and the engine on top of them, and
// cleanup() takes them down again. Tests that need no window skip open_window() and leave those
// members null.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    // Stands in for the keyring: the lambdas of services() read, write and clear it. A test that
    // sets it before session->restore() starts with a kept token; one that leaves it empty ends up
    // signed out.
    std::optional<std::string> stored_token;
    // app_root gets this as a bare pointer, so the session has to outlive it and the pages the
    // engine builds over it.
    std::unique_ptr<Session> session;
    std::unique_ptr<updating::ServerStatus> status;
    std::unique_ptr<root::AppRoot> app_root;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Belongs to the engine, which deletes it with its other root objects; cleanup() clears the
    // pointer right after the engine goes.
    QQuickWindow* window = nullptr;

    // Replaces what the session would reach outside the test: the token lives in stored_token,
    // waits end at once, no browser opens and reports are dropped. The token lambdas capture this,
    // so they are valid only as long as the fixture. A test may change single entries before it
    // passes the result to open_window().
    Session::Services services() {
        Session::Services s;
        s.read_token = [this] { return stored_token; };
        s.keep_token = [this](std::string token) { stored_token = token; };
        s.forget_token = [this] { stored_token.reset(); };
        // A coroutine that returns without suspending, so a wait costs no time. The clock below is
        // still the real one and does not move forward by the time that was asked for.
        s.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        s.poll_timing.now = [] { return std::chrono::steady_clock::now(); };
        s.poll_timing.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        s.open_url = [](const QUrl&) { return std::optional<std::string>(); };
        s.report = [](std::string_view, const sdk::Error&) {};
        s.report_text = [](std::string_view, std::string_view) {};
        s.make_client = [](const std::string& base_url) {
            sdk::ApiClient::Timing timing;
            // Keeps the client's first retry short enough for a test that gets error answers.
            timing.first_retry_wait = 1ms;
            return sdk::ApiClient::create(base_url, timing);
        };
        return s;
    }

    // Worked out on each call because every run has its own server and so its own origin. The
    // handlers compare whole paths, so they spell out the /api/v1 prefix too.
    std::string base() const { return server->origin_std() + "/api/v1"; }

    // The window on a fresh session (Restoring until the test restores it).
    void open_window(std::optional<deep_link::DeepLink> startup_link = {}, std::optional<Session::Services> given = {}) {
        auto s = given ? std::move(*given) : services();
        // The client has to be made before the next line moves s, and make_client with it, into
        // the session.
        auto client = s.make_client(base());
        session = std::make_unique<Session>(client, base(), std::move(s));
        const std::string origin = server->origin_std();
        // The status gets the origin without /api/v1, since /up lies at the root of the server.
        // The lambda holds a copy of the text and so does not depend on the server object.
        status = std::make_unique<updating::ServerStatus>([origin] { return origin; });
        // Short waits let a test see several automatic checks quickly. Tests that count exact
        // requests set 60 s after open_window(), because this line would overwrite an earlier
        // setting.
        status->set_retry_waits(20ms, 80ms);
        app_root = std::make_unique<root::AppRoot>(session.get(), status.get(), std::move(startup_link), std::nullopt,
                                                   shell::root_services());
        engine = std::make_unique<QQmlApplicationEngine>();
        qml_plugins::prepare(*engine);
        // Initial properties are applied while the root object is created, so root_model has to be
        // given before load().
        engine->setInitialProperties({{QStringLiteral("root_model"), QVariant::fromValue(app_root.get())}});
        engine->load(qml_plugins::view_url("MainWindow"));
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(window);
        root::install_window_input(window);
        window->show();
        // Clicks and grabbed frames need a window that is really on the screen, so no test goes on
        // before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Loaders parent their pages visually only, so the search walks the visual tree.
    template <class T = QQuickItem>
    T* find(const char* name) {
        // T only chooses the pointer type returned; the search is by name alone. The result is
        // null when no item has the name, which shown(), click() and text_of() check for.
        return test_support::find_item(window->contentItem(), QString::fromLatin1(name));
    }
    // False both for an item that does not exist and for one that is hidden. isVisible() also
    // takes the parents into account, so an item on a hidden page counts as not shown.
    bool shown(const char* name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // Sends a real mouse click to the window instead of calling the item, so whatever lies on top
    // at that point gets it. The item has to be laid out already, or the point is wrong.
    void click(const char* name) {
        auto* item = find(name);
        QVERIFY2(item, name);
        // For an item of 120 × 40 at scene position (300, 200) without a transform this gives
        // (360, 220). The content item fills the window, so scene and window coordinates agree.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Gives an empty string for a missing item as well as for an empty text, so comparing with a
    // non-empty text also proves that the item is there.
    QString text_of(const char* name) {
        auto* item = find<QObject>(name);
        return item ? item->property("text").toString() : QString();
    }
    // Counts start from zero in every run, because init() makes a new server.
    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }
    // Opens and parses the file anew on each call, since the scale test polls it until the saved
    // value turns up.
    nlohmann::json desktop_json() {
        QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + "/vuro/desktop.json");
        if (!file.open(QIODevice::ReadOnly)) return {};
        return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    }

private Q_SLOTS:
    // Runs once before all tests. The config directory is switched first, so appearance::init()
    // does not start from the settings of the person running the tests.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    // Runs before every test and before every row of a data-driven one. No handler is set here:
    // each test that needs answers installs its own.
    void init() {
        server = std::make_unique<HttpServer>();
        stored_token.reset();
    }

    // Users go before what they use: the QML objects before the root they are bound to, the root
    // before the status and the session it points to, and the server last. Theme and scale belong
    // to the whole process, so they are put back for the next test.
    void cleanup() {
        engine.reset();
        window = nullptr;
        app_root.reset();
        status.reset();
        session.reset();
        server.reset();
        appearance::set_theme("light");
        appearance::set_interface_scale(100);
    }

    // ---- the theme and the scale, no window -------------------------------------------------

    void colour_texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QColor>>("expected");
        QTest::newRow("six digits") << "#2C56E0" << std::optional(QColor(0x2C, 0x56, 0xE0));
        // Alpha comes last, as in CSS, and not first as in Qt's own eight-digit form: 1A is the
        // opacity here, 2C the red.
        QTest::newRow("eight digits") << "#2C56E01A" << std::optional(QColor(0x2C, 0x56, 0xE0, 0x1A));
        QTest::newRow("palette") << "green-600" << std::optional(QColor(0x16, 0xa3, 0x4a));
        // The number after the slash is a percentage, so 60 becomes an alpha of 0.6.
        QTest::newRow("palette with opacity") << "neutral-200/60" << std::optional(QColor::fromRgbF(0xe5 / 255.0, 0xe5 / 255.0, 0xe5 / 255.0, 0.6));
        QTest::newRow("white") << "white" << std::optional(QColor(255, 255, 255));
        QTest::newRow("three digits") << "#FFF" << std::optional<QColor>();
        QTest::newRow("not hex") << "#GGGGGG" << std::optional<QColor>();
        QTest::newRow("no such shade") << "green-650" << std::optional<QColor>();
        QTest::newRow("no such family") << "teal-500" << std::optional<QColor>();
        // Too large an opacity makes the whole text invalid; it is not cut down to 100.
        QTest::newRow("opacity above 100") << "neutral-200/160" << std::optional<QColor>();
        QTest::newRow("opacity not a number") << "neutral-200/x" << std::optional<QColor>();
    }
    // The program's own palette, light then dark, as the theme writes it (hex of the HSL values).
    void palette_colours() {
        // The order matters beyond this test: the logo test takes index 2 as the orange and the
        // screenshots take index 3 as the green.
        const char* light[] = {"#f1f3f6", "#ffffff", "#d9620f", "#17935a"};
        const char* dark[] = {"#22262e", "#2a2f38", "#ff9a52", "#4ddb98"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(appearance::palette(false)[std::size_t(i)].name(), QString::fromLatin1(light[i]));
            QCOMPARE(appearance::palette(true)[std::size_t(i)].name(), QString::fromLatin1(dark[i]));
        }
    }
    void colour_texts() {
        QFETCH(QString, text);
        QFETCH(std::optional<QColor>, expected);
        const auto colour = kit::parse_color(text.toStdString());
        // Compared first because a mismatch ends the test here, so the line below reads expected
        // only when it holds a colour.
        QCOMPARE(colour.has_value(), expected.has_value());
        // rgba() compares eight bits a channel, so a colour made from fractions and one made from
        // bytes can be equal: an alpha of 0.6 is 153 on both sides.
        if (colour) QCOMPARE(colour->rgba(), expected->rgba());
    }

    void theme_set_gives_both_modes() {
        auto& theme = kit::Theme::instance();
        appearance::set_theme("light");
        QCOMPARE(theme.color("background"), QColor("#FBFBFC"));
        // The expected alpha goes through a QColor as well, so both sides carry the same rounding.
        QCOMPARE(theme.color("chart.grid").alphaF(), QColor::fromRgbF(0, 0, 0, 0.6).alphaF());
        appearance::set_theme("dark");
        QVERIFY(theme.dark());
        QCOMPARE(theme.color("background"), QColor("#1B1E25"));
        // An unknown key is reported by name (here instead of failing the test), never silent.
        static QString reported;
        // The call hands back the observer that was installed before; it is kept and put back
        // below, so that later tests fail on unknown keys again. The lambda needs no capture
        // because reported is static.
        const auto failing = kit::set_unknown_key_observer([](const QString& warning) { reported = warning; });
        // Has to come before the lookup that warns. QTest fails the test if the announced message
        // never appears.
        QTest::ignoreMessage(QtWarningMsg, "unknown colour key \"no.such.key\"");
        QCOMPARE(theme.color("no.such.key"), QColor(Qt::transparent));
        kit::set_unknown_key_observer(failing);
        QCOMPARE(reported, QStringLiteral("unknown colour key \"no.such.key\""));
        // Low vision: text in pure white on dark, the muted text at 0.82; leaving it restores.
        appearance::set_low_vision(true);
        QCOMPARE(theme.color("foreground"), QColor(255, 255, 255));
        QVERIFY(qAbs(theme.color("muted.foreground").alphaF() - 0.82) < 0.01);
        // Low vision also turns animations off: their duration becomes zero.
        QCOMPARE(theme.animation_ms(), 0);
        appearance::set_low_vision(false);
        QCOMPARE(theme.color("foreground"), QColor("#ECEEF3"));
        // A broken set changes nothing.
        QVERIFY(!theme.load_theme_set(R"({"themes":[{"name":"Vuro Dark","colors":{"background":"nope"}}]})"));
        // load_theme_set() returned false for the bad colour, and the dark background set before
        // is still in force.
        QCOMPARE(theme.color("background"), QColor("#1B1E25"));
    }

    // Low vision multiplies the scale by 1.25 and the result is then kept between 0.5 and 3: 175 %
    // gives 1.75 × 1.25 = 2.1875, 250 % would give 3.125 and is capped at 3, and 40 % is raised to
    // 0.5.
    void scale_rules_data() {
        QTest::addColumn<uint>("percent");
        QTest::addColumn<bool>("low_vision");
        QTest::addColumn<double>("scale");
        QTest::newRow("100") << 100u << false << 1.0;
        QTest::newRow("100 low vision") << 100u << true << 1.25;
        QTest::newRow("175 low vision") << 175u << true << 2.1875;
        QTest::newRow("250 low vision capped") << 250u << true << 3.0;
        QTest::newRow("40 floored") << 40u << false << 0.5;
        QTest::newRow("0 floored") << 0u << false << 0.5;
    }
    void scale_rules() {
        QFETCH(uint, percent);
        QFETCH(bool, low_vision);
        QFETCH(double, scale);
        // QCOMPARE wants the same type on both sides, and the table column holds doubles.
        QCOMPARE(double(appearance::scale_for(percent, low_vision)), scale);
    }

    // The rows walk the steps 90, 100, 110, 125, 150 and 175. A value between two steps goes to
    // its neighbour on either side, so 112 goes to 125 or 110. A value outside the range stays put
    // when moved further out and comes back to the nearest end otherwise: 200 goes down to 175, 85
    // up to 90.
    void scale_steps_data() {
        QTest::addColumn<uint>("from");
        QTest::addColumn<uint>("up");
        QTest::addColumn<uint>("down");
        QTest::newRow("100") << 100u << 110u << 90u;
        QTest::newRow("between steps") << 112u << 125u << 110u;
        QTest::newRow("top") << 175u << 175u << 150u;
        QTest::newRow("above top") << 200u << 200u << 175u;
        QTest::newRow("bottom") << 90u << 100u << 90u;
        QTest::newRow("below bottom") << 85u << 90u << 85u;
    }
    void scale_steps() {
        QFETCH(uint, from);
        QFETCH(uint, up);
        QFETCH(uint, down);
        QCOMPARE(appearance::step_up(from), up);
        QCOMPARE(appearance::step_down(from), down);
    }

    // ---- the pages in a window ----------------------------------------------------------------

    // Restoring, then signed out, then the button starts the device code: the status line and the
    // button follow the session.
    void sign_in_page_follows_the_session() {
        server->set_handler([](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/auth/device/code") return Reply::json(200, device_code);
            // Every poll for the token is told to keep waiting, so the session stays in
            // WaitingForDevice for the rest of the test.
            return Reply::json(400, R"({"error":"authorization_pending"})");
        });
        open_window();
        QVERIFY(shown("sign-in-page"));
        // Nothing has called restore() yet, so the page is seen in its Restoring state: the button
        // is busy although nobody pressed it.
        QCOMPARE(find("sign-in")->property("busy").toBool(), true);
        QCOMPARE(text_of("status"), QStringLiteral("Signing in…"));
        QCOMPARE(text_of("title-bar-title"), QStringLiteral("Vuro"));

        session->restore();  // no stored token: signed out
        QTRY_COMPARE(session->state_kind(), Session::State::SignedOut);
        QCOMPARE(find("sign-in")->property("busy").toBool(), false);
        QVERIFY(!shown("status"));

        click("sign-in");
        QTRY_COMPARE(session->state_kind(), Session::State::WaitingForDevice);
        QCOMPARE(count("POST", "/api/v1/auth/device/code"), 1);
        QVERIFY(text_of("status").endsWith(QStringLiteral("Code: WDJB-MJHT")));
        QCOMPARE(find("sign-in")->property("busy").toBool(), true);
        click("sign-in");  // busy: a second press does nothing
        // That something does not happen cannot be polled for, so the test gives a wrong second
        // request time to arrive before it counts.
        QTest::qWait(50);
        QCOMPARE(count("POST", "/api/v1/auth/device/code"), 1);
    }

    void refused_sign_in_shows_the_failure() {
        server->set_handler([](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/auth/device/code") return Reply::json(200, device_code);
            // A final refusal, unlike authorization_pending: the session stops waiting and is
            // marked as failed.
            return Reply::json(400, R"({"error":"access_denied"})");
        });
        open_window();
        session->restore();
        QTRY_COMPARE(session->state_kind(), Session::State::SignedOut);
        click("sign-in");
        QTRY_VERIFY(session->failed());
        QCOMPARE(text_of("status"), QStringLiteral("Could not sign in. Please try again."));
        // No longer busy, so the user can press the button again.
        QCOMPARE(find("sign-in")->property("busy").toBool(), false);
    }

    void scale_keys_store_the_preference() {
        open_window();
        // Keyboard shortcuts belong to the active window, so it asks for the focus before the
        // first key.
        window->requestActivate();
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        // The preference in memory changes within the key press and is compared directly; the file
        // follows later and is polled, with a long limit for a slow disk or machine.
        QCOMPARE(prefs::current().interface_scale, 110u);
        QCOMPARE(kit::Theme::instance().text_size(), 16 * 1.1f);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_json().value("interface_scale", 0), 110, 20000);
        QTest::keyClick(window, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(prefs::current().interface_scale, 100u);
        // Steps up to 110 first, so that Ctrl+0 has something to reset.
        QTest::keyClick(window, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(prefs::current().interface_scale, 100u);
        QTRY_COMPARE_WITH_TIMEOUT(desktop_json().value("interface_scale", 0), 100, 20000);
    }

    // A signed-in user gets the shell, which takes the link that waited; the updating page
    // replaces it while the service is updated and checks again by itself until /up answers.
    void pages_follow_sign_in_and_server_status() {
        // Shared with the server's thread, which may still poll after this function returns.
        auto polls = std::make_shared<std::atomic<int>>(0);
        server->set_handler([this, polls](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/auth/device/code") return Reply::json(200, device_code);
            // The counter is raised before it is compared: the first poll makes it 1 and is told
            // to wait, the second makes it 2 and gets the token together with the user.
            if (r.path == "/api/v1/auth/device/token")
                return ++*polls < 2 ? Reply::json(400, R"({"error":"authorization_pending"})")
                                   : Reply::json(200, QByteArray(R"({"access_token":"tok_1","user":)") + user_json + "}");
            if (r.path == "/up") return Reply::json(up_ok ? 200 : 503, "{}");
            return Reply::json(404, "{}");
        });
        const auto link = deep_link::parse("vuro://p/apollo/board");
        QVERIFY(link);
        open_window(link);
        session->restore();
        QTRY_COMPARE(session->state_kind(), Session::State::SignedOut);
        // The link is held back while nobody is signed in; after sign-in it is gone from the root
        // and turns up as the shell's last_link().
        QVERIFY(app_root->pending_link());
        click("sign-in");
        QTRY_COMPARE(app_root->page(), root::AppRoot::Page::Shell);
        QTRY_VERIFY(shown("shell"));
        QVERIFY(!app_root->pending_link());
        auto* signed_in = qobject_cast<shell::Shell*>(app_root->shell());
        QVERIFY(signed_in);
        QCOMPARE(signed_in->last_link(), link);

        // Twenty answers with the header notify once.
        QSignalSpy notes(status.get(), &updating::ServerStatus::changed);
        // Only the first call changes the state; the other nineteen find the status updating
        // already and send no signal.
        for (int i = 0; i < 20; ++i) status->enter();
        QCOMPARE(notes.count(), 1);
        QTRY_VERIFY(shown("updating-page"));
        QVERIFY(shown("check-now"));
        // The page asks at once, then again by itself after 503s, without any press.
        QTRY_VERIFY(count("GET", "/up") >= 3);
        QVERIFY(status->updating());
        // From here the handler, which runs on the server's thread, answers 200, and the next
        // automatic check ends the update.
        up_ok = true;
        QTRY_VERIFY(!status->updating());
        QTRY_VERIFY(shown("shell"));
        const int asked = count("GET", "/up");
        // Longer than the longest retry wait of 80 ms set in open_window(), so a check that was
        // still planned would show up in the count.
        QTest::qWait(200);
        QCOMPARE(count("GET", "/up"), asked);  // back: no more checks
    }

    void check_now_asks_again() {
        server->set_handler([](const test_support::RecordedRequest&) { return Reply::json(503, "{}"); });
        open_window();
        // With a minute between automatic checks, the second request below can only come from the
        // click. Set before enter(), so that the first check already uses it.
        status->set_retry_waits(60s, 60s);
        status->enter();
        QTRY_VERIFY(shown("updating-page"));
        QTRY_COMPARE(count("GET", "/up"), 1);
        click("check-now");
        QTRY_COMPARE(count("GET", "/up"), 2);
        QVERIFY(status->updating());
        QVERIFY(!server->requests().back().has_header("authorization"));
    }

    // A toast's action runs once from its button and takes the toast away; a plain one stays until
    // its close button is clicked.
    void toasts_and_dialog_count() {
        open_window();
        // The toasts belong to the whole process, so the test closes each one it opens and ends at
        // a row count of zero.
        auto& toasts = kit::Toasts::instance();
        int runs = 0;
        const int plain = toasts.show(kit::Toasts::Kind::Info, QStringLiteral("Saved"));
        // The action refers to a local counter, so this toast has to be gone before the function
        // returns.
        const int with_action = toasts.show(kit::Toasts::Kind::Error, QStringLiteral("Could not save"),
                                            QStringLiteral("Retry"), [&runs] { ++runs; });
        // The items are named after the id that show() returns, which keeps several toasts apart.
        const QByteArray action_button = "toast-action-" + QByteArray::number(with_action);
        QTRY_VERIFY(shown(action_button.constData()));
        QVERIFY(!shown(("toast-action-" + QByteArray::number(plain)).constData()));
        QVERIFY(test_support::wait_for_frame(window));  // the toast column laid out at the window's corner
        click(action_button.constData());
        QCOMPARE(runs, 1);
        // Waits until the item no longer exists, not just until it is hidden.
        QTRY_VERIFY(!find(("toast-" + QByteArray::number(with_action)).constData()));
        toasts.run_action(with_action);  // gone: nothing runs again
        QCOMPARE(runs, 1);
        QCOMPARE(toasts.rowCount(), 1);
        // A toast that stays is closed by its close button; one that hides itself has none.
        const int hiding = toasts.show_for(60000, kit::Toasts::Kind::Success, QStringLiteral("Done"));
        QTRY_VERIFY(shown(("toast-" + QByteArray::number(hiding)).constData()));
        QVERIFY(!shown(("toast-close-" + QByteArray::number(hiding)).constData()));
        QVERIFY(test_support::wait_for_frame(window));
        click(("toast-close-" + QByteArray::number(plain)).constData());
        QTRY_VERIFY(!find(("toast-" + QByteArray::number(plain)).constData()));
        QCOMPARE(toasts.rowCount(), 1);
        toasts.dismiss(hiding);
        QCOMPARE(toasts.rowCount(), 0);

        toasts.dialog_opened();
        toasts.dialog_opened();
        toasts.dialog_closed();
        QCOMPARE(toasts.dialog_count(), 1);
        toasts.dialog_closed();
        // The count stops at zero instead of going negative; otherwise the next dialog to open
        // would be counted as none.
        toasts.dialog_closed();  // unmatched
        QCOMPARE(toasts.dialog_count(), 0);
    }

    // A token the keyring kept from an earlier run signs the user in without any page between.
    void keyring_session_shows_the_shell() {
        // This goes to the real token storage of the process, which cleanup() does not touch, so
        // the test forgets the token itself at the end.
        session::keep_token("tok_keyring");
        QCOMPARE(session::read_token(), std::optional<std::string>("tok_keyring"));
        server->set_handler([](const test_support::RecordedRequest& r) {
            // Only this exact token is accepted and anything else gets 401, so reaching SignedIn
            // proves that the kept token was read and sent.
            if (r.path == "/api/v1/user/me" && r.header("authorization").value_or("") == "Bearer tok_keyring")
                return Reply::json(200, QByteArray(R"({"user":)") + user_json + "}");
            return Reply::json(401, "{}");
        });
        // The real token storage, as the program uses it.
        auto s = services();
        s.read_token = [] { return session::read_token(); };
        s.keep_token = [](std::string token) { session::keep_token(token); };
        s.forget_token = [] { session::forget_token(); };
        open_window(std::nullopt, std::move(s));
        session->restore();
        QTRY_COMPARE(session->state_kind(), Session::State::SignedIn);
        QTRY_VERIFY(shown("shell"));
        QVERIFY(!shown("sign-in-page"));
        session::forget_token();
        QCOMPARE(session::read_token(), std::nullopt);
    }

    // Signed in, the status joins "deploys" once and follows its events; the updating page asks
    // again on every new realtime connection.
    void deploy_events_and_connections_ask_again() {
        stored_token = "tok_1";
        server->set_handler([](const test_support::RecordedRequest& r) {
            if (r.path == "/api/v1/user/me") return Reply::json(200, QByteArray(R"({"user":)") + user_json + "}");
            if (r.path == "/up") return Reply::json(503, "{}");
            return Reply::json(404, "{}");
        });
        open_window();
        // Rules out automatic retries, so each new /up request below belongs to one event.
        status->set_retry_waits(60s, 60s);
        status->watch_deploys(session.get());
        QVERIFY(!status->watching_deploys());  // nobody signed in yet: nothing joined
        session->restore();
        QTRY_COMPARE(session->state_kind(), Session::State::SignedIn);
        status->watch_deploys(session.get());
        // Called a second time on purpose: the channel's count below has to stay at one.
        status->watch_deploys(session.get());
        QVERIFY(status->watching_deploys());
        auto& hub = realtime::Realtime::global();
        QCOMPARE(hub.channels().at("deploys"), 1u);

        using Message = realtime::RealtimeEvent::Message;
        // The right event on another channel, then another event on the right channel: neither may
        // start an update.
        Q_EMIT hub.event(Message{"projects", "DeployStarted", {}});
        Q_EMIT hub.event(Message{"deploys", "AppReleasePublished", {}});
        QVERIFY(!status->updating());
        Q_EMIT hub.event(Message{"deploys", "DeployStarted", {}});
        QVERIFY(status->updating());
        QTRY_COMPARE(count("GET", "/up"), 1);  // the page that came up asks at once
        // The end of a deploy is not taken on trust. It makes the status ask /up at once, and as
        // that still answers 503 the update goes on.
        Q_EMIT hub.event(Message{"deploys", "DeployFinished", {}});
        QTRY_COMPARE(count("GET", "/up"), 2);

        // A second page, made without the window. Being created makes it ask, which is the third
        // request. Like the one further down it is a local, so it is gone before cleanup() deletes
        // the status and the session it points to.
        updating::UpdatingPage page(status.get(), session.get());
        QVERIFY(page.follows_connection());
        QTRY_COMPARE(count("GET", "/up"), 3);
        Q_EMIT hub.event(realtime::RealtimeEvent::Connected{"1.2"});
        QTRY_COMPARE(count("GET", "/up"), 4);
        // Losing the connection asks nothing; only a new one does.
        Q_EMIT hub.event(realtime::RealtimeEvent::Disconnected{});
        QTest::qWait(100);
        QCOMPARE(count("GET", "/up"), 4);

        // Signed out, a page has no realtime subscription.
        session->sign_out();
        updating::UpdatingPage signed_out_page(status.get(), session.get());
        QVERIFY(!signed_out_page.follows_connection());
        // The hub outlives this test, so it lets go of the session before cleanup() deletes it.
        hub.set_session(nullptr);
    }

    // The empty state: the mascot of the kind in the theme's variant, compact or full sizes.
    void empty_states_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("gap");
        QTest::addColumn<double>("title");
        QTest::newRow("full, light") << false << false << 180.0 << 12.0 << 18.0;
        QTest::newRow("compact, dark") << true << true << 112.0 << 6.0 << 14.0;
    }
    void empty_states() {
        QFETCH(bool, compact);
        QFETCH(bool, dark);
        QFETCH(double, base);
        QFETCH(double, gap);
        QFETCH(double, title);
        appearance::set_theme(dark ? "dark" : "light");
        appearance::set_interface_scale(150);
        QQmlEngine qml;
        qml_plugins::prepare(qml);
        QQmlComponent component(&qml);
        component.setData(QByteArray("import QtQuick\nimport Vuro.App\nEmptyState { kind: \"error_lost\"; title: \"Nothing here\"; compact: ") +
                              (compact ? "true" : "false") + " }",
                          QUrl());
        // Declared after the engine and the component, so it is destroyed before them.
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* block = qobject_cast<QQuickItem*>(made.get());
        auto* mascot = block->findChild<QQuickItem*>(QStringLiteral("empty-state-mascot"));
        auto* heading = block->findChild<QQuickItem*>(QStringLiteral("empty-state-title"));
        QCOMPARE(mascot->height(), base * 1.5);
        QCOMPARE(mascot->width(), base * 1.4 * 1.5);
        QCOMPARE(mascot->property("source").toUrl().toString(),
                 QStringLiteral("qrc:/vuro/images/mascot/error_lost%1.webp").arg(dark ? "_dark" : ""));
        QCOMPARE(block->property("spacing").toDouble(), gap * 1.5);
        QCOMPARE(heading->property("font").value<QFont>().pixelSize(), int(title * 1.5));
        QCOMPARE(heading->property("text").toString(), QStringLiteral("Nothing here"));
    }

    // The logo mark: four tiles on a 24-unit square, discs in the primary colour and rounded
    // squares in the orange accent.
    void logo_mark_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("tile");
        QTest::addColumn<double>("near");
        QTest::addColumn<double>("far");
        QTest::newRow("24") << 24.0 << 10.0 << 1.0 << 13.0;
        QTest::newRow("48") << 48.0 << 20.0 << 2.0 << 26.0;
    }
    void logo_mark() {
        QFETCH(double, size);
        QFETCH(double, tile);
        QFETCH(double, near);
        QFETCH(double, far);
        appearance::set_theme("light");
        QQmlEngine qml;
        qml_plugins::prepare(qml);
        QQmlComponent component(&qml);
        component.setData("import QtQuick\nimport Vuro.App\nVuroLogo {}", QUrl());
        std::unique_ptr<QObject> made(component.createWithInitialProperties({{QStringLiteral("size"), size}}));
        QVERIFY2(made, qPrintable(component.errorString()));
        const QColor primary = kit::Theme::instance().color("primary.background");
        const QColor orange = appearance::palette(false)[2];
        // Top left, top right, bottom left, bottom right: the discs lie on one diagonal, the
        // squares on the other. The index in this table is the number in the tile's objectName.
        const struct { double x, y; bool disc; } tiles[] = {{near, near, true}, {far, near, false}, {near, far, false}, {far, far, true}};
        for (int i = 0; i < 4; ++i) {
            QQuickItem* item = nullptr;
            for (QQuickItem* child : qobject_cast<QQuickItem*>(made.get())->childItems())
                if (child->objectName() == QStringLiteral("logo-tile-%1").arg(i)) item = child;
            QVERIFY(item);
            QCOMPARE(item->x(), tiles[i].x);
            QCOMPARE(item->y(), tiles[i].y);
            QCOMPARE(item->width(), tile);
            // A disc is a rectangle whose radius is half its side: 5 of 10 units, or 10 of 20 at
            // size 48. The squares round their corners by 3 units.
            QCOMPARE(item->property("radius").toDouble(), (tiles[i].disc ? 5 : 3) * size / 24);
            QCOMPARE(item->property("color").value<QColor>().rgb(), (tiles[i].disc ? primary : orange).rgb());
        }
    }

    // The theme choice of the settings goes to the account; the rail's switch stays local.
    void theme_choice_is_sent_to_the_account_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("sent");
        QTest::newRow("light") << "light" << "light";
        QTest::newRow("dark") << "dark" << "dark";
        QTest::newRow("system") << "system" << "system";
        // An unknown choice reaches the account as "system", while the local preference keeps the
        // text as it was given.
        QTest::newRow("anything else") << "sepia" << "system";
    }
    void theme_choice_is_sent_to_the_account() {
        QFETCH(QString, choice);
        QFETCH(QString, sent);
        server->set_handler([](const test_support::RecordedRequest&) {
            return Reply::json(200, R"({"theme":"light","locale":"en","locales":["en","ru"]})");
        });
        auto s = services();
        auto client = s.make_client(base());
        client->set_token("tok_1");
        auto global = std::make_shared<Session>(client, base(), std::move(s));
        // The session is put where code without a pointer to it can find it, and set_theme()
        // reaches the account that way. No window is opened, so the fixture's own session stays
        // null.
        kit::Globals::instance().set(std::make_shared<session::GlobalSession>(session::GlobalSession{global}));
        appearance::set_theme(choice.toStdString());
        QTRY_COMPARE(count("PATCH", "/api/v1/settings/account"), 1);
        const auto body = nlohmann::json::parse(server->request(0).body.toStdString());
        // Compares the whole body, so a further field sent along with the theme would fail the
        // test.
        QCOMPARE(QString::fromStdString(body.dump()), QStringLiteral(R"({"theme":"%1"})").arg(sent));
        QCOMPARE(QString::fromStdString(prefs::current().theme), choice);

        appearance::toggle_theme();
        // Gives a wrong request time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(count("PATCH", "/api/v1/settings/account"), 1);
        // The globals outlive the test. Without this, the set_theme() in cleanup() and in later
        // tests would still find this session.
        kit::Globals::instance().remove<session::GlobalSession>();
    }

    // An avatar shows its picture only when the answer is a picture; otherwise the initials on
    // the person's colour. The token goes only to the API.
    void avatars_show_the_picture_or_the_initials_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("picture");
        // Whether the request has to carry the authorization header: yes below /api/v1, no for
        // another path, even on the same origin.
        QTest::addColumn<bool>("token");
        QTest::newRow("picture under the API") << "/api/v1/avatars/u1.png" << true << true;
        QTest::newRow("picture elsewhere on the service") << "/storage/u1.png" << true << false;
        QTest::newRow("404 page under the API") << "/api/v1/avatars/missing.png" << false << true;
        QTest::newRow("no address") << "" << false << false;
    }
    void avatars_show_the_picture_or_the_initials() {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        QFETCH(bool, token);
        server->set_handler([](const test_support::RecordedRequest& r) {
            if (r.path.endsWith("u1.png")) return Reply::text(200, test_support::png_bytes(), "image/png");
            return Reply::text(404, "<html>not here</html>", "text/html");
        });
        auto client = sdk::ApiClient::create(base());
        client->set_token("tok_pic");
        // Installed for the whole process, so the end of the test takes it out again.
        images::install_http_client(client);

        sdk::UserBrief user;
        user.id = "u1";
        user.email = "ada@example.com";
        user.display_name = "ada lovelace";
        // Without a path the user has no avatar_url at all, and the test expects no picture.
        if (!path.isEmpty()) user.avatar_url = (server->origin() + path).toStdString();
        QQuickWindow host;
        host.resize(100, 100);
        QQmlEngine qml;
        qml_plugins::prepare(qml);
        QQmlComponent component(&qml);
        component.setData("import QtQuick\nimport Vuro.App\nPersonAvatar {}", QUrl());
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("avatar"), QVariant::fromValue(avatar::user_avatar(user, 32))}}));
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(made.get());
        // Sets only the visual parent; the unique_ptr still owns the item. It is declared after
        // the window and so is destroyed first.
        item->setParentItem(host.contentItem());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto* initials = item->findChild<QQuickItem*>(QStringLiteral("avatar-initials"));
        auto* shown_picture = item->findChild<QQuickItem*>(QStringLiteral("avatar-picture"));
        if (picture) {
            QTRY_VERIFY(shown_picture->isVisible());
            QVERIFY(!initials->isVisible());
            const QImage frame = host.grabWindow();
            // The avatar is 32 wide, so (16, 16) is its middle, where the red test picture has to
            // show.
            QCOMPARE(frame.pixelColor(16, 16), QColor(Qt::red));
            QVERIFY(frame.pixelColor(1, 1) != QColor(Qt::red));  // a circle: the corner is cut
        } else {
            QTRY_VERIFY(initials->isVisible());
            // The picture item may be missing altogether when there is nothing to show, so null is
            // accepted here.
            QVERIFY(!shown_picture || !shown_picture->isVisible());
            QCOMPARE(item->findChild<QQuickItem*>(QStringLiteral("avatar-initials"))->childItems().first()->property("text").toString(),
                     QStringLiteral("AL"));
        }
        if (!path.isEmpty()) {
            // Initials can already be visible while the answer is on its way, so the request is
            // waited for before its header is read.
            QTRY_COMPARE(server->request_count(), 1);
            QCOMPARE(server->request(0).header("authorization").has_value(), token);
        }
        images::install_http_client(nullptr);
    }

    // Views size avatars in their own units (28 × scale and the like): a person drawn larger
    // than its record stays a circle, an agent keeps its corners, the initials grow with it.
    void avatars_follow_the_size_they_are_drawn_at() {
        QQuickWindow host;
        host.resize(100, 100);
        host.setColor(Qt::white);
        QQmlEngine qml;
        qml_plugins::prepare(qml);
        QQmlComponent component(&qml);
        // The record below says 28 but the item is drawn at 42, which is 28 at a scale of 1.5; all
        // expected values follow from 42.
        component.setData("import QtQuick\nimport Vuro.App\nPersonAvatar { width: 42; height: 42 }", QUrl());
        // Each avatar is destroyed at the end of its round, so the two are never in the window
        // together.
        for (const bool agent : {false, true}) {
            sdk::UserBrief user;
            user.id = "u1";
            user.display_name = "ada lovelace";
            avatar::PersonAvatar record = avatar::user_avatar(user, 28);
            record.is_agent = agent;
            std::unique_ptr<QObject> made(
                component.createWithInitialProperties({{QStringLiteral("avatar"), QVariant::fromValue(record)}}));
            QVERIFY2(made, qPrintable(component.errorString()));
            auto* item = qobject_cast<QQuickItem*>(made.get());
            item->setParentItem(host.contentItem());
            auto* initials = item->findChild<QQuickItem*>(QStringLiteral("avatar-initials"));
            QVERIFY(initials);
            // A person gets half of 42, a full circle; an agent 0.3 × 42 = 12.6, a square with
            // rounded corners.
            QCOMPARE(initials->property("radius").toDouble(), agent ? 0.3 * 42 : 21.0);
            // The exact value is 16.8; the fraction is cut off, not rounded up.
            QCOMPARE(initials->childItems().first()->property("font").value<QFont>().pixelSize(), 16);  // 0.4 × 42, whole pixels
            if (!agent) {
                host.show();
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                const QImage frame = host.grabWindow();
                // The circle has its centre at (21, 21) and a radius of 21. This pixel is about 25
                // away and shows the white window; the one below is about 18 away, inside the
                // circle and above the letters.
                QCOMPARE(frame.pixelColor(3, 3).rgb(), QColor(Qt::white).rgb());  // outside the circle
                QCOMPARE(frame.pixelColor(21, 2).rgb(), record.color.rgb());  // its top edge
            }
        }
    }

    // Pictures of the two pages, light and dark, at scales 100 and 150, for a person to look at.
    void screenshots() {
        server->set_handler([](const test_support::RecordedRequest&) { return Reply::json(503, "{}"); });
        open_window();
        session->restore();
        QTRY_COMPARE(session->state_kind(), Session::State::SignedOut);
        // Keeps automatic checks out of the way while the pictures are taken.
        status->set_retry_waits(60s, 60s);
        // The order is fixed: with every answer a 503 the updating page does not go away again, so
        // the sign-in page has to come first.
        for (const char* page : {"sign-in", "updating"}) {
            if (QByteArray(page) == "updating") {
                status->enter();
                QTRY_VERIFY(shown("updating-page"));
            }
            for (const char* theme : {"light", "dark"}) {
                for (uint scale : {100u, 150u}) {
                    appearance::set_theme(theme);
                    appearance::set_interface_scale(scale);
                    // Theme and scale have just changed, so a new frame is awaited; otherwise the
                    // picture could show the settings before.
                    QVERIFY(test_support::wait_for_frame(window));
                    const QImage image = window->grabWindow();
                    QVERIFY(!image.isNull());
                    // Gives names such as updating-dark-150.png, one for each combination, so no
                    // picture overwrites another.
                    const QString path = test_support::shot_path(QStringLiteral("%1-%2-%3.png").arg(page, theme).arg(scale));
                    QVERIFY(image.save(path));
                    // The page's background is the theme's own.
                    QCOMPARE(image.pixelColor(5, image.height() - 5).rgb(),
                             kit::Theme::instance().color("background").rgb());
                    if (QByteArray(page) == "updating") {
                        // The badge: the program's green accent at 14 %.
                        const QColor badge = find("badge")->property("color").value<QColor>();
                        const QColor green = appearance::palette(QByteArray(theme) == "dark")[3];
                        // rgb() leaves the alpha out, so colour and opacity are checked apart, the
                        // opacity with a small tolerance for rounding.
                        QCOMPARE(badge.rgb(), green.rgb());
                        QVERIFY(qAbs(badge.alphaF() - 0.14f) < 0.01f);
                    }
                }
            }
        }
    }

private:
    // Written by the test and read by the handler, hence atomic. QTest uses one object for all
    // tests and init() does not reset this, so it stays true once
    // pages_follow_sign_in_and_server_status has set it.
    std::atomic_bool up_ok = false;  // read on the server's thread
};

// Supplies main() with an application object and runs the slots. The class has Q_OBJECT inside a
// .cpp file, so its moc output has to be included after it, as below.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
