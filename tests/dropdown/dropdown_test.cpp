// Dropdown menus and popovers: the numbers and rules without a window, the popup menu model and
// the menu holders, then menus in a real window driven with the mouse and the keyboard.

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

#include "appearance.h"
#include "dropdown.h"
#include "kit/icons.h"
#include "kit/popup_menu.h"
#include "kit/theme.h"
#include "popover.h"
#include "qml_plugins.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"
#include "tests/support/wait.h"

using namespace std::chrono_literals;
using kit::PopupMenu;

namespace {

// A menu of every kind of entry: a label, two actions around a disabled one and a separator,
// and a checked action.
//   0 label "View", 1 "Board", 2 "Table" (disabled), 3 separator, 4 "List", 5 "Delete" (checked)
struct MixedMenu {
    // Stays empty while the highlight merely moves, and shows order and repeats once rows are
    // activated.
    std::vector<int> ran;  // rows whose handler ran
    // Rows are numbered in the order they are added, labels and separators included. The handlers
    // keep a pointer to this object, so it must outlive the menu; the tests declare it ahead of
    // the PopupMenu, which is then destroyed first.
    void fill(PopupMenu& menu) {
        auto act = [this](int row) { return [this, row] { ran.push_back(row); }; };
        menu.add_label("View")
            .add_action({.label = "Board", .icon = "square-kanban", .on_activate = act(1)})
            .add_action({.label = "Table", .icon = "table", .enabled = false, .on_activate = act(2)})
            .add_separator()
            .add_action({.label = "List", .icon = "list", .on_activate = act(4)})
            .add_action({.label = "Delete", .icon = "trash", .danger = true, .checked = true, .on_activate = act(5)});
    }
};

}  // namespace

// The tests climb in layers: plain functions with tables of numbers, then PopupMenu driven
// directly by keys and activate(), then the holders OpenedMenu and ContextMenuHost, which decide
// how long a menu lives, and last whole windows made by open_window(). Menus are freed by deferred
// deletion, so several tests look at a menu after its holder let go and then flush the deletions
// by hand.
class DropdownTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    // Declared after the engine, so that it is destroyed before it even without cleanup().
    std::unique_ptr<QQuickWindow> window;

    // A window from inline QML; `properties` become the root's initial properties.
    void open_window(const QByteArray& body, const QVariantMap& properties = {}) {
        // Assigning here destroys an earlier engine. A test that opens a second window must
        // therefore reset the window and then the engine first, as screenshots() does.
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        kit::install_image_providers(*engine);
        QQmlComponent component(engine.get());
        // The body lands inside the root Window's braces, so it can declare root properties as
        // well as child items. Those properties are what the tests read and write through
        // window->property() and setProperty().
        component.setData("import QtQuick\nimport QtQuick.Window\nimport Vuro.Kit as Kit\nimport Vuro.App\n"
                          "Window {\n width: 640; height: 420\n"
                          " color: Kit.Theme.colors.background\n" + body + "\n}\n",
                          QUrl());
        // Initial properties are in place before the bindings are first evaluated, so `builder:
        // builder_source` sees the builder from the start instead of an undefined value.
        QObject* root = component.createWithInitialProperties(properties);
        QVERIFY2(root, qPrintable(component.errorString()));
        window.reset(qobject_cast<QQuickWindow*>(root));
        QVERIFY(window);
        window->show();
        window->requestActivate();
        // Waits for an active window, not just an exposed one, because the keyboard tests need
        // focus.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // False both for an item that does not exist and for one that is hidden, itself or through a
    // parent. Tests that must tell the two apart use find().
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    QPointF centre_of(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    }
    void click(const QString& name) {
        auto* item = find(name);
        QVERIFY2(item, qPrintable(name));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre_of(item).toPoint());
    }
    // Finds the menu drawn in an open popover by walking down from the panel along the first child
    // of each item, until one has a "menu" property holding a PopupMenu. Null when the panel is
    // not there or the chain ends without one; a menu under a second child would not be found.
    PopupMenu* open_menu_of(const char* popover) {
        auto* panel = find(QString::fromLatin1(popover));
        if (!panel) return nullptr;
        for (auto* item = panel; item; ) {
            // An item without such a property yields an invalid QVariant, which converts to null,
            // so the walk goes on.
            if (auto* menu = item->property("menu").value<PopupMenu*>()) return menu;
            const auto children = item->childItems();
            item = children.isEmpty() ? nullptr : children.first();
        }
        return nullptr;
    }

    // Shared by the tests that supply a C++ MenuBuilder: open_window() passes it in as
    // "builder_source". The tests find the opened panel as "popover:view-menu" and click the
    // trigger by its own name.
    static constexpr const char* menu_popover_qml = R"(
    property var builder_source
    Kit.Button {
        objectName: "elsewhere"
        x: 400; y: 300
        text: "Elsewhere"
    }
    MenuPopover {
        id: view_menu
        objectName: "view-menu"
        x: 20; y: 20
        menu_id: "view-menu"
        builder: builder_source
        Kit.Button { objectName: "view-menu-trigger"; text: "View" }
    }
    )";

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
    }

    void cleanup() {
        // The window goes before the engine that made it. Scale, theme and low vision are
        // process-wide, so a test that sets 125 per cent would otherwise change the sizes in the
        // next one. The last line deletes menus released during the test, which would otherwise
        // wait for an event loop.
        window.reset();
        engine.reset();
        appearance::set_theme("light");
        appearance::set_interface_scale(100);
        appearance::set_low_vision(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- numbers and rules ---------------------------------------------------------------------

    void drop_in_numbers_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("opacity");
        // The rows follow offset = 6 × scale × (1 − progress), with the opacity equal to the
        // progress. At the start with scale 1.25 that is 7.5; half way at scale 1 it is 3.
        QTest::newRow("start") << 0.0 << 1.0 << 6.0 << 0.0;
        QTest::newRow("start at 1.25") << 0.0 << 1.25 << 7.5 << 0.0;
        QTest::newRow("half way") << 0.5 << 1.0 << 3.0 << 0.5;
        QTest::newRow("at rest") << 1.0 << 2.0 << 0.0 << 1.0;
        // Progress beyond 1 is held at the end: uncapped, 1.5 would give an offset of −3 and an
        // opacity of 1.5.
        QTest::newRow("past the end") << 1.5 << 1.0 << 0.0 << 1.0;
    }
    void drop_in_numbers() {
        QFETCH(double, progress);
        QFETCH(double, scale);
        QFETCH(double, offset);
        QFETCH(double, opacity);
        QCOMPARE(dropdown::drop_in_offset(progress, scale), offset);
        QCOMPARE(dropdown::entrance_opacity(progress), opacity);
    }

    void entrance_timing() {
        // Two lengths: the normal 220 ms, and 1 ms when the flag asks for no motion.
        QCOMPARE(dropdown::entrance_duration(false), 220ms);
        QCOMPARE(dropdown::entrance_duration(true), 1ms);
        QCOMPARE(dropdown::entrance_progress(0ms, 220ms), 0.0);
        // Elapsed time over duration: 110 / 220 is 0.5, and 500 / 220 is capped at 1. With the 1
        // ms duration, 5 ms is already past the end, so a single ordinary frame finishes the
        // entrance.
        QCOMPARE(dropdown::entrance_progress(110ms, 220ms), 0.5);
        QCOMPARE(dropdown::entrance_progress(500ms, 220ms), 1.0);
        QCOMPARE(dropdown::entrance_progress(5ms, 1ms), 1.0);
    }

    void row_sizes_follow_the_scale() {
        const auto at_1 = kit::menu_row_metrics(1.0);
        QCOMPARE(at_1.height, 34.0);
        QCOMPARE(at_1.gap, 12.0);
        QCOMPARE(at_1.icon_size, 16.0);
        QCOMPARE(at_1.label_size, 14.0);
        QCOMPARE(at_1.hint_size, 12.0);
        QCOMPARE(at_1.hint_margin, 16.0);
        // 34 × 1.25 = 42.5: row heights are not rounded to whole pixels.
        QCOMPARE(kit::menu_row_metrics(1.25).height, 42.5);
        QCOMPARE(popover::padding(1.0), 12.0);
        // 12 × 1.5 = 18.
        QCOMPARE(popover::padding(1.5), 18.0);
    }

    // The menu's top left corner goes to the point asked for, is pulled back so that the far edges
    // keep a margin of 8 × scale, and is then pushed to at least that margin on the near edges.
    // The window is 800 × 600 throughout.
    void context_menu_placement_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QSizeF>("menu");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("placed");
        const QSizeF menu(200, 150);
        QTest::newRow("room enough") << QPointF(100, 100) << menu << 1.0 << QPointF(100, 100);
        // 700 + 200 would end at 900, past the limit of 792, so x becomes 592.
        QTest::newRow("right edge") << QPointF(700, 100) << menu << 1.0 << QPointF(800 - 8 - 200, 100);
        QTest::newRow("bottom edge") << QPointF(100, 590) << menu << 1.0 << QPointF(100, 600 - 8 - 150);
        // The margin grows with the scale, 8 × 1.25 = 10, which puts the corner at (590, 440).
        QTest::newRow("corner at 1.25") << QPointF(799, 599) << menu << 1.25 << QPointF(800 - 10 - 200, 600 - 10 - 150);
        QTest::newRow("above the top left") << QPointF(-30, 2) << menu << 1.0 << QPointF(8, 8);
        // 800 − 8 − 900 is −108, and the near margin wins over the far one: x is 8 and the menu
        // runs out on the right, so its beginning stays readable.
        QTest::newRow("wider than the window") << QPointF(300, 100) << QSizeF(900, 150) << 1.0 << QPointF(8, 100);
    }
    void context_menu_placement() {
        QFETCH(QPointF, point);
        QFETCH(QSizeF, menu);
        QFETCH(double, scale);
        QFETCH(QPointF, placed);
        QCOMPARE(dropdown::place_context_menu(point, menu, QSizeF(800, 600), scale), placed);
    }

    void popover_placement_data() {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QPointF>("placed");
        // A 200 × 150 panel in an 800 × 600 window, gap 4, margin 8.
        QTest::newRow("below") << QRectF(100, 100, 80, 30) << QPointF(100, 134);
        // Below, the panel would span 554 to 704, past the limit of 592; above, it starts at 366
        // and fits.
        QTest::newRow("above near the bottom") << QRectF(100, 520, 80, 30) << QPointF(100, 520 - 4 - 150);
        QTest::newRow("pushed left at the right edge") << QRectF(700, 100, 80, 30) << QPointF(800 - 8 - 200, 134);
        // Below would begin at 524 and end at 674; above would begin at −134. With neither
        // fitting, the panel takes the side below and is moved up to 442, where it covers part of
        // its anchor.
        QTest::newRow("no room either way stays below, inside") << QRectF(100, 20, 80, 500) << QPointF(100, 600 - 8 - 150);
    }
    void popover_placement() {
        QFETCH(QRectF, anchor);
        QFETCH(QPointF, placed);
        // The last two arguments are the window margin, 8, and the gap to the anchor, 4. Both are
        // plain numbers, so swapping them compiles.
        QCOMPARE(kit::place_popover(anchor, QSizeF(200, 150), QSizeF(800, 600), 8, 4), placed);
    }

    // Leaving out the last two arguments means an empty hint and no danger colour.
    void menu_row_fields() {
        const auto plain = dropdown::menu_row("pencil", "Edit");
        QCOMPARE(plain.icon, QStringLiteral("pencil"));
        QCOMPARE(plain.label, QStringLiteral("Edit"));
        QVERIFY(plain.hint.isEmpty());
        QVERIFY(!plain.danger);
        const auto danger = dropdown::menu_row("trash", "Delete", QStringLiteral("Del"), true);
        QCOMPARE(danger.hint, QStringLiteral("Del"));
        QVERIFY(danger.danger);
    }

    // ---- the popup menu model ------------------------------------------------------------------

    void keyboard_navigation_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("current");
        // No key pressed: the highlight is already on row 1, since row 0 is a label and cannot be
        // chosen.
        QTest::newRow("first action starts highlighted") << QList<int>{} << 1;
        // From row 1 the step passes row 2, disabled, and row 3, the separator, and lands on 4.
        QTest::newRow("down skips disabled and separator") << QList<int>{Qt::Key_Down} << 4;
        QTest::newRow("down twice") << QList<int>{Qt::Key_Down, Qt::Key_Down} << 5;
        // The steps go 1, 4, 5; the next one runs off the end, meets the label in row 0 and passes
        // it to reach 1.
        QTest::newRow("down wraps past the label") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 1;
        QTest::newRow("up wraps to the last") << QList<int>{Qt::Key_Up} << 5;
        // End goes to 5, the first Up to 4, and the second passes the separator and the disabled
        // row to reach 1.
        QTest::newRow("up skips back over disabled") << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_Up} << 1;
        QTest::newRow("end") << QList<int>{Qt::Key_End} << 5;
        QTest::newRow("home") << QList<int>{Qt::Key_End, Qt::Key_Home} << 1;
    }
    void keyboard_navigation() {
        QFETCH(QList<int>, keys);
        QFETCH(int, current);
        MixedMenu mixed;
        PopupMenu menu;
        mixed.fill(menu);
        // handle_key() must also report each of these keys as taken.
        for (int key : keys) QVERIFY(menu.handle_key(key));
        QCOMPARE(menu.current(), current);
        // The views draw the highlight from this role, so it has to agree with current().
        QVERIFY(menu.data(menu.index(current), PopupMenu::CurrentRole).toBool());
        QVERIFY(mixed.ran.empty());
    }

    // Activation means three things together: the row's handler runs, activated() carries the row
    // number, and dismissed() fires once. After that the menu counts as closed, and further keys
    // or calls change nothing.
    void activation_runs_the_handler_and_dismisses_once() {
        MixedMenu mixed;
        PopupMenu menu;
        mixed.fill(menu);
        QSignalSpy dismissed(&menu, &PopupMenu::dismissed);
        QSignalSpy activated(&menu, &PopupMenu::activated);
        // Rows that cannot be chosen do nothing, and the menu stays open.
        menu.activate(0);
        menu.activate(2);
        menu.activate(3);
        // A row past the end is ignored in the same way as a label, a disabled action or a
        // separator.
        menu.activate(17);
        QVERIFY(mixed.ran.empty());
        QCOMPARE(dismissed.count(), 0);

        // Down moves from row 1 to row 4, which is the row Return then activates.
        QVERIFY(menu.handle_key(Qt::Key_Down));
        QVERIFY(menu.handle_key(Qt::Key_Return));
        QCOMPARE(mixed.ran, std::vector<int>{4});
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().at(0).toInt(), 4);
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(menu.closed());
        // Closed: neither a second activation nor Escape does anything.
        QVERIFY(menu.handle_key(Qt::Key_Space));
        // A closed menu still reports these keys as taken although it does nothing with them.
        QVERIFY(menu.handle_key(Qt::Key_Escape));
        menu.activate(1);
        QCOMPARE(mixed.ran, std::vector<int>{4});
        QCOMPARE(dismissed.count(), 1);
    }

    void escape_dismisses_and_other_keys_pass() {
        MixedMenu mixed;
        PopupMenu menu;
        mixed.fill(menu);
        QSignalSpy dismissed(&menu, &PopupMenu::dismissed);
        // False tells the caller that the key was not used.
        QVERIFY(!menu.handle_key(Qt::Key_A));
        // A modifier turns an arrow into another key for the menu: Ctrl+Down is refused and the
        // highlight stays on row 1.
        QVERIFY(!menu.handle_key(Qt::Key_Down, Qt::ControlModifier));
        QCOMPARE(menu.current(), 1);
        QVERIFY(menu.handle_key(Qt::Key_Escape));
        // Dismissing again after Escape adds no second signal.
        menu.dismiss();
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(mixed.ran.empty());
    }

    void menu_without_choices_highlights_nothing() {
        PopupMenu menu;
        // The one action is disabled, so no row can take the highlight.
        menu.add_label("Nothing here").add_separator().add_action({.label = "Off", .enabled = false});
        QCOMPARE(menu.current(), -1);
        menu.select_next();
        menu.select_last();
        QCOMPARE(menu.current(), -1);
        // Return is taken by the menu even with nothing to activate, and the menu stays open.
        QVERIFY(menu.handle_key(Qt::Key_Return));
        QVERIFY(!menu.closed());
    }

    void handler_that_releases_the_menu() {
        // A handler may drop the last handle of its own menu; the menu goes later, safely.
        dropdown::MenuHandle handle = dropdown::make_menu();
        // A weak pointer, which turns null by itself when the menu is really deleted.
        QPointer<PopupMenu> menu(handle.get());
        QSignalSpy dismissed(menu.data(), &PopupMenu::dismissed);
        // The handle is captured by reference so that the handler drops the real one and not a
        // copy.
        handle->add_action({.label = "Go", .on_activate = [&handle] { handle.reset(); }});
        // Called through the weak pointer because the handle becomes null in the middle of this
        // call.
        menu->activate_current();
        // The signal comes although the handle is already gone: the menu has to survive until its
        // own activation has finished.
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!handle);
        // Deferred deletions normally wait for the event loop; this runs them now, so the next
        // line can see the result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(menu.isNull());
    }

    // ---- OpenedMenu and ContextMenuHost ---------------------------------------------------------

    void opened_menu_builds_at_every_opening() {
        int builds = 0;
        QString state = QStringLiteral("first");
        // Captures by reference, so each build reads `state` as it is at that moment; the second
        // opening below relies on it.
        dropdown::MenuBuilder builder([&](PopupMenu& menu) {
            ++builds;
            menu.add_action({.label = state});
        });
        dropdown::OpenedMenu opened;
        opened.set_builder(&builder);
        std::vector<QString> events;
        connect(&opened, &dropdown::OpenedMenu::dismiss_popover, [&] { events.push_back("dismiss popover"); });
        // Asks for menu() while the signal is being delivered, so the list records whether the
        // holder still had a menu at that point.
        connect(&opened, &dropdown::OpenedMenu::menu_changed,
                [&] { events.push_back(opened.menu() ? "menu held" : "menu dropped"); });

        PopupMenu* first = opened.render_menu();
        // The spy begins after the first render, whose own request is seen through focus_pending()
        // instead. Any signal counted from here on would come from rendering again.
        QSignalSpy focus(first, &PopupMenu::focus_requested);
        QVERIFY(first->focus_pending());
        // Re-rendering while open finds the same menu: no new build, no new focus request.
        QCOMPARE(opened.render_menu(), first);
        QCOMPARE(opened.render_menu(), first);
        QCOMPARE(builds, 1);
        QCOMPARE(focus.count(), 0);
        QCOMPARE(first->data(first->index(0), PopupMenu::LabelRole).toString(), QStringLiteral("first"));

        first->dismiss();
        // The order is part of the contract: the popover is told to close first, then the menu is
        // dropped.
        QCOMPARE(events, (std::vector<QString>{"menu held", "dismiss popover", "menu dropped"}));
        QCOMPARE(opened.menu(), nullptr);

        state = QStringLiteral("second");
        PopupMenu* second = opened.render_menu();
        QCOMPARE(builds, 2);
        // `first` can still be read although the holder dropped it, because its deletion waits for
        // the event loop. The new id shows a new menu, not the old one refilled.
        QVERIFY(second->menu_id() != first->menu_id());
        QCOMPARE(second->data(second->index(0), PopupMenu::LabelRole).toString(), QStringLiteral("second"));
    }

    void released_opened_menu_is_left_alone() {
        auto opened = std::make_unique<dropdown::OpenedMenu>();
        opened->set_builder_function([](PopupMenu& menu) { menu.add_action({.label = "Go"}); });
        // Held weakly: the test must not keep the menu alive itself.
        QPointer<PopupMenu> menu(opened->render_menu());
        int popover_dismissals = 0;
        connect(opened.get(), &dropdown::OpenedMenu::dismiss_popover, [&] { ++popover_dismissals; });
        opened.reset();
        // The menu outlives its holder until the event loop turns; its dismissal reaches no one.
        QVERIFY(!menu.isNull());
        QSignalSpy dismissed(menu.data(), &PopupMenu::dismissed);
        // Activating the orphaned menu still dismisses it, but the holder's connection has ended
        // with the holder, so the popover count stays at 0.
        menu->activate_current();
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(popover_dismissals, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(menu.isNull());
    }

    // The host holds one menu at a time. Opening another replaces it at once, while the older
    // object lives on for a moment and may still send signals.
    void newer_context_menu_replaces_the_older() {
        dropdown::ContextMenuHost host;
        QSignalSpy changed(&host, &dropdown::ContextMenuHost::changed);
        host.open([](PopupMenu& menu) { menu.add_action({.label = "Old"}); }, QPointF(10, 20));
        QPointer<PopupMenu> older(host.menu());
        QVERIFY(older->focus_pending());
        // The id is built from the menu's own id, so two openings have different element names and
        // find() cannot mistake one for the other.
        QCOMPARE(host.element_id(), QStringLiteral("context-menu-%1").arg(older->menu_id()));

        host.open([](PopupMenu& menu) { menu.add_action({.label = "New"}); }, QPointF(30, 40));
        PopupMenu* newer = host.menu();
        QVERIFY(newer != older.data());
        QCOMPARE(host.position(), QPointF(30, 40));
        // One signal per opening: replacing a menu does not announce a closing in between.
        QCOMPARE(changed.count(), 2);

        // The older menu still exists until the loop turns; its late dismissal leaves the newer.
        QVERIFY(!older.isNull());
        older->dismiss();
        QVERIFY(host.is_open());
        QCOMPARE(host.menu(), newer);
        QCOMPARE(changed.count(), 2);

        // Dismissing the menu that is held does close the host, which makes the third change.
        newer->dismiss();
        QVERIFY(!host.is_open());
        QCOMPARE(host.menu(), nullptr);
        QCOMPARE(changed.count(), 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(older.isNull());
    }

    void context_menu_compares_by_identity() {
        // A view holding records itself: the dismissal of a menu it no longer holds is ignored.
        std::optional<dropdown::ContextMenu> held;
        QObject view;
        // Compares the menu that was dismissed with the one held now; resetting without that check
        // would let an old menu close its successor.
        auto on_dismissed = [&held](PopupMenu* menu) {
            if (held && held->menu.get() == menu) held.reset();
        };
        auto older = dropdown::ContextMenu::create([](PopupMenu& m) { m.add_action({.label = "A"}); },
                                                   QPointF(1, 2), &view, on_dismissed);
        dropdown::MenuHandle older_menu = older.menu;  // someone else still draws it
        held = std::move(older);
        // Overwriting `held` drops its share of the first menu, which then lives through
        // `older_menu` alone.
        held = dropdown::ContextMenu::create([](PopupMenu& m) { m.add_action({.label = "B"}); },
                                             QPointF(3, 4), &view, on_dismissed);
        older_menu->dismiss();
        QVERIFY(held.has_value());
        QCOMPARE(held->position, QPointF(3, 4));
        // Activation also dismisses, so the callback empties `held` while the menu is still inside
        // its own call; the deferred deletion is what allows that.
        held->menu->activate_current();
        QVERIFY(!held.has_value());
    }

    // ---- in a window ---------------------------------------------------------------------------

    void menu_popover_opens_navigates_and_closes() {
        // The build count doubles as the state shown: the first build checks "Board", the second
        // checks "List", so a menu that was kept and not rebuilt would show its mark in the wrong
        // row.
        int builds = 0;
        int board_runs = 0;
        int list_runs = 0;
        // The rows are 0 label, 1 "Board", 2 "Table" (disabled), 3 "List", 4 separator and 5
        // "Delete"; the item names below use these numbers.
        dropdown::MenuBuilder builder([&](PopupMenu& menu) {
            ++builds;
            menu.set_min_width(220);
            menu.add_label(QStringLiteral("View %1").arg(builds))
                .add_action({.label = "Board", .icon = "square-kanban", .checked = builds == 1,
                             .on_activate = [&] { ++board_runs; }})
                .add_action({.label = "Table", .icon = "table", .enabled = false})
                .add_action({.label = "List", .icon = "list", .hint = "Ctrl+L", .checked = builds == 2,
                             .on_activate = [&] { ++list_runs; }})
                .add_separator()
                .add_action({.label = "Delete", .icon = "trash", .danger = true});
        });
        open_window(menu_popover_qml, {{"builder_source", QVariant::fromValue(&builder)}});
        QVERIFY(!shown("popover:view-menu"));

        click("view-menu-trigger");
        QTRY_VERIFY(shown("popover:view-menu"));
        PopupMenu* menu = open_menu_of("popover:view-menu");
        QVERIFY(menu);
        QSignalSpy dismissed(menu, &PopupMenu::dismissed);
        QCOMPARE(builds, 1);
        // Focus reaches the menu some time after the panel appears, and the key clicks further
        // down go to whichever item has it.
        QTRY_VERIFY(find(QStringLiteral("popup-menu-%1").arg(menu->menu_id()))->hasActiveFocus());
        QVERIFY(shown("menu-row-check-1"));
        QVERIFY(!shown("menu-row-check-3"));
        QVERIFY(find("menu-drop-in"));
        // At least 220 wide, and the panel is inside the window below the trigger.
        auto* panel = find("popover:view-menu");
        QVERIFY(panel->width() >= 220);
        const QPointF panel_top = panel->mapToScene(QPointF(0, 0));
        QVERIFY(panel_top.y() > find("view-menu-trigger")->mapToScene(QPointF(0, 0)).y());

        // Re-rendering while open (the window and the trigger change) builds nothing new.
        window->resize(700, 440);
        find("view-menu-trigger")->setProperty("text", "View!");
        // A frame must pass, or a rebuild caused by the changes above might not have happened yet
        // when the count is read.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(builds, 1);
        QCOMPARE(open_menu_of("popover:view-menu"), menu);

        // Down skips the disabled row: Enter activates the second action, "List".
        QTest::keyClick(window.get(), Qt::Key_Down);
        QCOMPARE(menu->current(), 3);
        QTest::keyClick(window.get(), Qt::Key_Return);
        QCOMPARE(list_runs, 1);
        QCOMPARE(board_runs, 0);
        QTRY_VERIFY(!shown("popover:view-menu"));
        QCOMPARE(dismissed.count(), 1);
        // The focus is back on the trigger.
        QTRY_VERIFY(find("view-menu-trigger")->hasActiveFocus());

        // Reopening builds again and shows the state of now: the check mark moved.
        click("view-menu-trigger");
        QTRY_VERIFY(shown("popover:view-menu"));
        // Exactly one build for this opening: 2 in total, not one for each time the panel was
        // drawn.
        QCOMPARE(builds, 2);
        QTRY_VERIFY(shown("menu-row-check-3"));
        QVERIFY(!shown("menu-row-check-1"));
        QCOMPARE(find("menu-row-label-0")->property("text").toString(), QStringLiteral("View 2"));
        PopupMenu* second = open_menu_of("popover:view-menu");
        QVERIFY(second && second != menu);

        // A click on the trigger again closes it, once.
        QSignalSpy second_dismissed(second, &PopupMenu::dismissed);
        // The press falls outside the panel but on the trigger, so it could close the popover and
        // open it again. The unchanged build count below shows that it did not.
        click("view-menu-trigger");
        QTRY_VERIFY(!shown("popover:view-menu"));
        QCOMPARE(second_dismissed.count(), 1);
        QCOMPARE(builds, 2);
    }

    void escape_and_a_click_outside_dismiss() {
        int builds = 0;
        dropdown::MenuBuilder builder([&](PopupMenu& menu) {
            ++builds;
            menu.add_action({.label = "Board"});
        });
        open_window(menu_popover_qml, {{"builder_source", QVariant::fromValue(&builder)}});

        click("view-menu-trigger");
        QTRY_VERIFY(shown("popover:view-menu"));
        PopupMenu* menu = open_menu_of("popover:view-menu");
        QSignalSpy dismissed(menu, &PopupMenu::dismissed);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:view-menu"));
        QCOMPARE(dismissed.count(), 1);
        QTRY_VERIFY(find("view-menu-trigger")->hasActiveFocus());

        click("view-menu-trigger");
        QTRY_VERIFY(shown("popover:view-menu"));
        // Each opening has a new menu, so pointer and spy are taken afresh; the spy above belongs
        // to the first one.
        menu = open_menu_of("popover:view-menu");
        QSignalSpy dismissed_by_click(menu, &PopupMenu::dismissed);
        // Inside the 640 × 420 window but away from the panel near the top left and from the other
        // button.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 400));
        QTRY_VERIFY(!shown("popover:view-menu"));
        QCOMPARE(dismissed_by_click.count(), 1);
        // Two openings, two builds; closing by either way builds nothing.
        QCOMPARE(builds, 2);
    }

    void menu_built_by_the_view() {
        // Here the menu's content comes from a QML handler instead of a C++ builder. The handler
        // fills the menu it is given, and each action carries a key, so the view can tell the
        // choices apart without counting rows. The Connections target is bound to the current menu
        // and follows it from one opening to the next.
        open_window(R"(
            property string chosen
            property int builds: 0
            MenuPopover {
                id: sort_menu
                x: 20; y: 20
                menu_id: "qml-menu"
                onBuild: (menu) => {
                    builds += 1
                    menu.label("Sort")
                    menu.action({label: "Newest", key: "newest", checked: true})
                    menu.action({label: "Oldest", key: "oldest"})
                }
                Kit.Button { objectName: "qml-menu-trigger"; text: "Sort" }
                Connections {
                    target: sort_menu.opened_menu.menu
                    function onActivated(row, key) { chosen = key }
                }
            }
        )");
        click("qml-menu-trigger");
        QTRY_VERIFY(shown("popover:qml-menu"));
        QCOMPARE(window->property("builds").toInt(), 1);
        // Row 0 is the label "Sort", 1 "Newest" and 2 "Oldest".
        click("menu-row-2");
        QTRY_VERIFY(!shown("popover:qml-menu"));
        QCOMPARE(window->property("chosen").toString(), QStringLiteral("oldest"));
    }

    void rows_draw_hint_danger_and_scale() {
        // Set before the window exists, so the menu is laid out at this scale from its first
        // frame.
        appearance::set_interface_scale(125);
        QCOMPARE(kit::Theme::instance().scale(), 1.25);
        dropdown::MenuBuilder builder([](PopupMenu& menu) {
            menu.add_action(dropdown::menu_row("pencil", "Edit"));
            // The three rows cover the variants: no hint, a hint, and the danger colour.
            menu.add_action(dropdown::menu_row("link-2", "Copy link", QStringLiteral("Ctrl+C")));
            menu.add_action(dropdown::menu_row("trash", "Delete", std::nullopt, true));
        });
        open_window(menu_popover_qml, {{"builder_source", QVariant::fromValue(&builder)}});
        click("view-menu-trigger");
        QTRY_VERIFY(shown("popover:view-menu"));

        // 34 × 1.25.
        QCOMPARE(find("menu-row-0")->height(), 42.5);
        // Icon and label only without a hint; the hint after the label with one.
        QVERIFY(shown("menu-row-icon-0"));
        QVERIFY(shown("menu-row-label-0"));
        // Without a hint the item is not created at all, which is stricter than being hidden.
        QVERIFY(!find("menu-row-hint-0"));
        auto* hint = find("menu-row-hint-1");
        QVERIFY(hint && hint->isVisible());
        // The hint's left edge must lie beyond the label's right edge, both in scene coordinates.
        QVERIFY(hint->mapToScene(QPointF(0, 0)).x() >
                find("menu-row-label-1")->mapToScene(QPointF(find("menu-row-label-1")->width(), 0)).x());
        QCOMPARE(hint->property("font").value<QFont>().pixelSize(), 15);  // 12 × 1.25

        const auto& theme = kit::Theme::instance();
        const QColor danger = theme.color("danger.background");
        QCOMPARE(find("menu-row-label-2")->property("color").value<QColor>(), danger);
        QCOMPARE(find("menu-row-icon-2")->property("color").value<QColor>(), danger);
        QCOMPARE(find("menu-row-label-0")->property("color").value<QColor>(), theme.color("popover.foreground"));
        QCOMPARE(find("menu-row-icon-0")->property("color").value<QColor>(), theme.color("muted.foreground"));
        // 16 × 1.25.
        QCOMPARE(find("menu-row-icon-0")->width(), 20.0);

        // The danger colour is drawn: the icon's strongest pixel is (nearly) that colour, where
        // the untinted icon set would be black.
        QTRY_COMPARE(find("menu-drop-in")->property("progress").toDouble(), 1.0);
        // Taken after the entrance has ended: while the menu is partly transparent its colours are
        // mixed with the background.
        const QImage image = window->grabWindow();
        auto* icon = find("menu-row-icon-2");
        const QRect box = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toAlignedRect();
        // The largest distance possible, 255 in each of three channels, so any pixel can lower it.
        int nearest = 3 * 255;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The distance is the sum of the three channel differences. Being off by 7 in each
                // gives 21 and passes the limit below; 8 in each gives 24 and fails. The minimum
                // is used because an icon is mostly thin lines and blended edges.
                nearest = std::min(nearest, std::abs(c.red() - danger.red()) + std::abs(c.green() - danger.green()) +
                                                std::abs(c.blue() - danger.blue()));
            }
        QVERIFY2(nearest < 24, qPrintable(QString::number(nearest)));
    }

    void entrance_duration_and_start_offset() {
        // With this scale the start offset is 6 × 1.25 = 7.5.
        appearance::set_interface_scale(125);
        open_window(R"(
            property bool made: false
            Loader {
                active: made
                sourceComponent: DropIn {
                    element_id: "probe"
                    Rectangle { implicitWidth: 40; implicitHeight: 40; color: "red" }
                }
            }
        )");
        // Switching the Loader off destroys the old item and switching it on makes a new one, so
        // each call starts a new entrance. Pointers from an earlier call are invalid afterwards.
        auto make = [&] {
            window->setProperty("made", false);
            window->setProperty("made", true);
            return find("probe");
        };
        // Follows the entrance to its end; whether it passed through a value between 0 and 1.
        auto run_to_the_end = [](QQuickItem* item) {
            bool between = false;
            const bool ended = test_support::wait_until([&] {
                const double part = item->property("progress").toDouble();
                // Stays true once set: a single value strictly between 0 and 1 is enough to show
                // that the entrance moved in steps.
                between = between || (part > 0 && part < 1);
                return part == 1.0;
            });
            // `ended` is false if the wait gave up before the progress reached 1.
            return std::pair{ended, between};
        };
        QQuickItem* probe = make();
        QVERIFY(probe);
        // Before any frame: 7.5 above the resting place, transparent.
        QCOMPARE(probe->property("offset").toDouble(), 7.5);
        QCOMPARE(run_to_the_end(probe), std::pair(true, true));
        QCOMPARE(probe->property("offset").toDouble(), 0.0);

        // Without motion it is in place at once: no step between.
        appearance::set_low_vision(true);
        probe = make();
        QVERIFY(probe);
        // The 1 ms duration takes the progress from 0 straight to 1, so no value between is seen.
        QCOMPARE(run_to_the_end(probe), std::pair(true, false));
    }

    void context_menu_in_a_window() {
        // Declared in the test and handed to the view as a pointer, so the test can open menus on
        // the host directly, as an application view would, and see them drawn.
        dropdown::ContextMenuHost host;
        open_window(R"(
            property var host_source
            ContextMenuView { host: host_source }
        )", {{"host_source", QVariant::fromValue(&host)}});
        const double scale = kit::Theme::instance().scale();
        auto fill = [](PopupMenu& menu) {
            menu.set_min_width(220);
            menu.add_action(dropdown::menu_row("panel-right-open", "Open"));
            menu.add_action(dropdown::menu_row("link-2", "Copy link"));
            menu.add_action(dropdown::menu_row("trash", "Delete", std::nullopt, true));
        };
        // 10 from the corner of a 640 × 420 window, far too close for a menu at least 220 wide, so
        // it has to be moved.
        host.open(fill, QPointF(630, 410));
        PopupMenu* first = host.menu();
        QTRY_VERIFY(shown(host.element_id()));
        auto* drawn = find(QStringLiteral("popup-menu-%1").arg(first->menu_id()));
        QVERIFY(drawn);
        QTRY_VERIFY(drawn->hasActiveFocus());
        // Until the entrance ends the menu is drawn above its resting place, and the box measured
        // next would be too high.
        QTRY_COMPARE(find(host.element_id())->property("progress").toDouble(), 1.0);
        const QRectF box = drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height()));
        // At scale 1 the right edge is at 640 − 8 = 632 and the bottom edge at 420 − 8 = 412.
        QCOMPARE(box.right(), window->width() - 8 * scale);
        QCOMPARE(box.bottom(), window->height() - 8 * scale);

        // A second menu replaces the first where it was asked for.
        host.open(fill, QPointF(40, 50));
        QTRY_VERIFY(shown(host.element_id()));
        auto* second = find(QStringLiteral("popup-menu-%1").arg(host.menu()->menu_id()));
        QVERIFY(second);
        // This point has room, so the corner lands on it exactly once the drop-in offset is down
        // to 0.
        QTRY_COMPARE(second->mapToScene(QPointF(0, 0)), QPointF(40, 50));

        // Keyboard: Down then Enter activates the second row and closes.
        QSignalSpy dismissed(host.menu(), &PopupMenu::dismissed);
        QTRY_VERIFY(second->hasActiveFocus());
        QTest::keyClick(window.get(), Qt::Key_Down);
        QCOMPARE(host.menu()->current(), 1);
        // Escape closes the menu without running the highlighted row. The host lets go of it
        // during the key event, so the next line needs no waiting.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!host.is_open());
        QCOMPARE(dismissed.count(), 1);

        // A press outside dismisses an open one.
        host.open(fill, QPointF(40, 50));
        QTRY_VERIFY(shown(host.element_id()));
        // Right of the menu, which starts at x = 40, and above its top at 50.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 20));
        QTRY_VERIFY(!host.is_open());
    }

    void popover_panel_pads_its_content() {
        // With `framed: false` the popover leaves the panel's look to its content, here a
        // PopoverPanel, which adds the padding measured below.
        open_window(R"(
            Kit.Popover {
                x: 20; y: 20
                popover_id: "popover:panel"
                framed: false
                content: Component {
                    PopoverPanel {
                        Kit.Label { objectName: "panel-text"; text: "Hello"; wrapMode: Text.NoWrap }
                    }
                }
                Kit.Button { objectName: "panel-trigger"; text: "Open" }
            }
        )");
        click("panel-trigger");
        QTRY_VERIFY(shown("popover:panel"));
        QVERIFY(find("popover-drop-in"));
        auto* text = find("panel-text");
        auto* panel = find("popover:panel");
        // The content is shifted upwards during the entrance, so its position in the panel counts
        // only once the progress is 1.
        QTRY_COMPARE(find("popover-drop-in")->property("progress").toDouble(), 1.0);
        QCOMPARE(text->mapToItem(panel, QPointF(0, 0)), QPointF(12, 12));
        // 12 of padding on each side of the text.
        QCOMPARE(panel->width(), text->width() + 24);
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:panel"));
    }

    void framed_popover_near_the_corner_opens_above_inside() {
        // The trigger sits at (590, 370) in a 640 × 420 window. A panel of 160 × 120 fits neither
        // to the right nor below, so both corrections are needed at once.
        open_window(R"(
            Kit.Popover {
                objectName: "corner"
                x: 590; y: 370
                popover_id: "popover:corner"
                content: Component {
                    Rectangle { implicitWidth: 160; implicitHeight: 120; color: "transparent" }
                }
                Kit.Button { objectName: "corner-trigger"; text: "Go" }
            }
        )");
        click("corner-trigger");
        QTRY_VERIFY(shown("popover:corner"));
        auto* panel = find("popover:corner");
        auto* trigger = find("corner-trigger");
        const QRectF box = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        // A framed popover adds no padding: the panel is exactly as large as its content.
        QCOMPARE(box.size(), QSizeF(160, 120));
        QCOMPARE(box.right(), window->width() - 8.0);
        // Flipped above the trigger with the gap of 4: the bottom is at 366 and the top at 246.
        QCOMPARE(box.bottom(), trigger->mapToScene(QPointF(0, 0)).y() - 4);
        // The frame is drawn behind the content, and Escape closes a popover without a menu.
        QVERIFY(shown("popover-frame"));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QTRY_VERIFY(!shown("popover:corner"));
        // Closing by keyboard gives the focus back, so the next key goes to the trigger.
        QTRY_VERIFY(trigger->hasActiveFocus());
    }

    void screenshots() {
        dropdown::MenuBuilder builder([](PopupMenu& menu) {
            menu.set_min_width(220);
            menu.add_label("View");
            menu.add_action({.label = "Board", .icon = "square-kanban", .checked = true});
            menu.add_action({.label = "Table", .icon = "table", .enabled = false});
            menu.add_action(dropdown::menu_row("link-2", "Copy link", QStringLiteral("Ctrl+C")));
            menu.add_separator();
            menu.add_action(dropdown::menu_row("trash", "Delete", std::nullopt, true));
        });
        for (const char* theme : {"light", "dark"}) {
            // Set before the window opens, so that no frame is drawn in the other theme.
            appearance::set_theme(theme);
            open_window(menu_popover_qml, {{"builder_source", QVariant::fromValue(&builder)}});
            click("view-menu-trigger");
            QTRY_VERIFY(shown("popover:view-menu"));
            // Moves from "Board" past the disabled "Table" to "Copy link", so the picture shows
            // the highlight on a row other than the checked one.
            QTest::keyClick(window.get(), Qt::Key_Down);
            QTRY_COMPARE(find("menu-drop-in")->property("progress").toDouble(), 1.0);
            QVERIFY(test_support::wait_for_frame(window.get()));
            const QImage image = window->grabWindow();
            QVERIFY(image.save(test_support::shot_path(QStringLiteral("menu-%1.png").arg(theme))));
            // The panel is drawn in the popover background of the theme.
            auto* panel = find("popover-frame");
            QVERIFY(panel);
            // 3 in from the right edge at half height, where the panel's own background is to be
            // seen.
            const QPointF inner = panel->mapToScene(QPointF(panel->width() - 3, panel->height() / 2));
            QCOMPARE(image.pixelColor(inner.toPoint()).rgb(), kit::Theme::instance().color("popover.background").rgb());
            // The next pass assigns a new engine in open_window(), so this window has to be gone
            // by then.
            window.reset();
            engine.reset();
        }
    }
};

// Runs each private slot as a test, apart from initTestCase() and cleanup(), which frame them, and
// the slots ending in _data, which supply rows to the test of the same name. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DropdownTest)
#include "dropdown_test.moc"
