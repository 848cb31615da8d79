// The measured reveal, the resize grip and the updating page's bar in real windows under Xvfb.

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "animation.h"
#include "appearance.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "resize_grip.h"
#include "reveal.h"
#include "updating.h"
#include "view_steps.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

using resize_grip::ResizeGripState;
using reveal::Reveal;

using namespace std::chrono_literals;

namespace {

// Drives the QML items in real windows and checks their geometry, pixels and frame requests. A
// test builds its scene with make_window, shows it, finds items by object name and waits for the
// state it checks; cleanup then drops the window and restores the scale, low vision and theme,
// which are process-wide. Grip tests replace time with FakeClock, so they move the clock and call
// frame() to step the animation. The program also has a second mode behind this flag: one test
// starts the executable again with it, because the outcome it expects ends the process.
constexpr const char* reveal_without_id_flag = "--reveal-without-id";

// A clock that moves only when told.
struct FakeClock {
    // Tests only ever add to this, so time in a test never runs backwards.
    animation::Instant now = animation::Instant{} + 1000s;
    std::function<animation::Instant()> source() {
        // Captures the object, not the value, so the grip sees each later change to `now` without
        // being given a new source.
        return [this] { return now; };
    }
};

// ease at x = 0.5
constexpr double ease_half = 0.80240;

}  // namespace

// Qt Test runs the private slots: initTestCase once, cleanup after each test and each data row. A
// slot ending in _data supplies the rows that its namesake reads with QFETCH.
class ViewHelpersTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    // Declared after the engine, so it is destroyed first: the scene in the window depends on the
    // engine.
    std::unique_ptr<QQuickWindow> window;

    // A window holding `body`; not shown yet, so that a test can watch its first frame.
    QQuickWindow* make_window(const QByteArray& body, int width = 400, int height = 400) {
        // Assigning destroys any earlier window. The result stays owned by `window`; callers get a
        // plain pointer and check for null before using the scene. The imports let a body name
        // Reveal and ResizeGrip directly and the theme as Kit.Theme.
        window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.App", width, height, body);
        return window.get();
    }
    // The wait runs the event loop, so frames may already have been drawn when this returns. A
    // test that needs the very first frame must connect before calling it.
    bool show() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    template <class T = QQuickItem>
    T* find(const char* name) {
        // Gives null both when no item has the name and when the item has another type, so callers
        // check the result where a missing item would otherwise crash.
        return qobject_cast<T*>(test_support::find_item(window->contentItem(), QString::fromLatin1(name)));
    }
    // Lets the window draw two frames from the scene as it is now: what a frame asks of the
    // next one has been drawn too.
    bool settle() {
        return test_support::wait_for_frame(window.get()) && test_support::wait_for_frame(window.get());
    }

private Q_SLOTS:
    // The private config is in place before appearance::init runs, and the engine is prepared
    // before any scene imports the modules. If the check here fails, Qt Test runs none of the
    // tests.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        qml_plugins::prepare(engine);
    }

    // Also runs after a failed check, so a test may return early without undoing its own settings.
    // The window goes first, so the resets that follow do not restyle a scene still on screen.
    void cleanup() {
        window.reset();
        kit::Theme::instance().set_scale(1.0);
        appearance::set_low_vision(false);
        appearance::set_theme("light");
    }

    // Records the reveal's height at every frame. The first must be 0, because the child has not
    // been measured yet; later ones settle at 120 × 0.5 = 60.
    void reveal_has_no_height_in_its_first_frame() {
        make_window(R"(
            Column {
                width: parent.width
                Reveal { objectName: "bar"; progress: 0.5; Rectangle { implicitHeight: 120; color: "red" } }
            })");
        QVERIFY(window);
        auto* reveal = find<Reveal>("bar");
        QVERIFY(reveal);
        std::vector<double> heights;
        // The signal comes just before the scene is handed to the renderer, so each entry is the
        // height that frame is drawn with. The direct connection reads it at that moment; a queued
        // one would read it later. It has to be made before show(), or the first frame is lost.
        connect(window.get(), &QQuickWindow::beforeSynchronizing, this,
            [&] { heights.push_back(reveal->height()); }, Qt::DirectConnection);
        QVERIFY(show());
        // Two frames are needed at least, so that front() and back() are different entries.
        QTRY_VERIFY(heights.size() >= 2);
        QCOMPARE(heights.front(), 0.0);
        QTRY_COMPARE(heights.back(), 60.0);
        // Measured once: the extra frame is asked for only when the height changes. The window
        // may still draw for reasons of its own (a late expose on a busy machine), so what is
        // checked is that no new measurement comes and every later frame keeps the height.
        QSignalSpy measured(reveal, &Reveal::measured_changed);
        // Entries before this index may still hold the 0 of the first frame; only those added from
        // here on must all be 60.
        const auto frames = heights.size();
        QVERIFY(settle());
        QCOMPARE(measured.count(), 0);
        for (auto i = frames; i < heights.size(); ++i) QCOMPARE(heights[i], 60.0);
    }

    void reveal_shows_measured_height_times_progress_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("height");
        QTest::newRow("hidden") << 0.0 << 0.0;
        QTest::newRow("half") << 0.5 << 60.0;
        QTest::newRow("whole") << 1.0 << 120.0;
    }
    // The reveal starts at 0.3, which is none of the row values, so every row makes a real change
    // after the first measurement. Row "half" goes from 0.3 to 0.5 and must end at 120 × 0.5 = 60.
    void reveal_shows_measured_height_times_progress() {
        QFETCH(double, progress);
        QFETCH(double, height);
        make_window(R"(
            Column {
                width: 300
                Reveal {
                    objectName: "bar"; progress: 0.3
                    Rectangle { objectName: "content"; implicitHeight: 120; color: "red" }
                }
                Rectangle { objectName: "below"; width: 10; height: 10 }
            })");
        QVERIFY(window);
        QVERIFY(show());
        auto* reveal = find<Reveal>("bar");
        QVERIFY(reveal);
        QTRY_VERIFY(reveal->measured());
        reveal->setProperty("progress", progress);
        QTRY_COMPARE(reveal->height(), height);
        // The whole width of its parent; the child keeps its natural height and is clipped.
        QCOMPARE(reveal->width(), 300.0);
        // The content is looked at after the reveal has its new height: even at progress 0 it must
        // still be 120 high, so hiding comes from clipping and not from squeezing the child.
        auto* content = find("content");
        QCOMPARE(content->width(), 300.0);
        QCOMPARE(content->height(), 120.0);
        QVERIFY(reveal->clip());
        // The column has no spacing, so the next item begins exactly where the visible part ends:
        // y is 60 for "half", not 120.
        QCOMPARE(find("below")->y(), height);
    }

    // Covers two causes of a new measurement: a width change that rewraps text, and a child whose
    // implicit height is set directly. Two reveals share the window to show that one does not
    // disturb the other.
    void reveal_measures_again_when_the_child_changes() {
        make_window(R"(
            Column {
                width: parent.width
                Reveal {
                    objectName: "text-bar"; progress: 1
                    Text {
                        objectName: "text"
                        wrapMode: Text.Wrap
                        font.pixelSize: 16
                        text: "A long line of words that wraps onto more lines when the window gets narrow."
                    }
                }
                Reveal {
                    objectName: "box-bar"; progress: 0.5
                    Rectangle { objectName: "box"; implicitHeight: 40; color: "blue" }
                }
            })",
            800, 400);
        QVERIFY(window);
        QVERIFY(show());
        auto* text_bar = find<Reveal>("text-bar");
        auto* box_bar = find<Reveal>("box-bar");
        auto* text = find("text");
        QTRY_VERIFY(text_bar->height() > 0);
        // Kept as the baseline for the resize below. At progress 1 the reveal is as high as the
        // text, so the two can be compared directly.
        const double wide = text_bar->height();
        QCOMPARE(wide, text->implicitHeight());

        // Narrower: the text wraps onto more lines and the reveal follows.
        window->resize(150, 400);
        // The resize arrives through the event loop. Waiting for the width first makes sure the
        // heights compared next belong to the narrow layout.
        QTRY_COMPARE(text_bar->width(), 150.0);
        QTRY_VERIFY(text_bar->height() > wide);
        QTRY_COMPARE(text_bar->height(), text->implicitHeight());
        QCOMPARE(text_bar->measured_height(), text->implicitHeight());

        // Each reveal keeps its own measurement.
        QCOMPARE(box_bar->measured_height(), 40.0);
        // Half of the measured 40; after the box grows to 200 the same progress gives 100.
        QCOMPARE(box_bar->height(), 20.0);

        // Content that grows is measured again.
        find("box")->setImplicitHeight(200);
        QTRY_COMPARE(box_bar->height(), 100.0);
        QCOMPARE(text_bar->height(), text->implicitHeight());
    }

    // Building such a reveal ends the process, so it is done in a child: this same executable,
    // started with the flag that main looks for.
    void reveal_without_id_stops_the_program() {
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child run without a display of its own; the rest of the
        // environment is inherited, apart from the variable removed next.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("SENTRY_DSN"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(reveal_without_id_flag)});
        QVERIFY(child.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash. The child's own
        // function returns 0 or 2, so 101 can only come from a stop before it got that far.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 101);
        QVERIFY2(child.readAllStandardError().contains("a reveal has an id"), "the message names the fault");
    }

    // The grip inside an owner's 12-wide handle at x 100.
    ResizeGripState* open_grip(FakeClock& clock, std::function<bool()> low_vision = [] { return false; }) {
        // The window is 240 × 200 and the handle takes its full height, so the grip's centre is at
        // (106, 100), the point that hover() and the pixel test use.
        make_window(R"(
            color: Kit.Theme.colors.background
            Item {
                objectName: "handle"
                property bool dragging: false
                x: 100; width: 12; height: parent.height
                ResizeGrip { grip_id: "rail-grip"; active: parent.dragging }
            })",
            240, 200);
        // Reports failure as null, since QVERIFY returns without a value and cannot be used in a
        // function that returns one. Callers check the state themselves.
        if (!window || !show()) return nullptr;
        auto* grip_item = find("rail-grip");
        if (!grip_item) return nullptr;
        auto* state = grip_item->property("grip").value<ResizeGripState*>();
        if (!state) return nullptr;
        // The sources can only be set once the scene exists, so one explicit frame follows to
        // bring the state onto the fake clock and the given low-vision answer before the test
        // reads it.
        state->set_clock(clock.source());
        state->set_low_vision_source(std::move(low_vision));
        state->frame();
        return state;
    }
    // Qt drops a move to where the pointer already is, which a new window may inherit from
    // the last one: step beside the target first.
    void hover(bool inside) {
        // x 106 is the middle of the handle (100 + 12 / 2); x 20 is well to its left.
        const QPoint target = inside ? QPoint(106, 100) : QPoint(20, 100);
        QTest::mouseMove(window.get(), target + QPoint(0, 3));
        QTest::mouseMove(window.get(), target);
    }

    // The state must ask for frames while the pill moves and stop when it stands still, at either
    // end. Otherwise an idle window would keep redrawing.
    void grip_shows_on_hover_and_requests_frames_only_while_moving() {
        FakeClock clock;
        auto* state = open_grip(clock);
        QVERIFY(state);
        auto* pill = find("rail-grip-pill");
        QVERIFY(pill);
        QCOMPARE(pill->width(), 4.0);
        QCOMPARE(pill->height(), 40.0);
        QCOMPARE(pill->opacity(), 0.0);

        // Created after open_grip, so requests made while the window opened are not counted.
        QSignalSpy frames(state, &ResizeGripState::frame_requested);
        QVERIFY(settle());
        QCOMPARE(frames.count(), 0);  // at rest

        hover(true);
        QTRY_VERIFY(state->hovered());
        QVERIFY(state->running());
        // The clock stands still, so the frames keep coming without any other activity.
        QTRY_VERIFY(frames.count() >= 3);

        // Half of the 200 ms run, where the ease curve is at about 0.802. The next 100 ms complete
        // it, and the pill has grown from 40 to 56.
        clock.now += 100ms;
        state->frame();
        QVERIFY(std::abs(state->value() - ease_half) < 1e-3);
        clock.now += 100ms;
        state->frame();
        QCOMPARE(state->value(), 1.0);
        QVERIFY(!state->running());
        QCOMPARE(pill->height(), 56.0);
        QCOMPARE(pill->opacity(), 1.0);

        frames.clear();
        QVERIFY(settle());
        QCOMPARE(frames.count(), 0);  // shown and still
    }

    // The pointer leaves at about 0.802. The way back starts from that value and takes a full 200
    // ms of its own, so after 100 ms the value is 0.802 × (1 − 0.802), about 0.159.
    void grip_leaving_halfway_reverses_from_the_current_value() {
        FakeClock clock;
        auto* state = open_grip(clock);
        QVERIFY(state);
        hover(true);
        QTRY_VERIFY(state->hovered());
        clock.now += 100ms;
        state->frame();
        const double reached = state->value();
        // Makes sure the pill really is partway; from 0 or 1 the checks below could not tell a
        // smooth reversal from a jump.
        QVERIFY(reached > 0.5 && reached < 1.0);

        hover(false);
        QTRY_VERIFY(!state->hovered());
        // The clock has not moved since the last frame, so any difference here would be a visible
        // jump.
        QCOMPARE(state->value(), reached);
        clock.now += 100ms;
        state->frame();
        QVERIFY(std::abs(state->value() - reached * (1 - ease_half)) < 1e-3);
        clock.now += 100ms;
        state->frame();
        QCOMPARE(state->value(), 0.0);
        QCOMPARE(find("rail-grip-pill")->height(), 40.0);
    }

    // Either the pointer or the owner's drag is enough to keep the pill; it fades only when both
    // are gone.
    void grip_stays_while_the_owner_drags() {
        FakeClock clock;
        auto* state = open_grip(clock);
        QVERIFY(state);
        auto* handle = find("handle");
        hover(true);
        QTRY_VERIFY(state->hovered());
        handle->setProperty("dragging", true);
        // No wait is needed: setting the property updates the binding on `active` at once.
        QVERIFY(state->active());
        clock.now += 200ms;
        state->frame();
        QCOMPARE(state->value(), 1.0);

        hover(false);
        QTRY_VERIFY(!state->hovered());
        // 500 ms is longer than the whole fade, so a fade begun when the pointer left would have
        // reached 0 by now.
        clock.now += 500ms;
        state->frame();
        QCOMPARE(state->value(), 1.0);
        QVERIFY(!state->running());

        // No event loop runs between this and the single frame 200 ms later, so the fade has to
        // start with the property change itself. If it started in frame(), the value would still
        // be 1.
        handle->setProperty("dragging", false);
        clock.now += 200ms;
        state->frame();
        QCOMPARE(state->value(), 0.0);
    }

    void grip_in_low_vision_jumps_without_frames_data() {
        QTest::addColumn<bool>("from_preferences");
        QTest::newRow("injected") << false;
        QTest::newRow("preference") << true;
    }
    // Both rows must behave alike: one injects a fixed answer, the other goes through the real
    // preference. The clock is never moved and frame() is not called after the hover, so the value
    // has to jump with the pointer event.
    void grip_in_low_vision_jumps_without_frames() {
        QFETCH(bool, from_preferences);
        FakeClock clock;
        ResizeGripState* state;
        if (from_preferences) {
            // Set before the window opens, so the grip is in low vision from its first step;
            // cleanup switches it off.
            appearance::set_low_vision(true);
            QVERIFY(ui::low_vision());
            state = open_grip(clock, [] { return ui::low_vision(); });
        } else {
            state = open_grip(clock, [] { return true; });
        }
        QVERIFY(state);
        QSignalSpy frames(state, &ResizeGripState::frame_requested);
        hover(true);
        QTRY_VERIFY(state->hovered());
        QCOMPARE(state->value(), 1.0);
        QVERIFY(!state->running());
        hover(false);
        QTRY_VERIFY(!state->hovered());
        QCOMPARE(state->value(), 0.0);
        QVERIFY(settle());
        QCOMPARE(frames.count(), 0);
    }

    // Sizes are multiplied by the scale: 4 × 1.5 = 6 wide, 40 × 1.5 = 60 high at rest and 56 × 1.5
    // = 84 when shown. The width does not change with the animation.
    void grip_follows_the_interface_scale() {
        kit::Theme::instance().set_scale(1.5);
        FakeClock clock;
        auto* state = open_grip(clock);
        QVERIFY(state);
        auto* pill = find("rail-grip-pill");
        QCOMPARE(pill->width(), 6.0);
        QCOMPARE(pill->height(), 60.0);
        hover(true);
        QTRY_VERIFY(state->hovered());
        clock.now += 200ms;
        state->frame();
        QCOMPARE(pill->height(), 84.0);
        QCOMPARE(pill->width(), 6.0);
    }

    void grip_is_drawn_in_the_primary_colour_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("primary");
        QTest::newRow("light") << QStringLiteral("light") << QColor("#2C56E0");
        QTest::newRow("dark") << QStringLiteral("dark") << QColor("#8AA8FF");
    }
    // Compares real pixels in both themes. The theme is set before the window is built, and the
    // pill is brought to full opacity, so the colour must match exactly, with no blending.
    void grip_is_drawn_in_the_primary_colour() {
        QFETCH(QString, theme);
        QFETCH(QColor, primary);
        appearance::set_theme(theme.toStdString());
        FakeClock clock;
        auto* state = open_grip(clock);
        QVERIFY(state);
        hover(true);
        QTRY_VERIFY(state->hovered());
        clock.now += 200ms;
        state->frame();
        QVERIFY(settle());
        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(test_support::shot_path(QStringLiteral("grip-%1.png").arg(theme))));
        // The grabbed image is in device pixels while the scene is laid out in logical ones, so
        // every lookup is scaled.
        const qreal ratio = shot.devicePixelRatio();
        auto pixel = [&](double x, double y) { return shot.pixelColor(int(x * ratio), int(y * ratio)); };
        // The handle is 12 wide at x 100: the pill's centre is at (106, 100), 4 × 56.
        QCOMPARE(pixel(106, 100).rgb(), primary.rgb());
        // The shown pill reaches 28 from its centre, so 26 is still inside, near the lower end.
        QCOMPARE(pixel(106, 100 + 26).rgb(), primary.rgb());
        // The ring: a faint band of the same colour around the pill, then the background.
        const QColor background = kit::Theme::instance().color(QStringLiteral("background"));
        // The pill's right edge is at 106 + 2 = 108, so x 109 is the first point tested outside
        // it.
        const QColor ring = pixel(109, 100);
        QVERIFY2(ring.rgb() != primary.rgb() && ring.rgb() != background.rgb(), "the ring shows beside the pill");
        // y 64, eight above the pill's top at 72. The point checked after it, x 115, lies beyond
        // the handle, which ends at 112.
        QCOMPARE(pixel(106, 100 - 28 - 8).rgb(), background.rgb());
        QCOMPARE(pixel(115, 100).rgb(), background.rgb());
    }

    // Ties the QML to the C++ step function, whose own values are tested without a window. The
    // view is not put in a window either: x and width are read straight after `t` is set.
    void updating_page_bar_slides_by_the_step_function() {
        kit::Theme::instance().set_scale(1.5);
        // Declared before the view, so the view, which holds a pointer to it as its model, is
        // destroyed first.
        updating::UpdatingPage page(nullptr);
        QQmlComponent component(&engine, qml_plugins::view_url("UpdatingView"));
        std::unique_ptr<QObject> view(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&page)}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(view.get());
        auto* bar = test_support::find_item(item, QStringLiteral("progress-slide"));
        QVERIFY(bar);
        // At scale 1.5 the three positions are −135, −11.25 and 360: from left of the track to its
        // right end.
        for (double t : {0.0, 0.25, 1.0}) {
            bar->setProperty("t", t);
            QCOMPARE(bar->x(), view_steps::sliding_bar_left(t, 1.5));
        }
        // The bar's unscaled 90 times 1.5, the same 90 by which it starts left of the track.
        QCOMPARE(bar->width(), 135.0);
    }
};

// The child of reveal_without_id_stops_the_program: builds a reveal that has no id.
static int reveal_without_id(int argc, char** argv) {
    // Runs in a process of its own, so it needs its own application and engine; nothing from the
    // test class exists here.
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    qml_plugins::prepare(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vuro.App\nItem { Reveal { progress: 1; Item {} } }", QUrl());
    std::unique_ptr<QObject> item(component.create());
    // 0 means the reveal was built and 2 that the component failed to load. Neither is the 101 the
    // parent expects, so both make its test fail.
    return item ? 0 : 2;
}

int main(int argc, char** argv) {
    // Decided before anything else: the child builds its own application, and Qt Test would reject
    // the flag as an unknown option.
    if (argc > 1 && std::string_view(argv[1]) == reveal_without_id_flag) return reveal_without_id(argc, argv);
    // Frames on the GUI thread, so a test can watch each one.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Follows the render loop setting above, which has to be in the environment before any window
    // starts to render.
    QGuiApplication app(argc, argv);
    ViewHelpersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "view_helpers_qt_test.moc"
