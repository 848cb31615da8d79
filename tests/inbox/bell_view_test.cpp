// The bell under Xvfb with a real inbox: the badge, the popover's states, hovering rows, "Read
// all", opening a row; and pictures of it in both themes at two scales.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "appearance.h"
#include "avatar.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/theme.h"
#include "popover.h"
#include "qml_plugins.h"
#include "rig.h"
#include "support/quick.h"
#include "support/test_support.h"

using namespace std::chrono_literals;
using inbox::Inbox;
using inbox_test::Rig;
using inbox_test::list_reply;
using inbox_test::settle;
using test_support::wait_until;

namespace {

sdk::Json person(const std::string& id, const std::string& name) {
    return {{"id", id}, {"email", id + "@example.test"}, {"display_name", name}, {"is_agent", false}};
}

// Gives a notification as the service would send it. The id seeds the others: "a" yields the task
// "t-a" and the actor "u-a". `update` replaces whole top-level keys, so passing {"actor", nullptr}
// drops the default person instead of merging with it.
sdk::Json note(const std::string& id, const std::string& kind, bool read, sdk::Json extra = sdk::Json::object()) {
    sdk::Json n = {{"id", id}, {"type", kind}, {"read_at", read ? sdk::Json("2026-01-01T00:00:00Z") : sdk::Json(nullptr)},
                   {"created_at", "2026-01-01T09:00:00Z"}, {"actor", person("u-" + id, "Mira Stone")},
                   {"task", {{"id", "t-" + id}, {"title", "Prepare the quarterly review deck"}}},
                   {"project", {{"slug", "atlas"}, {"name", "Atlas"}}}};
    n.update(extra);
    return n;
}

// Two unread rows (a, c) and two read ones (b, d), so the badge is expected to say "2". Row d has
// neither an actor nor a creation time, which makes the panel draw a row with both null.
std::vector<sdk::Json> sample() {
    return {note("a", "mention", false, {{"source", "description"}}),
            note("b", "assigned", true),
            note("c", "agent_run", false, {{"status", "succeeded"}, {"actor", person("agent", "Builder")}}),
            note("d", "task_overdue", true, {{"actor", nullptr}, {"created_at", nullptr}})};
}

QPoint centre_of(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Scene coordinates let items with different parents be compared directly, as `pictures` does with
// the popover's frame and the list inside it.
QRectF scene_rect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

}  // namespace

// Every test calls `open`, which builds a rig, an inbox and a window around one BellButton, then
// finds items by name under the window's content and drives them with mouse events. The QML engine
// is shared by the whole run; the other three members belong to one test and are taken down in
// `cleanup`.
class BellViewTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    // Declared in the order they depend on each other: the inbox is built from the rig's services
    // and the window is handed a raw pointer to the inbox. Destruction runs in reverse, the same
    // order `cleanup` uses.
    std::unique_ptr<Rig> rig;
    std::unique_ptr<Inbox> inbox;
    std::unique_ptr<QQuickWindow> window;

    void open(std::vector<sdk::Json> notifications, bool load = true) {
        rig = std::make_unique<Rig>(false);
        // With `load` false the same list is held back for 60 seconds, far longer than the test
        // takes, so the inbox stays in its loading state. The wait for `ready` below is skipped in
        // that case, as it could not succeed in time.
        if (load) rig->answer(list_reply(notifications));
        else rig->answer(list_reply(notifications, 60s));
        auto services = rig->services();
        services.avatar = [](const sdk::UserBrief& user) { return QVariant::fromValue(avatar::user_avatar(user, 28)); };
        // A fixed age keeps the pictures the same from run to run; an age counted from the
        // sample's fixed creation time would change with the clock.
        services.time_ago = [](const sdk::Instant&) { return std::string("2 h"); };
        inbox = std::make_unique<Inbox>(std::move(services));
        inbox->watch_user("u1");
        if (load) QVERIFY(wait_until([&] { return inbox->load_state().ready(); }));

        QQmlComponent component(&engine);
        // The window grows with the theme's scale, from 480 by 760 at 1.0 to 720 by 1140 at 1.5.
        // `inbox` is a required property, so it has to be given while the object is created and
        // cannot be set afterwards.
        component.setData(R"(
            import QtQuick
            import QtQuick.Window
            import Vuro.Kit as Kit
            import Vuro.Inbox
            import Vuro.Shell
            Window {
                id: root
                required property Inbox inbox
                width: 480 * Kit.Theme.scale; height: 760 * Kit.Theme.scale
                color: Kit.Theme.colors["sidebar.background"]
                BellButton { x: 16; y: 16; width: 208; inbox: root.inbox; panel: Component { BellPanel {} } }
            })", QUrl());
        // The created object belongs to the caller, so `window` takes it over. If the QML fails to
        // compile or the root is no window, the cast gives null and the check below prints the
        // component's errors.
        window.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{QStringLiteral("inbox"), QVariant::fromValue(inbox.get())}})));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    void click(const QString& name) {
        QQuickItem* item = find(name);
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(item));
    }
    void shoot(const QString& name) {
        settle(300);  // the drop-in has run
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(window->grabWindow().save(test_support::shot_path(name + ".png")));
    }
    // The click returns before the popover is sure to be in the item tree. Tests that look up
    // items inside it rely on this wait, since `find` gives null for an item that is not there
    // yet.
    void open_popover() {
        click("bell");
        QVERIFY(wait_until([&] { return find("popover-drop-in") != nullptr; }, 5000ms));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        // The tests compare literal English texts, so the language must not come from the machine
        // they run on.
        i18n::set_current_locale("en");
        appearance::init();
        appearance::set_theme("light");
        qml_plugins::prepare(engine);
    }

    // Runs after each test and each row of `pictures`. The window goes before the inbox it points
    // to. Scale and theme are kept outside this object: without the last two lines the row
    // dark-150 would pass its dark theme and 1.5 on to what runs next.
    void cleanup() {
        window.reset();
        inbox.reset();
        rig.reset();
        kit::Theme::instance().set_scale(1.0);
        appearance::set_theme("light");
    }

    void before_the_first_load_the_popover_says_loading_and_no_badge_shows() {
        // The held-back list has two unread rows, yet no badge may show, because nothing of it has
        // arrived.
        open(sample(), false);
        QVERIFY(!find("bell-badge")->isVisible());
        open_popover();
        QVERIFY(find("bell-loading")->isVisible());
        QVERIFY(!find("bell-read-all")->isVisible());
        QVERIFY(!find("bell-list")->isVisible());
        shoot("bell-loading");
    }

    void an_empty_inbox_shows_the_empty_state() {
        open({});
        QVERIFY(!find("bell-badge")->isVisible());
        open_popover();
        QVERIFY(find("bell-empty")->isVisible());
        QVERIFY(find("empty-state-title")->isVisible());
        QCOMPARE(find("empty-state-title")->property("text").toString(), QStringLiteral("Nothing is waiting for your reply."));
        QVERIFY(!find("bell-loading")->isVisible());
        QVERIFY(!find("bell-read-all")->isVisible());
        shoot("bell-empty");
    }

    // The bell's own texts are made again when the interface language changes.
    void the_texts_follow_the_interface_language() {
        open(sample());
        open_popover();
        QCOMPARE(find("bell-label")->property("text").toString(), QStringLiteral("Notifications"));
        i18n::set_current_locale("ru");
        // Setting the locale and announcing it are separate steps. The label is compared straight
        // after `notify`, with no waiting, so its text has to be updated within that call.
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(find("bell-label")->property("text").toString(), QStringLiteral("Уведомления"));
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(find("bell-label")->property("text").toString(), QStringLiteral("Notifications"));
    }

    void hovering_an_unread_row_marks_it_read_once() {
        open(sample());
        QCOMPARE(find("bell-badge")->property("visible").toBool(), true);
        QCOMPARE(inbox->badge_text(), QStringLiteral("2"));
        open_popover();
        QVERIFY(find("bell-list")->isVisible());
        QVERIFY(find("bell-a") && find("bell-d"));

        QTest::mouseMove(window.get(), centre_of(find("bell-b")));  // read already
        QTest::mouseMove(window.get(), centre_of(find("bell-a")));
        QTRY_COMPARE(inbox->unread_count(), 1);
        // Leaving for b and coming back gives row a a second hover. It is read by now, so no
        // second request may follow; b was read from the start and sends none either.
        QTest::mouseMove(window.get(), centre_of(find("bell-b")));
        QTest::mouseMove(window.get(), centre_of(find("bell-a")));
        QVERIFY(wait_until([&] { return rig->read_bodies().size() == 1; }));
        // The wait above ends at the first request. This pause gives an unwanted second one time
        // to arrive before the bodies are compared exactly.
        settle(200);
        QCOMPARE(rig->read_bodies(), std::vector<sdk::Json>{sdk::Json::parse(R"({"ids":["a"]})")});
    }

    void read_all_marks_everything_and_hides_itself() {
        open(sample());
        open_popover();
        click("bell-read-all");
        // The count is compared without waiting: marking happens locally at the click, not when
        // the service answers. The request carries null instead of a list of ids, which stands for
        // all of them.
        QCOMPARE(inbox->unread_count(), 0);
        QTRY_VERIFY(!find("bell-read-all")->isVisible());
        QTRY_VERIFY(!find("bell-badge")->isVisible());
        QVERIFY(wait_until([&] { return rig->read_bodies().size() == 1; }));
        QCOMPARE(rig->read_bodies(), std::vector<sdk::Json>{sdk::Json::parse(R"({"ids":null})")});
    }

    void clicking_a_row_closes_the_popover_and_opens_its_task() {
        open(sample());
        QSignalSpy opened(inbox.get(), &Inbox::open_task_requested);
        open_popover();
        click("bell-c");
        QTRY_VERIFY(find("popover-drop-in") == nullptr);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0), (QList<QVariant>{"atlas", "t-c"}));
    }

    // Qt Test pairs this with `pictures` by the `_data` suffix and runs that test once for each
    // row added here.
    void pictures_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<double>("scale");
        QTest::newRow("light-100") << QStringLiteral("light") << 1.0;
        QTest::newRow("light-150") << QStringLiteral("light") << 1.5;
        QTest::newRow("dark-100") << QStringLiteral("dark") << 1.0;
        QTest::newRow("dark-150") << QStringLiteral("dark") << 1.5;
    }
    void pictures() {
        QFETCH(QString, theme);
        QFETCH(double, scale);
        appearance::set_theme(theme.toStdString());
        kit::Theme::instance().set_scale(scale);
        std::vector<sdk::Json> many = sample();
        // Every third note is unread: i = 0, 3, ... 117 makes 40, and the two unread ones of the
        // sample bring the badge to 42.
        for (int i = 0; i < 120; ++i) many.push_back(note("n" + std::to_string(i), "commented", i % 3 != 0));
        open(many);
        QCOMPARE(inbox->badge_text(), QStringLiteral("42"));
        // The list sits 1.5 rem inside the popover's surface on every side: a 0.75 rem box
        // inside the panel's own 0.75 rem.
        open_popover();
        QVERIFY(wait_until([&] { return find("bell-content") != nullptr; }, 5000ms));
        const QRectF surface = scene_rect(find("popover-frame"));
        const QRectF list = scene_rect(find("bell-content"));
        const double inset = 2 * popover::padding(scale);
        QCOMPARE(list.left() - surface.left(), inset);
        QCOMPARE(surface.right() - list.right(), inset);
        QCOMPARE(surface.bottom() - list.bottom(), inset);
        QCOMPARE(list.top() - surface.top(), inset);
        QVERIFY(find("bell-list"));
        QCOMPARE(find("bell-list")->height(), 460 * scale);
        // 1.0 and 1.5 are exact in binary, so the cast gives 100 and 150. It truncates: a scale of
        // 1.15 would come out as 114.
        shoot(QStringLiteral("bell-%1-%2").arg(theme).arg(int(scale * 100)));
    }
};

// The application object has to exist before the test object, whose QQmlEngine member is built
// with it, and has to outlive it. Declaring them in this order gives both.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    BellViewTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "bell_view_test.moc"
