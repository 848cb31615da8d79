// The kit's controls in a real window: typing into the text inputs, the multi-line input growing
// to its maximum, scrolling, the icon provider behind Icon, the tooltip and the hover card
// following the mouse, and a screenshot of the scene in both themes.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QStyleHints>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

#include "appearance.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

namespace {

// Loaded afresh by init() for each test. The objectName values are the handles the tests look up,
// and many expectations come from the numbers here: delays, paddings, the 40 rows of 25 in
// "scroll", the 10 boxes of 100 in "wide". Change one and the matching assertion has to change
// too.
constexpr const char* scene = R"(
import QtQuick
import Vuro.Kit as Kit

Window {
    width: 560
    height: 420
    color: Kit.Theme.colors.background

    Column {
        x: 16; y: 16
        spacing: 12
        width: 300

        Kit.TextInput { objectName: "name"; width: parent.width; placeholder: "Column name" }
        Kit.TextInput { objectName: "short"; width: parent.width; maximum_length: 3 }
        Kit.TextInput { objectName: "secret"; width: parent.width; password: true; text: "hunter2" }
        Kit.TextInput { objectName: "off"; width: parent.width; enabled: false; text: "fixed" }
        Kit.MultiLineInput { objectName: "notes"; width: parent.width; placeholder: "Describe the task"; maximum_rows: 4 }
        Row {
            spacing: 12
            Kit.Button {
                objectName: "delete"
                text: "Delete"
                Kit.Tooltip { objectName: "delete-tip"; text: "Remove the filter from the board"; delay: 150 }
            }
            Kit.Icon { objectName: "trash"; name: "trash"; width: 24; height: 24; color: "#d03020" }
            Kit.Icon {
                objectName: "check"; name: "icons/circle-check.svg"; width: 24; height: 24
                Kit.Tooltip {
                    objectName: "check-tip"
                    delay: 50
                    text: "Tasks moved into this column become done, and the agents working on them stop"
                }
            }
            Rectangle {
                objectName: "chip"
                width: 80; height: 28; radius: 14
                color: Kit.Theme.colors["accent.background"]
                Kit.Label { anchors.centerIn: parent; text: "Agent"; style: Kit.Theme.fonts.caption }
                Kit.HoverCard {
                    objectName: "chip-card"
                    open_delay: 100
                    close_delay: 200
                    Kit.Label { objectName: "chip-card-text"; text: "Working on three tasks"; style: Kit.Theme.fonts.small; wrapMode: Text.NoWrap }
                }
            }
            Kit.Button { objectName: "with-icon"; icon: "trash"; text: "Delete" }
            Kit.Button { objectName: "icon-only"; icon: "x"; side_padding: 6 }
            Kit.Button { objectName: "ghost"; ghost: true; text: "Cancel" }
        }
    }

    // A clipping box: one target inside what it shows, one cut off below it.
    Item {
        x: 340; y: 240
        width: 200; height: 40
        clip: true
        Rectangle {
            objectName: "shown-part"
            width: 100; height: 30
            color: Kit.Theme.colors["muted.background"]
            Kit.Tooltip { objectName: "shown-part-tip"; text: "In view"; delay: 50 }
        }
        Rectangle {
            objectName: "cut-part"
            y: 60
            width: 100; height: 30
            Kit.Tooltip { objectName: "cut-part-tip"; text: "Out of view"; delay: 50 }
        }
    }

    Kit.ScrollArea {
        objectName: "wide"
        x: 340; y: 300
        width: 200; height: 40
        horizontal: true
        Row {
            Repeater {
                model: 10
                Rectangle { width: 100; height: 40; color: index % 2 ? "#808080" : "#c0c0c0" }
            }
        }
    }

    Kit.Dialog {
        objectName: "dialog"
        title: "A dialog"
        Kit.Label { text: "Over everything" }
        Kit.Button {
            objectName: "dialog-button"
            text: "Confirm"
            Kit.Tooltip { objectName: "dialog-button-tip"; text: "Closes the dialog"; delay: 50 }
        }
    }

    Kit.ScrollArea {
        objectName: "scroll"
        x: 340; y: 16
        width: 200; height: 200
        Column {
            width: 200
            Repeater {
                model: 40
                Kit.Label { required property int index; text: "Row " + index; height: 25 }
            }
        }
    }
}
)";

// The kit's icon provider, noting the sizes the images ask it for.
class RecordingIconProvider final : public QQuickImageProvider {
public:
    // The Image type makes the engine call requestImage() rather than the pixmap or texture
    // variants, so the override below is the one that runs.
    RecordingIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    // Notes the size, then lets the kit's own provider do the work, so the icons on screen are the
    // real ones.
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override {
        requested.append(requested_size);
        return inner.requestImage(id, size, requested_size);
    }
    QList<QSize> requested;  // the engine asks from the UI thread here: Image is synchronous

private:
    kit::IconProvider inner;
};

}  // namespace

// Qt Test runs the private slots in order, with init() before and cleanup() after each test
// function and each data row. No test therefore inherits text, scroll position or open popups from
// another; the theme is the state outside the window that cleanup() has to put back.
class KitControlsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    // Declared after the engine so that it is destroyed first, the same order cleanup() uses: the
    // QML objects in the window need their engine while they go away.
    std::unique_ptr<QQuickWindow> window;
    // Dangles once cleanup() has dropped the engine, until the next init() sets it again.
    RecordingIconProvider* icons = nullptr;  // owned by the engine

    // Also finds the inner parts of controls, which carry their owner's name plus a suffix, such
    // as "name-placeholder" or "scroll-vbar". The pointers are good until cleanup() at the latest,
    // and parts of a popup can go sooner, when it is hidden.
    QQuickItem* find(const char* name) {
        // Popups live in the window's overlay, a child of the content item's parent.
        return test_support::find_item(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(),
                       QString::fromLatin1(name));
    }
    // Window coordinates, rounded to whole pixels because QTest's mouse functions take a QPoint.
    QPoint centre_of(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // In logical pixels. A grabbed image is in device pixels, so multiply by the window's ratio
    // before indexing into one.
    QRectF scene_rect(QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    // Qt Test types whole strings into widgets only; a window gets them key by key.
    void type(const char* text) {
        // Each character is a press and a release sent to the window, which passes them to the
        // item with focus. Call focus() first, or the text goes elsewhere.
        for (const char* c = text; *c; ++c) QTest::keyClick(window.get(), *c);
    }
    // Focuses by a real click, so the pointer is left resting on the field. A failing QVERIFY
    // returns from this helper alone: the test is marked as failed, but its next lines still run.
    void focus(const char* name) {
        QQuickItem* item = find(name);
        QVERIFY2(item, name);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(item));
        QTRY_VERIFY(item->hasActiveFocus());
    }

private Q_SLOTS:
    // Runs once, and a failure here keeps the tests from running. The private configuration has to
    // be in place before appearance::init(), and the light theme is the starting point that
    // cleanup() returns to.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
    }

    // Both image providers have to be settled before the component is created, because the icons
    // ask for their images while the scene loads.
    void init() {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        icons = new RecordingIconProvider;
        engine->addImageProvider(QStringLiteral("icon"), icons);
        kit::install_image_providers(*engine);  // keeps the recording one
        QQmlComponent component(engine.get());
        component.setData(scene, QUrl());
        // The caller owns what create() returns. If the scene does not compile, or its root is not
        // a window, the cast gives null and the check below prints the QML errors.
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->show();
        // Until the window is exposed nothing is rendered, and the frame waits and grabs in the
        // tests depend on rendering.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Runs after failed tests as well. The theme is shared by the whole process and the screenshot
    // test ends in dark, so without the reset later tests would start in the wrong colours.
    void cleanup() {
        window.reset();
        engine.reset();
        appearance::set_theme("light");
    }

    void typing_edits_and_enter_accepts() {
        focus("name");
        QObject* name = find("name");
        // The string form of SIGNAL is needed because these signals are reached through a plain
        // QObject, with no C++ class to take a member pointer from.
        QSignalSpy edited(name, SIGNAL(edited()));
        QSignalSpy accepted(name, SIGNAL(accepted()));
        // The field has focus but is still empty: it is the text that hides the placeholder, not
        // the focus.
        QVERIFY(find("name-placeholder")->isVisible());
        type("Backlog");
        QCOMPARE(name->property("text").toString(), QStringLiteral("Backlog"));
        // One signal per key: "Backlog" has seven letters.
        QCOMPARE(edited.count(), 7);
        QVERIFY(!find("name-placeholder")->isVisible());
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
        // Text set by the owner is not an edit by the user.
        name->setProperty("text", QStringLiteral("  Done "));
        QCOMPARE(edited.count(), 7);
        // Trimming affects this property alone; text keeps its spaces, as the undo at the end of
        // this test shows.
        QCOMPARE(name->property("trimmed_text").toString(), QStringLiteral("Done"));
        // Select all and type over it: the editing keys are the field's own.
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        type("X");
        QCOMPARE(name->property("text").toString(), QStringLiteral("X"));
        // Typing over a selection is a single undo step: one Ctrl+Z removes the "X" and brings
        // back the whole replaced text, spaces included.
        QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(name->property("text").toString(), QStringLiteral("  Done "));
    }

    void length_cap_masking_and_disabled() {
        focus("short");
        type("abcdef");
        // With maximum_length at 3 the first three letters stay and the later keys are dropped.
        QCOMPARE(find("short")->property("text").toString(), QStringLiteral("abc"));

        QObject* secret = find("secret");
        QCOMPARE(secret->property("text").toString(), QStringLiteral("hunter2"));
        // The text property still gives the real password; what is drawn has one mask character
        // for each of its seven letters.
        const QString shown = secret->property("displayText").toString();
        QCOMPARE(shown.size(), 7);
        QVERIFY(!shown.contains(u'h'));

        QQuickItem* off = find("off");
        // The click must not move focus here, so the keys typed next go to whatever else holds it
        // and the text stays as it was.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(off));
        QVERIFY(!off->hasActiveFocus());
        type("zz");
        QCOMPARE(off->property("text").toString(), QStringLiteral("fixed"));
    }

    void multi_line_grows_then_scrolls() {
        focus("notes");
        QQuickItem* notes = find("notes");
        QQuickItem* flick = find("notes-flickable");
        QSignalSpy edited(notes, SIGNAL(edited()));
        // Follows from maximum_rows: 4 in the scene. The empty field's height is the yardstick for
        // the growth checks below.
        const qreal maximum = notes->property("maximum_height").toReal();
        const qreal one_line = notes->height();
        QVERIFY(one_line > 0 && one_line < maximum);
        // An empty field keeps room for its minimum of rows.
        notes->setProperty("minimum_rows", 3);
        // Compared loosely rather than with 3 * one_line, since any fixed space around the text
        // counts once in both heights.
        QVERIFY(notes->height() > 2 * one_line);
        notes->setProperty("minimum_rows", 1);
        QCOMPARE(notes->height(), one_line);

        type("First");
        QCOMPARE(notes->height(), one_line);
        // At least one signal per letter; unlike the single-line field, the exact number is not
        // pinned down.
        QVERIFY(edited.count() >= 5);
        QTest::keyClick(window.get(), Qt::Key_Return);
        type("Second");
        // Polled, because the new height may arrive with a later layout pass rather than with the
        // key press.
        QTRY_VERIFY(notes->height() > one_line);
        const qreal two_lines = notes->height();
        QVERIFY(two_lines < maximum);
        // Below its maximum everything shows: nothing to scroll.
        QCOMPARE(flick->property("contentHeight").toReal(), flick->height());
        // Eight more lines on top of the two already there make ten, well past the four rows
        // allowed. The newlines add up to 1 + 8 = 9, which is checked below.
        for (int line = 0; line < 8; ++line) {
            QTest::keyClick(window.get(), Qt::Key_Return);
            type("More");
        }
        QTRY_COMPARE(notes->height(), maximum);
        // The rest scrolls, and the cursor on the last line stays in view.
        QVERIFY(flick->property("contentHeight").toReal() > flick->height());
        // A positive offset means the view has moved down after the cursor instead of staying at
        // the first line.
        QTRY_VERIFY(flick->property("contentY").toReal() > 0);
        QCOMPARE(notes->property("text").toString().count(u'\n'), 9);

        // A long line wraps instead of running out of the field.
        notes->setProperty("text", QString(200, u'w').replace(u'w', QStringLiteral("word ")));
        // 200 times "word " is a single paragraph of 1000 characters without a newline, so it can
        // fill the maximum height only by wrapping.
        QTRY_COMPARE(notes->height(), maximum);
        QVERIFY(flick->property("contentWidth").toReal() <= flick->width());
    }

    void scroll_area_scrolls() {
        QQuickItem* area = find("scroll");
        QVERIFY(area);
        // 40 rows of 25 make 1000, and less the 200 in view that leaves 800 as the furthest
        // offset.
        QCOMPARE(area->property("content_height").toReal(), 1000.0);
        QCOMPARE(area->property("max_y").toReal(), 800.0);
        QVERIFY(find("scroll-vbar")->isVisible());
        // The content is exactly as wide as the area, and this area is not horizontal.
        QVERIFY(!find("scroll-hbar")->isVisible());

        // Targets are clamped to 0..800: 300 is taken as it is, 5000 becomes 800 and -20 becomes
        // 0. The last case also leaves the area at the top, where the next steps start.
        struct Case { qreal to; qreal expected; };
        for (const Case c : {Case{300, 300}, Case{5000, 800}, Case{-20, 0}}) {
            // Functions declared in QML take their arguments as QVariant; with another argument
            // type the call would not find its match.
            QMetaObject::invokeMethod(area, "scroll_to", Q_ARG(QVariant, c.to));
            QCOMPARE(area->property("content_y").toReal(), c.expected);
        }
        // Least movement to show a range: down to its bottom, back up to its top.
        QMetaObject::invokeMethod(area, "ensure_visible", Q_ARG(QVariant, 500), Q_ARG(QVariant, 525));
        // From the top, 0..200 is in view. Showing 500..525 by the least movement puts 525 on the
        // bottom edge: 525 - 200 = 325.
        QCOMPARE(area->property("content_y").toReal(), 325.0);
        QMetaObject::invokeMethod(area, "ensure_visible", Q_ARG(QVariant, 400), Q_ARG(QVariant, 425));
        // 325..525 is in view and already holds 400..425, so nothing moves.
        QCOMPARE(area->property("content_y").toReal(), 325.0);
        QMetaObject::invokeMethod(area, "ensure_visible", Q_ARG(QVariant, 100), Q_ARG(QVariant, 125));
        // 100 lies above the view, so this time the top of the range lands on the top edge.
        QCOMPARE(area->property("content_y").toReal(), 100.0);

        // Dragging the content does not scroll it: presses and drags belong to the content.
        QMetaObject::invokeMethod(area, "scroll_to", Q_ARG(QVariant, 0));
        const QPoint middle = centre_of(area);
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, middle);
        // 100 pixels upwards in steps of 10, like a hand would do it: far enough to scroll any
        // view that took drags.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window.get(), middle - QPoint(0, 10 * step));
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, middle - QPoint(0, 100));
        // Gives a flick or animation time to show itself; comparing at once could miss a late
        // movement.
        QTest::qWait(100);
        QCOMPARE(area->property("content_y").toReal(), 0.0);

        // The thumb takes its hover colour under the pointer.
        QQuickItem* bar = find("scroll-vbar");
        // The thumb has no name of its own to look up, so it is reached through the bar's
        // contentItem.
        auto* thumb = qvariant_cast<QQuickItem*>(bar->property("contentItem"));
        auto& theme = kit::Theme::instance();
        QCOMPARE(thumb->property("color").value<QColor>(), theme.color("scrollbar.thumb.background"));
        QTest::mouseMove(window.get(), centre_of(thumb));
        QTRY_COMPARE(thumb->property("color").value<QColor>(), theme.color("scrollbar.thumb.hover.background"));
    }

    // The values in each row follow the order of the columns, and wheel_scrolling() fetches them
    // by these names. A null pixel delta stands for a plain mouse wheel, which reports angles
    // alone.
    void wheel_scrolling_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPointF>("expected");  // content x and y after one event from the start
        // 20 pixels per line times the platform's lines per notch, so 60 where that setting is 3.
        // Reading the setting keeps the rows right on machines configured differently.
        const qreal notch = 20.0 * QGuiApplication::styleHints()->wheelScrollLines();
        QTest::newRow("wheel down a notch") << QByteArray("scroll") << QPoint() << QPoint(0, -120) << false << QPointF(0, notch);
        QTest::newRow("wheel up at the top") << QByteArray("scroll") << QPoint() << QPoint(0, 120) << false << QPointF(0, 0);
        // 120 angle units are one notch, so 12 are a tenth of it: 6 pixels at 3 lines per notch.
        // Small steps are neither rounded up to a notch nor lost.
        QTest::newRow("fine wheel") << QByteArray("scroll") << QPoint() << QPoint(0, -12) << false << QPointF(0, notch / 10);
        // Pixel deltas win over angles: taken as an angle, 37 would give 37/120 of a notch, not 37
        // pixels.
        QTest::newRow("touchpad pixels") << QByteArray("scroll") << QPoint(0, -37) << QPoint(0, -37) << false << QPointF(0, 37);
        QTest::newRow("touchpad past the end") << QByteArray("scroll") << QPoint(0, -5000) << QPoint(0, -5000) << false << QPointF(0, 800);
        QTest::newRow("sideways ignored when vertical") << QByteArray("scroll") << QPoint(-30, 0) << QPoint(-30, 0) << false << QPointF(0, 0);
        QTest::newRow("wide: sideways swipe") << QByteArray("wide") << QPoint(-30, 0) << QPoint(-30, 0) << false << QPointF(30, 0);
        // The larger, sideways part counts alone: 30, not 30 + 10. The content is as high as its
        // area, so y stays at 0.
        QTest::newRow("wide: diagonal swipe") << QByteArray("wide") << QPoint(-30, -10) << QPoint(-30, -10) << false << QPointF(30, 0);
        // Shift turns the vertical wheel into sideways movement of the same length.
        QTest::newRow("wide: shift+wheel") << QByteArray("wide") << QPoint() << QPoint(0, -120) << true << QPointF(notch, 0);
    }
    void wheel_scrolling() {
        QFETCH(QByteArray, name);
        QFETCH(QPoint, pixels);
        QFETCH(QPoint, angle);
        QFETCH(bool, shift);
        QFETCH(QPointF, expected);
        // Each row gets a new window from init(), so the area starts at 0, 0 and the expected
        // position is the effect of this one event.
        QQuickItem* area = find(name.constData());
        QVERIFY(area);
        const QPointF at = centre_of(area);
        QWheelEvent event(at, window->mapToGlobal(at), pixels, angle, Qt::NoButton,
                          shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered before the call returns, so the position is compared without waiting.
        QCoreApplication::sendEvent(window.get(), &event);
        QCOMPARE(QPointF(area->property("content_x").toReal(), area->property("content_y").toReal()), expected);
    }

    void icons_are_drawn_in_their_colour() {
        QQuickItem* trash = find("trash");
        QQuickItem* check = find("check");
        // A colour no other test draws in, so that the engine's own image cache cannot answer.
        const QColor tint("#c02818");
        trash->setProperty("color", tint);
        QTRY_COMPARE(trash->property("status").toInt(), 1);  // Image.Ready
        QTRY_COMPARE(check->property("status").toInt(), 1);
        // The size the icon reports stays in logical pixels, whatever size the provider was asked
        // for.
        QCOMPARE(trash->property("source_size").toSize(), QSize(24, 24));
        // Rendered for the screen's pixels, not scaled up from logical ones (the scaled run of
        // this test has a device pixel ratio of 2).
        const qreal ratio = window->devicePixelRatio();
        // 24 logical pixels at a ratio of 2 are 48 device pixels.
        const QSize device_size(qRound(24 * ratio), qRound(24 * ratio));
        QVERIFY2(icons->requested.contains(device_size), qPrintable(QString::number(ratio)));
        const QImage shot = window->grabWindow();
        // The grabbed image is in device pixels, so both the position and the size of the icon's
        // box are scaled.
        const QRect box = QRectF(scene_rect(trash).topLeft() * ratio, scene_rect(trash).size() * ratio).toRect();
        // Counts exact matches of the tint. Antialiased edge pixels are blends and do not count,
        // hence a low threshold that asks for solid strokes rather than a certain shape.
        int red = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                red += shot.pixelColor(x, y).rgb() == tint.rgb();
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
        // The default colour is the theme's text colour.
        QCOMPARE(check->property("color").value<QColor>(), kit::Theme::instance().color("foreground"));
    }

    // A button's icon comes before its label at the label's size, in the label's colour; a
    // button without text is the icon alone within its side padding.
    void buttons_draw_their_icon_before_the_label() {
        // The positions and sizes compared below have to come from a finished layout.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QQuickItem* with_icon = find("with-icon");
        QQuickItem* icon = find("with-icon-icon");
        QVERIFY(with_icon && icon && icon->isVisible());
        // The icon is a square as wide as the label's font is high in pixels.
        const int size = with_icon->property("style").value<QFont>().pixelSize();
        QCOMPARE(icon->width(), qreal(size));
        QCOMPARE(icon->property("name").toString(), QStringLiteral("trash"));
        QTRY_COMPARE(icon->property("status").toInt(), 1);  // Image.Ready
        QQuickItem* label = nullptr;
        // The label has no name, so it is picked out among the icon's siblings by its class. The
        // class name is given as a string because QQuickText is not part of Qt's public headers.
        for (QQuickItem* child : icon->parentItem()->childItems())
            if (child->inherits("QQuickText")) label = child;
        QVERIFY(label && label->isVisible());
        QVERIFY(scene_rect(icon).right() <= scene_rect(label).left());
        QCOMPARE(icon->property("color").value<QColor>(), label->property("color").value<QColor>());
        // Strictly more than the two together, as the gap between them and the padding come on
        // top.
        QVERIFY(with_icon->implicitWidth() > label->implicitWidth() + icon->width());

        QQuickItem* icon_only = find("icon-only");
        QQuickItem* only_icon = find("icon-only-icon");
        QVERIFY(only_icon && only_icon->isVisible());
        // The text item still exists in a button without text; it has to be hidden so that it
        // takes no room.
        for (QQuickItem* child : only_icon->parentItem()->childItems())
            if (child->inherits("QQuickText")) QVERIFY(!child->isVisible());
        // side_padding is 6 in the scene, once on each side.
        QCOMPARE(icon_only->implicitWidth(), only_icon->width() + 2 * 6);
    }

    // A ghost button has neither fill nor border until the pointer is over it.
    void a_ghost_button_shows_its_fill_only_when_hovered() {
        QQuickItem* ghost = find("ghost");
        QVERIFY(ghost);
        // The corner lies outside the column, which starts at 16, 16, so the button begins without
        // hover.
        QTest::mouseMove(window.get(), QPoint(1, 1));
        QTRY_COMPARE(ghost->property("color").value<QColor>().alpha(), 0);
        // border is a grouped property: its width is read from the object behind it.
        QCOMPARE(ghost->property("border").value<QObject*>()->property("width").toReal(), 0.0);
        QTest::mouseMove(window.get(), centre_of(ghost));
        QTRY_COMPARE(ghost->property("color").value<QColor>(), kit::Theme::instance().color("accent.background"));
        QTest::mouseMove(window.get(), QPoint(1, 1));
    }

    void tooltip_follows_the_mouse() {
        QQuickItem* button = find("delete");
        QObject* tip = find("delete-tip");
        QVERIFY(button && tip);
        QTest::mouseMove(window.get(), centre_of(button));
        // Checked straight after the move: the tip has a delay of 150 ms, so showing already would
        // mean the delay is ignored.
        QVERIFY(!tip->property("shown").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("shown").toBool(), 3000);
        // Below the button, inside the window, in the tooltip's text size.
        auto* label = qvariant_cast<QQuickItem*>(tip->property("label"));
        const QRectF label_box = scene_rect(label);
        QVERIFY(label_box.top() >= scene_rect(button).bottom());
        QVERIFY(QRectF(0, 0, window->width(), window->height()).contains(label_box));
        // 0.8125 rem at 16 pixels per rem is 13 pixels.
        QCOMPARE(label->property("font").value<QFont>().pixelSize(), qRound(16 * 0.8125));
        const qreal one_line = label->height();

        QTest::mouseMove(window.get(), QPoint(5, window->height() - 5));
        // Unlike showing, hiding has no delay, so there is no polling here.
        QVERIFY(!tip->property("shown").toBool());
        // The popup is dropped while hidden and built again on the next showing.
        QTRY_VERIFY(tip->property("label").value<QQuickItem*>() == nullptr);

        // A long text wraps at 20 rem instead of running across the window.
        QObject* long_tip = find("check-tip");
        QTest::mouseMove(window.get(), centre_of(find("check")));
        QTRY_VERIFY_WITH_TIMEOUT(long_tip->property("shown").toBool(), 3000);
        auto* long_label = qvariant_cast<QQuickItem*>(long_tip->property("label"));
        // 20 rem at 16 pixels each is 320 pixels.
        QVERIFY(long_label->width() <= 16 * 20);
        QVERIFY(long_label->property("lineCount").toInt() >= 2);
        QVERIFY(long_label->height() >= 2 * one_line);
        QVERIFY(QRectF(0, 0, window->width(), window->height()).contains(scene_rect(long_label)));
        QTest::mouseMove(window.get(), QPoint(5, window->height() - 5));
        QVERIFY(!long_tip->property("shown").toBool());

        // A press hides it and it stays hidden while the pointer rests there.
        QTest::mouseMove(window.get(), centre_of(button));
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("shown").toBool(), 3000);
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(button));
        QVERIFY(!tip->property("shown").toBool());
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(button));
        // More than twice the tip's 150 ms delay: had the press or release restarted the timer,
        // the tip would be back by now.
        QTest::qWait(400);
        QVERIFY(!tip->property("shown").toBool());
    }

    // Tooltips show only where the target itself shows under the pointer.
    void tooltips_only_where_the_target_shows() {
        QObject* shown_tip = find("shown-part-tip");
        QObject* cut_tip = find("cut-part-tip");
        QTest::mouseMove(window.get(), centre_of(find("shown-part")));
        QTRY_VERIFY_WITH_TIMEOUT(shown_tip->property("shown").toBool(), 3000);
        // Cut off by the clipping box: the pointer is over whatever lies there instead.
        QTest::mouseMove(window.get(), centre_of(find("cut-part")));
        // The hidden rectangle starts 60 below the top of a box 40 high, so its centre falls into
        // the "wide" scroll area underneath the box.
        QVERIFY(!shown_tip->property("shown").toBool());
        // Several times the tip's 50 ms delay, so a tip that was going to show would have done so.
        QTest::qWait(300);
        QVERIFY(!cut_tip->property("shown").toBool());

        // Under a modal dialog's dim layer.
        auto* dialog = window->findChild<QObject*>(QStringLiteral("dialog"));
        QQuickItem* button = find("delete");
        QObject* button_tip = find("delete-tip");
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        // opened turns true when the dialog has finished appearing, so the dim layer is in place
        // before the pointer moves.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::mouseMove(window.get(), centre_of(button));
        QTest::qWait(400);
        QVERIFY(!button_tip->property("shown").toBool());
        // Targets inside the dialog still have theirs.
        QObject* dialog_tip = find("dialog-button-tip");
        QTest::mouseMove(window.get(), centre_of(find("dialog-button")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog_tip->property("shown").toBool(), 3000);
        QMetaObject::invokeMethod(dialog, "close");
        // While the dialog is still fading it can go on covering the button, so wait until it is
        // gone.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // One pixel aside from the point used under the dialog, so the button sees the pointer at
        // a new position.
        QTest::mouseMove(window.get(), centre_of(button) + QPoint(1, 0));
        QTRY_VERIFY_WITH_TIMEOUT(button_tip->property("shown").toBool(), 3000);
    }

    void hover_card_stays_open_on_the_way_into_it() {
        QQuickItem* chip = find("chip");
        QObject* card = find("chip-card");
        QTest::mouseMove(window.get(), centre_of(chip));
        QTRY_VERIFY_WITH_TIMEOUT(card->property("open").toBool(), 3000);
        // Looked up after the card has opened, since its content lives in a popup.
        QQuickItem* text = find("chip-card-text");
        QVERIFY(text && text->isVisible());
        // Strictly below the chip: there is a gap between them that the pointer has to cross.
        QVERIFY(scene_rect(text).top() > scene_rect(chip).bottom());

        // Across the gap and into the card: longer than the close delay, still open.
        QTest::mouseMove(window.get(), centre_of(chip) + QPoint(0, int(chip->height())));
        QTest::mouseMove(window.get(), centre_of(text));
        // Twice the close delay of 200 ms. Leaving the chip starts the way to closing, and
        // reaching the card must call it off.
        QTest::qWait(400);
        QVERIFY(card->property("open").toBool());

        // Out of both: it closes after its delay.
        QTest::mouseMove(window.get(), QPoint(5, window->height() - 5));
        // Still open right after the pointer leaves: the delay is what makes the crossing above
        // possible.
        QVERIFY(card->property("open").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!card->property("open").toBool(), 3000);

        // A press on the target puts it away at once.
        QTest::mouseMove(window.get(), centre_of(chip));
        QTRY_VERIFY_WITH_TIMEOUT(card->property("open").toBool(), 3000);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(chip));
        // Not polled: a press skips the close delay.
        QVERIFY(!card->property("open").toBool());
    }

    void screenshots_in_both_themes() {
        focus("name");
        type("Backlog");
        find("notes")->setProperty("text", QStringLiteral("A first line\nand a second one"));
        QTest::mouseMove(window.get(), centre_of(find("delete")));
        QObject* tip = find("delete-tip");
        QTRY_VERIFY_WITH_TIMEOUT(tip->property("shown").toBool(), 3000);
        // The hover card, open, in the same pictures.
        QTest::mouseMove(window.get(), centre_of(find("chip")));
        QTRY_VERIFY_WITH_TIMEOUT(find("chip-card")->property("open").toBool(), 3000);
        // Moving on to the chip has hidden the button's tip, so the pictures show the card without
        // it.
        QVERIFY(tip->property("shown").toBool() == false);
        for (const char* theme : {"light", "dark"}) {
            appearance::set_theme(theme);
            // The grab has to wait for a frame drawn after the switch, or it could still show the
            // previous theme.
            QVERIFY(test_support::wait_for_frame(window.get()));
            const QImage shot = window->grabWindow();
            QVERIFY(!shot.isNull());
            // The window's background follows the theme.
            QCOMPARE(shot.pixelColor(shot.width() - 4, shot.height() - 4).rgb(),
                     kit::Theme::instance().color("background").rgb());
            // One file per theme, such as kit_controls_dark.png.
            QVERIFY(shot.save(test_support::shot_path(QStringLiteral("kit_controls_%1.png").arg(QLatin1String(theme)))));
        }
    }
};

// Supplies main() with the application object and runs the slots. The include after it brings in
// moc's output, which a Q_OBJECT class defined in a .cpp needs in order to link.
QTEST_MAIN(KitControlsWindowTest)
#include "window_test.moc"
