// The date picker, the switch, the skeleton and the key hint in a real window: clicks and keys,
// the theme's colours on screen (light and dark screenshots go to /tmp), low-vision stillness.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "appearance.h"
#include "kit/date_picker.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

namespace {

// The lookup keys for find(): the tests reach these items by objectName. Names such as
// "switch-track" or "date-picker-heading" are not set here and come from inside the kit's
// components. The two switches differ in who owns the state: "switch" flips itself, "controlled"
// waits for its owner.
constexpr const char* scene = R"(
import QtQuick
import Vuro.Kit
Window {
    width: 360
    height: 480
    color: Theme.colors.background
    Column {
        x: 16; y: 16
        spacing: 12
        DatePicker { objectName: "picker"; width: 7 * 40 }
        Switch { objectName: "switch"; text: "Notify me" }
        Switch { objectName: "controlled"; controlled: true }
        Skeleton { objectName: "skeleton"; width: 200; height: 20 }
        KeyHint { objectName: "hint"; binding: "secondary-shift-z" }
        KeyHint { objectName: "action-hint"; action: "vuro::ScaleUp" }
    }
}
)";

}  // namespace

// init() builds a fresh engine, window and model before each test and cleanup() takes them down,
// so a test starts on December 2026 with nothing selected. Tests act through click() or key events
// and then look at both sides: properties and signals of the QML items, and the state of the C++
// model.
class DatePickerWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    // Made through the engine, so it has to go before the engine does.
    std::unique_ptr<QQuickWindow> window;
    // The picker item gets this as a raw pointer; cleanup() therefore destroys the window first
    // and the model last.
    std::unique_ptr<kit::DatePicker> model;

    // Gives null when no item has the name; month_buttons_and_keys() relies on that to show that a
    // day is gone.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    QPoint centre_of(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A missing item fails the test, but QVERIFY2 returns from this helper alone: the calling test
    // runs on to its next check.
    void click(const QString& name) {
        QQuickItem* item = find(name);
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(item));
    }
    // A pixel of a day's fill, clear of the number in its middle.
    QColor fill_of(const QImage& shot, const QString& name) {
        QQuickItem* item = find(name);
        if (!item) return {};
        // One fifth across: in an item 40 wide that is 8 from the left edge and 12 from the
        // middle.
        const QPointF at = item->mapToScene(QPointF(item->width() * 0.2, item->height() / 2));
        const qreal ratio = window->effectiveDevicePixelRatio();
        // The grabbed image counts device pixels, the scene logical ones: at a ratio of 2, x = 24
        // is read at pixel 48.
        return shot.pixelColor(qRound(at.x() * ratio), qRound(at.y() * ratio));
    }

private Q_SLOTS:
    void initTestCase() {
        // A failed QVERIFY ends this function, so appearance does not start without the private
        // config.
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    void init() {
        appearance::set_theme("light");
        engine = std::make_unique<QQmlEngine>();
        // Has to come before setData(), which compiles the scene and resolves its Vuro.Kit import.
        qml_plugins::prepare(*engine);
        QQmlComponent component(engine.get());
        component.setData(scene, QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        // A fixed date keeps the test independent of the clock: the heading starts at December
        // 2026 and the keyboard's cursor on the 16th. With no parent given, the unique_ptr is the
        // one owner.
        model = std::make_unique<kit::DatePicker>(QDate(2026, 12, 16), nullptr);
        model->set_disabled_rule([](QDate day) { return day == QDate(2026, 12, 10); });
        find("picker")->setProperty("model", QVariant::fromValue(model.get()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() {
        // The order matters: items first, since they point at the model and belong to the engine,
        // then the engine, then the model. The appearance settings are shared by the whole process
        // and would carry over into the next test.
        window.reset();
        engine.reset();
        model.reset();
        appearance::set_low_vision(false);
        appearance::set_theme("light");
    }

    void clicking_a_day_picks_it() {
        QQuickItem* picker = find("picker");
        // The signal is looked up by its text because the picker's own type is not visible here,
        // just QQuickItem.
        QSignalSpy picked(picker, SIGNAL(picked(QString)));
        QCOMPARE(find("date-picker-heading")->property("text").toString(), QString("December 2026"));
        click("date-picker-day-2026-12-17");
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QString("2026-12-17"));
        QCOMPARE(model->selected(), QDate(2026, 12, 17));

        // A day of the next month in the last row: picked, and its month comes up.
        click("date-picker-day-2027-01-02");
        // 31 December 2026 is a Thursday and 2 January 2027 the Saturday after it, so both share a
        // row whether weeks start on Sunday or on Monday.
        QCOMPARE(picked.count(), 2);
        QCOMPARE(picked.at(1).at(0).toString(), QString("2027-01-02"));
        QTRY_COMPARE(find("date-picker-heading")->property("text").toString(), QString("January 2027"));
    }

    void a_disabled_day_does_nothing() {
        QSignalSpy picked(find("picker"), SIGNAL(picked(QString)));
        click("date-picker-day-2026-12-10");
        // Gives a late signal time to arrive; without the wait a count of 0 would prove little.
        QTest::qWait(50);
        QCOMPARE(picked.count(), 0);
        QVERIFY(!model->selected());
        // Replacing the rule opens the cell up.
        model->set_disabled_rule({});
        click("date-picker-day-2026-12-10");
        QCOMPARE(picked.count(), 1);
    }

    void month_buttons_and_keys() {
        QSignalSpy picked(find("picker"), SIGNAL(picked(QString)));
        click("date-picker-next");
        QTRY_COMPARE(find("date-picker-heading")->property("text").toString(), QString("January 2027"));
        QVERIFY(find("date-picker-day-2027-01-31"));
        // 1 January 2027 is a Friday, so the days shown ahead of it reach back to late December,
        // not to the 15th.
        QVERIFY(!find("date-picker-day-2026-12-15"));
        click("date-picker-previous");
        click("date-picker-previous");
        QTRY_COMPARE(find("date-picker-heading")->property("text").toString(), QString("November 2026"));

        // Keys reach the model once the picker has focus: the cursor is on 16 November now.
        find("picker")->forceActiveFocus();
        QTRY_VERIFY(find("picker")->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_PageDown);  // 16 December
        QTest::keyClick(window.get(), Qt::Key_Up);        // 9 December
        QTest::keyClick(window.get(), Qt::Key_Right);     // 10 December is disabled: stays
        QTest::keyClick(window.get(), Qt::Key_Return);
        // The Right key had 10 December as its target. A cursor that entered it, or jumped over it
        // to the 11th, would not pick the 9th.
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), QString("2026-12-09"));
    }

    void the_locale_names_the_month() {
        find("picker")->setProperty("locale", "ru");
        QCOMPARE(find("date-picker-heading")->property("text").toString(), QString::fromUtf8("Декабрь 2026"));
        QCOMPARE(model->locale(), QString("ru"));
    }

    void switch_toggles_on_click_and_space() {
        QQuickItem* toggle = find("switch");
        QSignalSpy toggled(toggle, SIGNAL(toggled(bool)));
        click("switch");
        QCOMPARE(toggle->property("checked").toBool(), true);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        toggle->forceActiveFocus();
        QTest::keyClick(window.get(), Qt::Key_Space);
        QCOMPARE(toggle->property("checked").toBool(), false);
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);

        // Disabled, the switch ignores the click: the count stays at 2 and the state stays off.
        toggle->setProperty("enabled", false);
        click("switch");
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggle->property("checked").toBool(), false);
    }

    void controlled_switch_shows_only_what_its_owner_sets() {
        QQuickItem* toggle = find("controlled");
        QSignalSpy toggled(toggle, SIGNAL(toggled(bool)));
        click("controlled");
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggle->property("checked").toBool(), false);  // refused: stays off
        toggle->setProperty("checked", true);
        click("controlled");
        // Index 1 is the second click, asking for off. Had the owner's own write emitted
        // toggled(true), that would sit here instead.
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        QCOMPARE(toggle->property("checked").toBool(), true);
    }

    void switch_track_takes_the_theme_colours() {
        auto& theme = kit::Theme::instance();
        QQuickItem* track = find("switch-track");
        QVERIFY(track);
        QCOMPARE(track->property("color").value<QColor>(), theme.color("switch.background"));
        click("switch");
        QTRY_COMPARE(track->property("color").value<QColor>(), theme.color("primary.background"));
    }

    void low_vision_stops_the_motion() {
        QQuickItem* skeleton = find("skeleton");
        // Proves that the pulse was running; otherwise an opacity of 1.0 further down could mean
        // that it had not begun.
        QTRY_VERIFY(skeleton->opacity() < 0.95);  // pulsing
        appearance::set_low_vision(true);
        QTRY_COMPARE(skeleton->opacity(), 1.0);
        // Frames go on, and it stays still.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(skeleton->opacity(), 1.0);

        // The thumb is at its end at once.
        QQuickItem* track = find("switch-track");
        QQuickItem* thumb = track->childItems().first();
        click("switch");
        QVERIFY(test_support::wait_for_frame(window.get()));
        // The gap right of the thumb equals the gap above it: with a track 36 wide, a thumb 16
        // wide and y = 2, x must be 18.
        QCOMPARE(thumb->x() + thumb->width() + thumb->y(), track->width());
    }

    void key_hints_show_one_cap_per_key() {
        for (const auto& [name, keys] : {std::pair<QString, QStringList>{"hint", {"Ctrl", "Shift", "Z"}},
                                         {"action-hint", {"Ctrl", "="}}}) {
            QQuickItem* hint = find(name);
            QVERIFY(hint);
            QCOMPARE(hint->property("keys").toStringList(), keys);
            for (int i = 0; i < keys.size(); ++i) {
                QQuickItem* cap = find(name + "-key-" + QString::number(i));
                QVERIFY(cap);
                // A cap is at least square, even around a single letter.
                QVERIFY(cap->width() >= cap->height());
                QCOMPARE(cap->childItems().first()->property("text").toString(), keys[i]);
            }
        }
    }

    void selected_and_today_in_light_and_dark() {
        auto& theme = kit::Theme::instance();
        model->set_selected(QDate(2026, 12, 22));
        for (const char* mode : {"light", "dark"}) {
            appearance::set_theme(mode);
            if (QByteArray(mode) == "dark") {
                // The other look: Russian names and the keyboard's cursor ring on the selection.
                find("picker")->setProperty("locale", "ru");
                // Checked before the focus arrives, so the ring seen afterwards is due to the
                // focus and not to the selection.
                QVERIFY(!find("date-picker-day-2026-12-22-cursor")->isVisible());
                find("picker")->forceActiveFocus();
                QTRY_VERIFY(find("date-picker-day-2026-12-22-cursor")->isVisible());
            }
            // The grab must not catch a frame from before the theme change.
            QVERIFY(test_support::wait_for_frame(window.get()));
            const QImage shot = window->grabWindow();
            QVERIFY(shot.save(test_support::shot_path(QStringLiteral("date_picker_%1.png").arg(mode))));
            QCOMPARE(fill_of(shot, "date-picker-day-2026-12-22").rgb(), theme.color("primary.background").rgb());
            // The 23rd is neither selected nor the model's own date, so the window's background
            // shows there.
            QCOMPARE(fill_of(shot, "date-picker-day-2026-12-23").rgb(), theme.color("background").rgb());
        }
    }
};

QTEST_MAIN(DatePickerWindowTest)
#include "window_test.moc"
