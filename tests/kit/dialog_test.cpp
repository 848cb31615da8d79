// The kit's dialog in a real window: counted by the window root while open, closed by Escape,
// kept by a dialog that only its own buttons may close, and without animation in low vision.

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "kit/dialog_slot.h"
#include "kit/layers.h"
#include "kit/theme.h"
#include "qml_plugins.h"

// Each test builds its own engine and window. The members are declared in dependency order, so
// destruction runs dialog, window, engine, the same order that cleanup uses.
class DialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> dialog;

    // Builds a dialog from inline QML inside a 600 by 400 window and leaves it closed; the tests
    // open it themselves. The flag is pasted into the QML text, so the dialog has its value from
    // creation on.
    void open_scene(bool modal_only) {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(600, 400);
        QQmlComponent component(engine.get());
        component.setData(QByteArray("import QtQuick\nimport Vuro.Kit\n"
                                     "Dialog { objectName: \"test-dialog\"; title: \"Delete the task?\"; modal_only: ") +
                              (modal_only ? "true" : "false") + " ; Label { text: \"It cannot be undone.\" } }",
                          QUrl());
        // The parent is passed as an initial property so that the dialog already belongs to the
        // window's content when its bindings are first evaluated.
        dialog.reset(component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}}));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        // Key events go to the active window, so the Escape tests depend on this wait and not just
        // on the window being exposed.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also when one has failed.
    // The dialog goes first because it lives in the window and was made by the engine.
    void cleanup() {
        dialog.reset();
        window.reset();
        engine.reset();
        // The theme is a process-wide object, so a test that turned low vision on would otherwise
        // change the animations of the next one.
        kit::Theme::instance().set_low_vision(false);
        // Checked after the dialog is gone, so a dialog that stays counted after its end fails the
        // test that left it behind.
        QCOMPARE(kit::Toasts::instance().dialog_count(), 0);
    }

    void counted_while_open_and_closed_by_escape() {
        open_scene(false);
        // Creating a dialog must not count it; the count goes up on opening.
        QCOMPARE(kit::Toasts::instance().dialog_count(), 0);
        QMetaObject::invokeMethod(dialog.get(), "open");
        // The dialog reports opened at the end of its enter transition, so the test polls instead
        // of checking once.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(kit::Toasts::instance().dialog_count(), 1);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(kit::Toasts::instance().dialog_count(), 0);
    }

    void only_its_buttons_close_a_modal_only_dialog() {
        open_scene(true);
        QMetaObject::invokeMethod(dialog.get(), "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Nothing is expected to happen, so there is no change to poll for. The pause gives a
        // wrongly started close time to show up before the checks.
        QTest::qWait(50);
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(kit::Toasts::instance().dialog_count(), 1);
        // The zero count in cleanup is what verifies this.
        dialog.reset();  // a dialog destroyed while open is no longer counted
    }

    void low_vision_opens_at_once() {
        // Set before the scene is built, so the dialog is in low vision from its creation.
        kit::Theme::instance().set_low_vision(true);
        open_scene(false);
        QMetaObject::invokeMethod(dialog.get(), "open");
        // No enter transition: fully shown on the next event-loop turn, not 250 ms later.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("opacity").toDouble(), 1.0, 100);
        QVERIFY(dialog->property("opened").toBool());
        QMetaObject::invokeMethod(dialog.get(), "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    // The progress bar: the fill follows the value (clamped); indeterminate shows the segment.
    void progress_bar_fill_and_segment() {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Vuro.Kit\nProgressBar { objectName: \"bar\"; width: 200 }", QUrl());
        // A local owner: the bar is destroyed at the end of the function, before cleanup releases
        // the engine. No window is needed, because only properties are read.
        std::unique_ptr<QObject> bar(component.create());
        QVERIFY2(bar, qPrintable(component.errorString()));
        auto* fill = bar->findChild<QQuickItem*>(QStringLiteral("bar-fill"));
        auto* segment = bar->findChild<QQuickItem*>(QStringLiteral("bar-segment"));
        // The widths below are compared right after each change. With an animation running, the
        // fill would still be on its way to the new width.
        kit::Theme::instance().set_low_vision(true);  // no width animation
        // The bar is 200 wide and value is a percentage, so 50 gives 100. A value of 150 is held
        // at 100 and fills all 200, and -5 is held at 0. The first element is spelled out as a
        // std::pair because the compiler takes the list's type from it.
        for (const auto& [value, width] : {std::pair{50.0, 100.0}, {0.0, 0.0}, {150.0, 200.0}, {-5.0, 0.0}}) {
            bar->setProperty("value", value);
            QCOMPARE(fill->width(), width);
        }
        QVERIFY(fill->isVisible() && !segment->isVisible());
        bar->setProperty("indeterminate", true);
        QVERIFY(!fill->isVisible() && segment->isVisible());
    }

    // The small form is lower, has less padding and a smaller label than the default form.
    void a_small_button_is_compact() {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Vuro.Kit\n"
                          "Row { Button { objectName: \"full\"; text: \"All actions\" }"
                          " Button { objectName: \"small\"; small: true; text: \"All actions\" } }",
                          QUrl());
        std::unique_ptr<QObject> row(component.create());
        QVERIFY2(row, qPrintable(component.errorString()));
        auto* full = row->findChild<QQuickItem*>(QStringLiteral("full"));
        auto* small = row->findChild<QQuickItem*>(QStringLiteral("small"));
        QVERIFY(full && small);
        // Heights and padding are multiples of the theme's text size, so the expected values
        // follow the theme. With a text size of 16 they would be 40 for the full form, 32 for the
        // small one and a side padding of 12.
        const double rem = kit::Theme::instance().text_size();
        QCOMPARE(full->height(), rem * 2.5);
        QCOMPARE(small->height(), rem * 2);
        // Both buttons carry the same text, so the difference in width comes from the padding and
        // the font alone.
        QVERIFY(small->width() < full->width());
        QCOMPARE(small->property("side_padding").toDouble(), rem * 0.75);
        QVERIFY(small->property("style").value<QFont>().pixelSize() < full->property("style").value<QFont>().pixelSize());
    }

    // The pill is 32 high with round ends and a 13 label; quiet has a soft fill and no border.
    void pill_and_quiet_buttons() {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Vuro.Kit\n"
                          "Row { Button { objectName: \"pill\"; pill: true; emphasised: true; icon: \"copy\"; text: \"Copy\" }"
                          " Button { objectName: \"quiet\"; quiet: true; pill: true; text: \"Close\" }"
                          " Button { objectName: \"plain\"; text: \"Close\" } }",
                          QUrl());
        std::unique_ptr<QObject> row(component.create());
        QVERIFY2(row, qPrintable(component.errorString()));
        auto* pill = row->findChild<QQuickItem*>(QStringLiteral("pill"));
        auto* quiet = row->findChild<QQuickItem*>(QStringLiteral("quiet"));
        auto* plain = row->findChild<QQuickItem*>(QStringLiteral("plain"));
        // The pill's sizes are fixed numbers times the theme's scale, unlike the default and small
        // forms, which follow the text size.
        const double s = kit::Theme::instance().scale();
        QCOMPARE(pill->height(), 32 * s);
        QCOMPARE(pill->property("radius").toDouble(), pill->height() / 2);
        QCOMPARE(pill->property("side_padding").toDouble(), 14 * s);
        // A font's pixel size is a whole number, so the scaled 13 has to be rounded before
        // comparing.
        QCOMPARE(pill->property("style").value<QFont>().pixelSize(), qRound(13 * s));
        QVERIFY(row->findChild<QQuickItem*>(QStringLiteral("pill-icon"))->isVisible());
        // border is a grouped property: it is read as an object first, and its width is then read
        // from that object. The plain button is there for contrast, to show that a border of 1 is
        // the normal case.
        QCOMPARE(quiet->property("border").value<QObject*>()->property("width").toInt(), 0);
        QCOMPARE(plain->property("border").value<QObject*>()->property("width").toInt(), 1);
        QCOMPARE(quiet->property("color").value<QColor>(), kit::Theme::instance().color("secondary.background"));
    }

    // A window shows one dialog: opening another closes the shown one; another window keeps its
    // own; the slot closes the shown dialog for a view-model.
    void one_dialog_per_window() {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        auto make_window = [] {
            auto w = std::make_unique<QQuickWindow>();
            w->resize(500, 360);
            w->show();
            return w;
        };
        // The first window is the member that cleanup resets; the second is local and is released
        // at the end of this test.
        window = make_window();
        auto other_window = make_window();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowExposed(other_window.get()));
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Vuro.Kit\nDialog { title: \"A dialog\" }", QUrl());
        // One component can create several dialogs; each call attaches a new one to the window it
        // is given.
        auto make = [&](QQuickWindow* w) {
            return std::unique_ptr<QObject>(
                component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(w->contentItem())}}));
        };
        auto first = make(window.get());
        auto second = make(window.get());
        auto elsewhere = make(other_window.get());
        QVERIFY2(first && second && elsewhere, qPrintable(component.errorString()));
        // The slot is asked per window, so its answers for the two windows must not affect each
        // other.
        auto& slot = kit::DialogSlot::instance();
        QMetaObject::invokeMethod(first.get(), "open");
        // Opened before the swap in the first window, so that it is there to be closed if windows
        // were mixed up.
        QMetaObject::invokeMethod(elsewhere.get(), "open");
        QTRY_VERIFY(first->property("opened").toBool());
        QCOMPARE(slot.shown(window.get()), first.get());
        QMetaObject::invokeMethod(second.get(), "open");
        // The shown dialog closes as a result of opening the other one; the test does not close it
        // itself.
        QTRY_VERIFY(!first->property("visible").toBool());
        QTRY_VERIFY(second->property("opened").toBool());
        QCOMPARE(slot.shown(window.get()), second.get());
        QCOMPARE(slot.shown(other_window.get()), elsewhere.get());
        QVERIFY(elsewhere->property("visible").toBool());

        // The result tells whether there was a dialog to close: true here, and false in the second
        // call below, when the window shows none.
        QVERIFY(slot.close(window.get()));
        QTRY_VERIFY(!second->property("visible").toBool());
        QCOMPARE(slot.shown(window.get()), nullptr);
        QVERIFY(!slot.close(window.get()));
        elsewhere.reset();  // destroyed while open: its slot is free
        QCOMPARE(slot.shown(other_window.get()), nullptr);
        // The remaining dialogs go before their windows, whose content items are their parents:
        // other_window just below, and window in cleanup.
        first.reset();
        second.reset();
        other_window.reset();
    }

    // The confirmation: the body only when given; Confirm runs once and closes, Cancel only closes.
    void confirm_dialog_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("confirmed");
        QTest::newRow("confirm with a body") << "It goes from every task." << "confirm-ok" << 1;
        QTest::newRow("confirm without a body") << "" << "confirm-ok" << 1;
        QTest::newRow("cancel") << "It goes." << "confirm-cancel" << 0;
        QTest::newRow("escape") << "" << "escape" << 0;
    }
    void confirm_dialog() {
        QFETCH(QString, body);
        QFETCH(QString, press);
        QFETCH(int, confirmed);
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(600, 400);
        QQmlComponent component(engine.get());
        // The times property counts the confirmed signal inside the QML object, so a signal sent
        // twice would show as 2 and not pass for a single one.
        component.setData("import QtQuick\nimport Vuro.Kit\n"
                          "ConfirmDialog { property int times: 0; title: \"Delete «x»?\"; cancel_text: \"Cancel\";"
                          " confirm_text: \"Delete\"; onConfirmed: times += 1 }",
                          QUrl());
        dialog.reset(component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(window->contentItem())},
                                                            {QStringLiteral("body"), body}}));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QMetaObject::invokeMethod(dialog.get(), "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto* body_label = dialog->findChild<QQuickItem*>(QStringLiteral("confirm-body"));
        // The label object exists in both cases; an empty body hides it rather than leaving it
        // out.
        QCOMPARE(body_label->isVisible(), !body.isEmpty());
        auto* ok = dialog->findChild<QQuickItem*>(QStringLiteral("confirm-ok"));
        QVERIFY(ok->property("danger").toBool());
        if (press == "escape") {
            QTest::keyClick(window.get(), Qt::Key_Escape);
        } else {
            auto* button = dialog->findChild<QQuickItem*>(press);
            // Mouse events take window coordinates, so the middle of the button is mapped out of
            // the button's own coordinate system first.
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        }
        // The count is read after the dialog has gone, so that the cancel and escape rows would
        // also catch a confirmation sent while closing.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(dialog->property("times").toInt(), confirmed);
    }
};

QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
