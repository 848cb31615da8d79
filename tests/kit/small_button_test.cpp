// The kit's small button from the keyboard: a Tab stop that Enter, Return and Space click at its
// bottom-left corner, with a ring only while it holds the keyboard; the mouse acts as before and
// gives it no focus.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "qml_plugins.h"
#include "support/quick.h"

// Every test starts from a new window: init builds the scene before each function and data row,
// and cleanup takes it down.
class SmallButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> scene;

    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    QPoint centre_of(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

private Q_SLOTS:
    // The item called "before" starts with the focus, so one Tab leads to the first button. The
    // disabled button would add 100 instead of 1, which makes a wrong click on it easy to tell
    // apart. The second button has no click handler and therefore leaves the count alone.
    void init() {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(400, 200);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Vuro.Kit\n"
                          "Item { anchors.fill: parent\n"
                          "  property int clicks: 0\n"
                          "  property point at\n"
                          "  Item { objectName: \"before\"; focus: true; activeFocusOnTab: true; width: 10; height: 10 }\n"
                          "  SmallButton { objectName: \"first\"; x: 40; y: 30; text: \"First\"\n"
                          "    onClicked: { parent.clicks += 1; parent.at = click_point } }\n"
                          "  SmallButton { objectName: \"off\"; x: 140; y: 30; text: \"Off\"; enabled: false\n"
                          "    onClicked: parent.clicks += 100 }\n"
                          "  SmallButton { objectName: \"second\"; x: 240; y: 30; icon: \"x\" }\n"
                          "}",
                          QUrl());
        scene.reset(component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}}));
        QVERIFY2(scene, qPrintable(component.errorString()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        // An item gets active focus only in an active window, and the tests wait for exactly that.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanup() {
        // The scene goes first because its parent item belongs to the window.
        scene.reset();
        window.reset();
        engine.reset();
    }

    void keys_click_it_at_its_bottom_left_corner_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void keys_click_it_at_its_bottom_left_corner() {
        QFETCH(int, key);
        auto* first = find("first");
        auto* ring = test_support::find_item(first, "small-button-focus-ring");
        QVERIFY(ring);
        // Without this wait, Tab could be sent before the starting item has the focus and move
        // from somewhere else.
        QTRY_VERIFY(find("before")->hasActiveFocus());
        QVERIFY(!ring->isVisible());
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QTRY_VERIFY(first->hasActiveFocus());
        QVERIFY(ring->isVisible());
        QTest::keyClick(window.get(), Qt::Key(key));
        QTRY_COMPARE(scene->property("clicks").toInt(), 1);
        // The click point is in scene coordinates. The button stands at (40, 30), so the expected
        // point is x 40 and y 30 plus its height.
        QCOMPARE(scene->property("at").toPointF(), first->mapToScene(QPointF(0, first->height())));
        // Other keys pass; the disabled button is no Tab stop.
        QTest::keyClick(window.get(), Qt::Key_A);
        QTest::keyClick(window.get(), Qt::Key_Tab);
        // Landing on the second button shows two things: the letter key did not hold the focus,
        // and Tab skipped the disabled button between them.
        QTRY_VERIFY(find("second")->hasActiveFocus());
        QVERIFY(!ring->isVisible());
        QTest::keyClick(window.get(), Qt::Key(key));
        // The key now goes to the second button, so a count above 1 would mean that the first one
        // still reacts without the focus.
        QCOMPARE(scene->property("clicks").toInt(), 1);
    }

    void the_mouse_clicks_where_it_lands_and_takes_no_focus() {
        auto* first = find("first");
        QTRY_VERIFY(find("before")->hasActiveFocus());
        // A point inside the button but off its centre and corners, (45, 34) in the scene, so that
        // the reported position cannot be confused with the keyboard's corner point.
        const QPoint at = first->mapToScene(QPointF(5, 4)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(scene->property("clicks").toInt(), 1);
        QCOMPARE(scene->property("at").toPointF(), QPointF(at));
        QVERIFY(!first->hasActiveFocus());
        QVERIFY(!test_support::find_item(first, "small-button-focus-ring")->isVisible());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("off")));
        // Nothing should change, so there is nothing to poll for; a late click gets 50 ms to
        // appear.
        QTest::qWait(50);
        QCOMPARE(scene->property("clicks").toInt(), 1);
    }
};

QTEST_MAIN(SmallButtonTest)
#include "small_button_test.moc"
