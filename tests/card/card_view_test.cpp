// The card, the badge and the dial drawn in a window under Xvfb.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "board/card/card.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "tests/support/shots.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

namespace {

// Gives a task with data for each part the full-card test looks for. The id is also part of the
// badge's object name, `priority-7f3a9c21-0b5e`, so a change here has to be repeated in that
// lookup.
sdk::Task full_task() {
    sdk::Task task;
    task.id = "7f3a9c21-0b5e";
    task.title = "Move the invoices export to the new storage and drop the old bucket";
    task.excerpt = "The export writes to the legacy bucket; switch it and keep the links working.";
    task.priority = 9;
    task.start_date = "2020-01-03";
    task.end_date = "2020-01-05";
    task.comments_count = 4;
    task.children_count = 2;
    // The second type carries strings that are no colours, so the card is also built from a type
    // whose colours cannot be parsed.
    task.attributes = std::vector<sdk::TaskType>{{"t1", "Bug", std::nullopt, "#FDEAEA", "#8F1F12"},
                                                 {"t2", "Backend", std::nullopt, "nope", "nope"}};
    sdk::TaskPullRequest pr;
    pr.label = "#412";
    pr.state = sdk::PullRequestState::Open;
    task.pull_requests = std::vector{pr, pr};
    std::vector<sdk::UserBrief> people;
    // Five people on purpose: the full-card test wants `stack-avatar-3` but no `stack-avatar-4`,
    // which says something only if the list is longer than the stack.
    for (const char* name : {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra", "Barbara Liskov"}) {
        sdk::UserBrief user;
        user.id = name;
        user.email = "x@example.com";
        user.display_name = name;
        people.push_back(user);
    }
    task.assignees = people;
    return task;
}

}  // namespace

// A test calls make_window first; find, shown, set_card and shoot then work on the window it
// stored. The engine is shared by the tests and prepared once in initTestCase.
class CardViewTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    // Declared after the engine so that it is destroyed before it: members go in reverse order,
    // and the window's QML content was made with that engine.
    std::unique_ptr<QQuickWindow> window;

    // Wraps `body` in a root with the id `root` and the property `card_data`, to which the
    // snippets bind as `root.card_data`. The returned pointer stays owned by `window` and is dead
    // after the next make_window or cleanup.
    QQuickWindow* make_window(const QByteArray& body, int width = 340, int height = 420) {
        window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.App\nimport Vuro.Card", width,
                                           height,
                                           "id: root; color: Appearance.background\n property task_card card_data\n" + body);
        return window.get();
    }
    QQuickItem* find(const char* name) {
        return test_support::find_item(window->contentItem(), QString::fromLatin1(name));
    }
    // Parts a card lacks may not be made at all.
    bool shown(const char* name) {
        // isVisible gives the effective visibility, so a part under a hidden parent counts as not
        // shown. A misspelt name gives false too: use `!shown` only with names that another test
        // finds shown.
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    void set_card(const board::TaskCard& card) {
        // The name must match the property declared in make_window. For an unknown name
        // setProperty adds a dynamic property, and the bindings in the body would see nothing. The
        // fixed day keeps the real date out of the test.
        window->setProperty("card_data", QVariant::fromValue(board::CardView(card, QDate(2026, 3, 10))));
    }
    // A failing QVERIFY returns from this helper only and the calling test goes on, so shoot comes
    // last in a test.
    void shoot(const QString& name) { QVERIFY(test_support::shoot_themes(window.get(), name)); }

private Q_SLOTS:
    // If the first check fails, Qt Test runs none of the tests, so none of them starts without the
    // private config. The theme is set by name to begin from a known one.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        qml_plugins::prepare(engine);
    }

    // Qt Test also calls this after a test that failed and returned early.
    void cleanup() { window.reset(); }

    void card_shows_its_parts_and_takes_badge_clicks() {
        make_window(R"(
            TaskCardItem {
                objectName: "card"
                x: 12; y: 12; width: 300
                card_data: root.card_data
            })");
        QVERIFY(window);
        auto card = board::TaskCard::from_task(full_task(), false, true);
        card.priority_clickable = true;
        set_card(card);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* item = find("card");
        QVERIFY(item);
        // `item` is held as a plain QQuickItem, which has no such signal, so it is named by a
        // string that is looked up at run time.
        QSignalSpy clicked(item, SIGNAL(priority_clicked(QPointF)));

        auto* badge = find("priority-7f3a9c21-0b5e");
        QVERIFY(badge && badge->isVisible());
        QVERIFY(shown("card-top-row"));
        QVERIFY(shown("card-excerpt"));
        QVERIFY(shown("card-dates"));
        QVERIFY(shown("card-children"));
        QVERIFY(shown("card-comments"));
        QVERIFY(shown("pull-request-summary"));
        QVERIFY(find("stack-avatar-3"));
        QVERIFY(!find("stack-avatar-4"));

        // Scene coordinates are those of the window, so one point serves both for the click and as
        // the position the signal must report.
        const QPointF centre = badge->mapToScene(QPointF(badge->width() / 2, badge->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(clicked.count(), 1);
        // Compared in whole pixels because mouseClick takes a QPoint: a centre at 30.5 would reach
        // the card already rounded to 31.
        QCOMPARE(clicked.front().front().toPointF().toPoint(), centre.toPoint());
        shoot("card-full");
    }

    void plain_card_has_no_top_row_and_a_dash_for_no_title() {
        make_window(R"(
            TaskCardItem { objectName: "card"; x: 12; y: 12; width: 300; card_data: root.card_data })",
            340, 160);
        sdk::Task task;
        task.id = "abc";
        set_card(board::TaskCard::from_task(task, true, true));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(!shown("card-top-row"));
        QVERIFY(!shown("card-excerpt"));
        QVERIFY(!shown("card-dates"));
        QVERIFY(!shown("card-comments"));
        QVERIFY(!shown("card-children"));
        QVERIFY(!shown("pull-request-summary"));
        QCOMPARE(find("card-title")->property("text").toString(), QStringLiteral("—"));
        QCOMPARE(find("card-short-id")->property("text").toString(), QStringLiteral("ABC"));
        shoot("card-plain");
    }

    void badges_light_as_many_bars_as_the_bucket() {
        make_window(R"(
            Row {
                x: 12; y: 12; spacing: 8
                Repeater {
                    model: [0, 3, 4, 8, 10]
                    PriorityBadge { required property int modelData; objectName: "badge-" + modelData; value: modelData }
                }
                PriorityBadge { objectName: "badge-large"; value: 10; large: true }
            })",
            420, 60);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Each value must also be in the Repeater's model, as its badge is found by name: {8, 3}
        // looks up `badge-8` and expects three lit bars. 3 and 4 lie on the two sides of a bucket
        // edge.
        const int lit_by_value[][2] = {{0, 0}, {3, 1}, {4, 2}, {8, 3}, {10, 4}};
        for (const auto& [value, lit] : lit_by_value) {
            auto* badge = find(QByteArray("badge-" + QByteArray::number(value)).constData());
            QVERIFY(badge);
            QCOMPARE(badge->property("lit").toInt(), lit);
            QCOMPARE(badge->height(), 20.0);
        }
        // Has the same value as `badge-10`, so the difference in height comes from `large` alone.
        QCOMPARE(find("badge-large")->height(), 30.0);
        shoot("badges");
    }

    // The bars rise from the bottom edge, 1.52 bar widths apart, the first `lit` in the colour and
    // the rest in it at 28 % alpha; drawn wide here so that whole pixels fall inside each bar.
    void bars_draw_the_lit_ones_in_full_colour_and_the_rest_faint() {
        make_window(R"(
            Rectangle {
                width: 200; height: 100; color: "white"
                PriorityBars { objectName: "bars"; x: 10; y: 10; lit: 2; color: "#ff0000"; bar_width: 10; bar_radius: 1 }
            })",
            200, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* bars = find("bars");
        QVERIFY(bars);
        // Three steps of 15.2 and one bar: 3 * 15.2 + 10 = 55.6. The height below is that of the
        // tallest bar, 4 * 12 = 48.
        QCOMPARE(bars->implicitWidth(), 55.6);
        QCOMPARE(bars->implicitHeight(), 48.0);
        // The code below uses window coordinates as pixel indexes, which holds at a device pixel
        // ratio of 1.
        const QImage image = window->grabWindow();
        for (int i = 0; i < 4; ++i) {
            // Item offset, steps and half a bar: for i = 2 this is 10 + 30.4 + 5 = 45.4, inside
            // the bar from 40.4 to 50.4.
            const double middle = 10 + i * 15.2 + 5;
            const double height = (i + 1) * 12.0;
            const QColor base = image.pixelColor(int(middle), int(10 + 48 - 2));
            // Two pixels over the bar's top: for i = 1, 10 + 48 - 24 - 2 = 32. For the tallest bar
            // it is 8, above the item but still on the white rectangle.
            const QColor above = image.pixelColor(int(middle), int(10 + 48 - height - 2));
            QCOMPARE(above, QColor(Qt::white));
            if (i < 2) {
                QCOMPARE(base, QColor(255, 0, 0));
            } else {
                // 28 % red over white.
                QVERIFY2(std::abs(base.green() - 184) <= 2 && base.red() == 255,
                         qPrintable(QStringLiteral("bar %1: %2").arg(i).arg(base.name())));
            }
        }
    }

    void dial_reports_presses_and_moves_in_window_coordinates() {
        make_window(R"(
            DialRing { objectName: "dial"; center: Qt.point(110, 110); value: 6 })", 220, 220);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto* dial = find("dial");
        QVERIFY(dial);
        QCOMPARE(dial->width(), 148.0);
        QSignalSpy pressed(dial, SIGNAL(pressed(QPointF)));
        QSignalSpy released(dial, SIGNAL(released(QPointF)));
        // 50 pixels above the centre, which is within the dial's half width of 74.
        QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(110, 60));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(110, 60));
        QTRY_COMPARE(pressed.count(), 1);
        QCOMPARE(pressed.front().front().toPointF(), QPointF(110, 60));
        QCOMPARE(released.count(), 1);
        shoot("dial");
    }
};

// Q_OBJECT in a .cpp file needs the .moc include that follows, which holds the class's meta-object
// code.
QTEST_MAIN(CardViewTest)
#include "card_view_test.moc"
