// The board's column pieces in a window under Xvfb against the local service, driven by
// objectName: the column menu and its form (rename, colour), the form from the adder tile (Enter
// in the name only), the delete dialog moving a column's tasks away before deleting it, the
// filter popover hiding cards, a column held by its header and settling where it is dropped,
// the description line of a column's header; pictures of each.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "appearance.h"
#include "board/column_menu.h"
#include "board/filters.h"
#include "board/model.h"
#include "board/network.h"
#include "board/view.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "tests/support/quick.h"
#include "tests/support/service/local_service.h"
#include "tests/support/shots.h"
#include "tests/support/test_support.h"
#include "tests/board_view/board_window.h"

using test_support::wait_until;

class BoardColumnsWindowTest : public board_window::Fixture {
    Q_OBJECT

public:
    BoardColumnsWindowTest() : Fixture("board-columns-") {}

private:
    // The board's clock stands still here while set.
    std::optional<board::Clock::time_point> frozen;

    bool open(const std::string& project) {
        board::Services s = services();
        s.now = [this] { return frozen ? *frozen : board::Clock::now(); };
        view = std::make_unique<board::BoardView>(s, project);
        if (!show_page(1280, 760)) return false;
        window->requestActivate();
        if (!wait_until([&] { return view->load_state().ready() && view->may_manage(); }, 15000)) return false;
        const QString first = "column-menu-" + column_id(0);
        return wait_until([&] { return find(first) && find(first)->isVisible(); }, 5000) &&
               test_support::wait_for_frame(window.get());
    }

    // A dialog's panel lives in the window's overlay, outside the page.
    QObject* object(const QString& name) const { return window->findChild<QObject*>(name); }
    QQuickItem* wait_for(const QString& name) {
        QQuickItem* item = nullptr;
        wait_until([&] { return (item = find(name)) && item->isVisible() && item->width() > 0; }, 3000);
        return item;
    }
    bool opened(const QString& dialog) {
        return wait_until([&] { return object(dialog) && object(dialog)->property("opened").toBool(); }, 10000);
    }
    bool closed(const QString& dialog) {
        return wait_until([&] { return object(dialog) && !object(dialog)->property("visible").toBool(); }, 10000);
    }

    board::ColumnMenu* column_menu() const {
        return qobject_cast<board::ColumnMenu*>(find("board-page")->property("column_menu").value<QObject*>());
    }

    void clear_field() {
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
    }

    // Opens the column's dropdown and picks the entry with this label.
    bool choose(std::size_t column_index, const QString& label) {
        QQuickItem* trigger = find("column-menu-" + column_id(column_index));
        if (!trigger) return false;
        click(trigger);
        QQuickItem* menu = wait_for("popover:column-menu-" + column_id(column_index));
        QQuickItem* row = menu ? menu_row(menu, label) : nullptr;
        if (!row) return false;
        click(row);
        return true;
    }

    std::size_t drawn_cards(const board::BoardColumn& c) const {
        std::size_t n = 0;
        for (const auto& task : c.tasks) {
            QQuickItem* item = find(QString::fromStdString(task->id));
            n += item && item->isVisible() ? 1 : 0;
        }
        return n;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(start()); }
    // A binding loop in the column's parts fails the case that shows it.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop detected"))); }
    void cleanup() {
        close();
        frozen.reset();
    }
    void cleanupTestCase() { stop(); }

    void a_held_column_leaves_the_row_and_follows_the_pointer() {
        QVERIFY(open("atlas"));
        // Pressing and dragging on the menu trigger never holds the column.
        QQuickItem* trigger = find("column-menu-" + column_id(0));
        QPoint at = centre_of(trigger);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(window.get(), at + QPoint(step * 30, 0), 16);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at + QPoint(240, 0));
        QVERIFY(!view->drag().dragging());
        if (find("popover:column-menu-" + column_id(0))) QTest::keyClick(window.get(), Qt::Key_Escape);

        const std::string held_id = column(0).column.id;
        QQuickItem* header = find("column-" + column_id(0));
        QVERIFY(header);
        // The seeded first column has a description, the second none: only the first header has
        // its second row.
        const QString description = QString::fromStdString(column(0).column.description.value_or(""));
        QVERIFY(!description.isEmpty());
        QQuickItem* line = find("column-description-" + column_id(0));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->property("text").toString(), description);
        QVERIFY(!find("column-description-" + column_id(1))->isVisible());
        QVERIFY(header->height() > find("column-" + column_id(1))->height() + 10);
        shoot("description");
        const double held_top = find("column-box-" + column_id(0))->mapToScene(QPointF(0, 0)).y();
        const std::string second_id = column(1).column.id;
        const double second_x = find("column-box-" + column_id(1))->mapToScene(QPointF(0, 0)).x();
        at = header->mapToScene(QPointF(60, header->height() / 2)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
        for (int step = 1; step <= 12; ++step) QTest::mouseMove(window.get(), at + QPoint(step * 40, 20), 16);
        QVERIFY(wait_until([&] { return view->drag().dragging(); }, 2000));
        QQuickItem* held = find("column-held");
        QVERIFY(held && held->isVisible());
        QVERIFY(find("column-menu-held"));
        QVERIFY(find("column-description-held")->isVisible());
        QCOMPARE(find("column-description-held")->property("text").toString(), description);
        QVERIFY(!find("column-add")->isVisible());
        QVERIFY(wait_until([&] { return !find("column-box-" + QString::fromStdString(held_id)); }, 2000));  // it left the row
        // The picture shows the column's first card (its own card went with the row).
        QVERIFY(!column(0).tasks.empty());
        const QString first_card = "card-" + QString::fromStdString(column(0).tasks.front()->id);
        QVERIFY(wait_until([&] { return find(first_card) && find(first_card)->isVisible(); }, 2000));
        // Past the second column's middle: it stands in the held column's slot, the gap after it.
        QVERIFY(wait_until([&] {
            QQuickItem* now_second = find("column-box-" + QString::fromStdString(second_id));
            return now_second && now_second->mapToScene(QPointF(0, 0)).x() < second_x - 100;
        }, 2000));
        shoot("drag");
        QVERIFY(view->session().column());
        const std::size_t target = view->session().column()->target;
        QVERIFY(target > 0);
        const int since = int(service->requests().size());
        // The drop: the ghost flies from where it was let go into the gap's slot over 0.2 s, on
        // a clock held still half-way.
        QTest::qWait(250);  // the gaps have stopped moving
        frozen = board::Clock::now();
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at + QPoint(480, 20));
        QVERIFY(view->session().settling());
        const auto& drag = *view->session().column();
        const QPointF from(drag.pointer.x - drag.grab.x, drag.pointer.y - drag.grab.y);
        const auto slot = [&] { return QPointF(view->geometry().first_column_x + double(target) * 312, held_top); };
        *frozen += std::chrono::milliseconds(100);
        QQuickItem* ghost = find("column-ghost");
        const auto half_way = [&] {
            const QPointF expected = from + (slot() - from) * 0.875;  // 1 − (1 − 0.5)³
            const QPointF shown = ghost->mapToScene(QPointF(0, 0));
            return std::abs(shown.x() - expected.x()) < 1 && std::abs(shown.y() - expected.y()) < 1;
        };
        QVERIFY(wait_until(half_way, 3000));
        QVERIFY(std::abs(slot().x() - from.x()) > 100);  // it does fly
        QVERIFY(find("column-held")->isVisible());
        shoot("settle");
        QVERIFY(wait_until(half_way, 3000));
        QVERIFY(view->drag().dragging());
        *frozen += std::chrono::milliseconds(100);
        QVERIFY(wait_until([&] { return !view->drag().dragging(); }, 3000));
        frozen.reset();
        QVERIFY(service->wait_for_request("POST", QString::fromStdString("/api/v1/p/atlas/columns/" + held_id + "/move"),
                                          200, since, 10000));
        // The drop moves it to the slot of the gap (the board still as seeded: this runs first).
        QVERIFY(wait_until([&] { return column(target).column.id == held_id; }, 3000));
    }

    void the_menu_renames_and_recolours_a_column() {
        QVERIFY(open("atlas"));
        const std::string id = column(1).column.id;
        QVERIFY(choose(1, "Edit"));
        QVERIFY(opened("column-form"));
        QCOMPARE(object("column-form")->property("title").toString(), QStringLiteral("Edit column"));
        QQuickItem* name = find("column-name");
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QString::fromStdString(column(1).column.name));
        QVERIFY(name->hasActiveFocus());
        clear_field();
        type("  Ready ");
        QVERIFY(find("column-color-1"));
        click(find("column-color-1"));
        QVERIFY(wait_until([&] { return find("column-color-1-check")->isVisible(); }, 2000));
        QCOMPARE(find("column-save")->property("text").toString(), QStringLiteral("Save"));
        shoot("form-edit");

        const int since = int(service->requests().size());
        click(find("column-save"));
        QVERIFY(closed("column-form"));
        QVERIFY(service->wait_for_request("PATCH", QString::fromStdString("/api/v1/p/atlas/columns/" + id), 200, since, 10000));
        QCOMPARE(column(1).column.name, std::string("Ready"));
        QCOMPARE(column(1).column.color, std::optional<std::string>("#6750A4"));
        // The service keeps it: a new page shows it.
        cleanup();
        QVERIFY(open("atlas"));
        QCOMPARE(column(1).column.name, std::string("Ready"));
    }

    void the_adder_opens_an_empty_form_that_saves_on_enter_in_the_name_only() {
        QVERIFY(open("atlas"));
        const std::size_t before = view->board().columns()->size();
        QQuickItem* adder = find("column-add");
        QVERIFY(adder && adder->isVisible());
        QQuickItem* label = find("column-add-label");
        QVERIFY(label);
        QCOMPARE(label->width(), 17.0);  // 1.25 × 13, rounded up
        QVERIFY(label->height() > 40);   // the measured width of "New column"
        QVERIFY(label->height() > label->width());
        // The tile sits at the end of the row: scroll there and take its picture.
        QQuickItem* row = find("board-columns");
        row->setProperty("contentX", std::max(0.0, row->property("contentWidth").toDouble() - row->width()));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("adder");

        click(adder);
        QVERIFY(opened("column-form"));
        QCOMPARE(object("column-form")->property("title").toString(), QStringLiteral("New column"));
        QCOMPARE(find("column-name")->property("text").toString(), QString());
        QVERIFY(!find("column-save")->property("enabled").toBool());
        QVERIFY(find("column-color-none"));
        QVERIFY(!find("column-color-0-check")->isVisible());
        QCOMPARE(find("column-save")->property("text").toString(), QStringLiteral("Create"));
        shoot("form-new");

        // Spaces keep Save off, and Enter does nothing then.
        type("   ");
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(object("column-form")->property("visible").toBool());
        QVERIFY(!find("column-save")->property("enabled").toBool());
        clear_field();
        type("QA");
        QVERIFY(find("column-save")->property("enabled").toBool());
        // Enter in the description makes a new line; it never saves.
        QQuickItem* description = find("column-description-area");
        QVERIFY(description);
        description->forceActiveFocus();
        type("Checks");
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(object("column-form")->property("visible").toBool());
        QCOMPARE(view->board().columns()->size(), before);

        click(find("column-is-done"));
        QVERIFY(find("column-is-done")->property("checked").toBool());
        find("column-name")->forceActiveFocus();
        const int since = int(service->requests().size());
        QTest::keyClick(window.get(), Qt::Key_Return);
        QVERIFY(closed("column-form"));
        QVERIFY(service->wait_for_request("POST", "/api/v1/p/atlas/columns", 201, since, 10000) ||
                service->wait_for_request("POST", "/api/v1/p/atlas/columns", 200, since, 1000));
        QVERIFY(wait_until([&] { return view->board().columns()->size() == before + 1; }, 5000));
        const auto& added = column(before);
        QCOMPARE(added.column.name, std::string("QA"));
        QCOMPARE(added.column.description, std::optional<std::string>("Checks"));
        QVERIFY(added.column.is_done);
    }

    void the_delete_dialog_moves_the_tasks_away_then_deletes() {
        QVERIFY(open("atlas"));
        const std::string id = column(0).column.id;
        const std::size_t before = view->board().columns()->size();
        QVERIFY(!column(0).tasks.empty());
        QVERIFY(choose(0, "Delete"));
        QVERIFY(opened("column-delete-dialog"));
        QVERIFY(find("column-move-form")->isVisible());
        QCOMPARE(find("column-move-target")->property("text").toString(),
                 QString::fromStdString(column(1).column.name));  // the first column: the next one
        QVERIFY(!find("column-delete")->property("enabled").toBool());
        // Delete wears the kit's danger style: the danger fill under the danger text colour.
        QCOMPARE(find("column-delete")->property("color").value<QColor>(),
                 kit::Theme::instance().color("danger.background"));
        shoot("delete-move");

        const int since = int(service->requests().size());
        click(find("column-move-start"));
        QVERIFY(service->wait_for_request("POST", QString::fromStdString("/api/v1/p/atlas/columns/" + id + "/task-move"),
                                          200, since, 10000));
        // The service moves them at once and says so on the project channel, which this window
        // does not join: a reload brings the board what the event would.
        QVERIFY(wait_until([&] { return view->board().columns()->front()->column.task_move.has_value(); }, 5000));
        view->board().reload();
        QVERIFY(wait_until([&] { return find("column-delete")->property("enabled").toBool(); }, 10000));
        QVERIFY(find("column-delete-text")->isVisible());
        click(find("column-delete"));
        QVERIFY(closed("column-delete-dialog"));
        QVERIFY(service->wait_for_request("DELETE", QString::fromStdString("/api/v1/p/atlas/columns/" + id), 204, since,
                                          10000));
        QCOMPARE(view->board().columns()->size(), before - 1);
    }

    // The header's second row as stored, only when it holds more than white space, in at most
    // two lines.
    void the_description_line_shows_only_real_text_in_two_lines_at_most() {
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Vuro.Board\nColumnHeader { width: 300; name: \"Backlog\" }", QUrl());
        std::unique_ptr<QObject> plain(component.create());
        QVERIFY2(plain, qPrintable(component.errorString()));
        const double bare = plain->property("implicitHeight").toDouble();
        struct Case {
            const char* description;  // null: many words
            bool shown;
            int lines;
            bool cut;
        };
        const QString words = QStringLiteral("Ideas and requests that nobody has planned yet ").repeated(6);
        double one_line = 0;
        for (const auto& [text, shown, lines, cut] :
             {Case{"", false, 0, false}, Case{" \n\t ", false, 0, false}, Case{"  Ideas", true, 1, false},
              Case{"First\nsecond", true, 2, false}, Case{"First\nsecond\nthird", true, 2, true},
              Case{nullptr, true, 2, true}}) {
            std::unique_ptr<QObject> header(component.create());
            const QString description = text ? QString::fromUtf8(text) : words;
            header->setProperty("column_id", "c");
            header->setProperty("description", description);
            auto* line = test_support::find_item(qobject_cast<QQuickItem*>(header.get()), "column-description-c");
            QVERIFY(line);
            QCOMPARE(line->isVisible(), shown);
            const double height = header->property("implicitHeight").toDouble();
            if (!shown) {
                QCOMPARE(height, bare);
                continue;
            }
            QCOMPARE(line->property("text").toString(), description);  // as stored, not trimmed
            QCOMPARE(line->property("lineCount").toInt(), lines);
            QCOMPARE(line->property("truncated").toBool(), cut);
            // A quarter rem below the first row; two lines are twice one.
            QVERIFY(std::abs(height - bare - 4 - line->height()) < 0.5);
            if (lines == 1) one_line = line->height();
            else QVERIFY(std::abs(line->height() - 2 * one_line) < 1);
        }
    }

    void the_filter_popover_hides_cards_without_the_attribute() {
        QVERIFY(open("atlas"));
        const auto& project = view->board().project();
        QVERIFY(project && project->task_types && !project->task_types->empty());
        const std::string type = project->task_types->front().id;
        // A column with cards of that attribute and cards without it.
        std::optional<std::size_t> mixed;
        for (std::size_t i = 0; i < view->board().columns()->size() && !mixed; ++i) {
            bool with = false, without = false;
            for (std::size_t k = 0; k < std::min<std::size_t>(column(i).tasks.size(), 4); ++k) {
                const auto& attributes = column(i).tasks[k]->attributes;
                const bool has = attributes && std::any_of(attributes->begin(), attributes->end(),
                                                           [&](const auto& a) { return a.id == type; });
                (has ? with : without) = true;
            }
            if (with && without) mixed = i;
        }
        QVERIFY(mixed);
        // A snapshot: the board's list changes under the filters' refreshes.
        const board::ColumnsSnapshot snapshot = view->board().columns();
        const auto& c = *(*snapshot)[*mixed];
        QVERIFY(wait_until([&] { return drawn_cards(c) >= 2; }, 3000));

        QQuickItem* button = find("board-filters");
        QVERIFY(button);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Filters"));
        click(button);
        QQuickItem* chip = wait_for("filter-attribute-" + QString::fromStdString(type));
        QVERIFY(chip);
        // The panel fades in as it drops into place (the animation moves on with the frames
        // drawn); once in, nothing of the board shows through it.
        QQuickItem* panel = find("board-filters-popover");
        QVERIFY(panel);
        QQuickItem* entrance = test_support::find_item(panel, "popover-drop-in");
        QVERIFY(entrance);
        QVERIFY(wait_until([&] { return entrance->property("progress").toDouble() >= 1; }, 5000));
        QQuickItem* surface = test_support::find_item(panel, "popover-frame");
        QVERIFY(surface && surface->isVisible());
        double opacity = 1;
        for (QQuickItem* item = surface; item; item = item->parentItem()) opacity *= item->opacity();
        QCOMPARE(opacity, 1.0);
        QCOMPARE(surface->property("color").value<QColor>().alphaF(), 1.0);
        QVERIFY(!find("filters-reset")->property("enabled").toBool());
        click(chip);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Filters · 1"));
        QVERIFY(find("filters-reset")->property("enabled").toBool());
        // The chips keep their items while the filters refresh: one click each.
        const auto choose_due = [&](const QString& name) {
            click(find("due-" + name));
            return find("due-" + name + "-check")->isVisible();
        };
        QVERIFY(choose_due("overdue"));
        QVERIFY(choose_due("today"));
        QVERIFY(!find("due-overdue-check")->isVisible());
        QVERIFY(choose_due("all"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Filters · 1"));
        // The presses stay in the popover: nothing under it (a card) opened.
        QVERIFY(view->overlay().state().isEmpty());
        shoot("filters");

        // Cards without the attribute are gone; those with it stay.
        QVERIFY(wait_until([&] {
            for (const auto& task : c.tasks) {
                QQuickItem* item = find(QString::fromStdString(task->id));
                const auto& attributes = task->attributes;
                const bool has = attributes && std::any_of(attributes->begin(), attributes->end(),
                                                           [&](const auto& a) { return a.id == type; });
                if (!has && item && item->isVisible()) return false;
            }
            return drawn_cards(c) > 0;
        }, 3000));

        click(find("filters-reset"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Filters"));
        QVERIFY(wait_until([&] { return drawn_cards(c) >= 2; }, 3000));
        QVERIFY(!find("board-filter-chips")->isVisible());

        // The bar's chips: one per active filter in the filters' order, each removed by its icon;
        // the others keep their items.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(wait_until([&] {
            QQuickItem* panel = find("board-filters-popover");
            return !panel || !panel->isVisible() || !panel->property("item").value<QObject*>();
        }, 3000));
        auto* filters = qobject_cast<filters::FiltersModel*>(view->filters());
        filters->set_due(int(filters::Due::Today));
        filters->toggle_quick(int(filters::Quick::CreatedByMe));
        QQuickItem* quick = wait_for("filter-chip-created_by_me");
        QQuickItem* due = wait_for("filter-chip-due");
        QVERIFY(quick && due && find("board-filter-chips")->isVisible());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(quick->x() < due->x());
        // Each chip ends in the close icon, drawn from the embedded assets.
        for (QQuickItem* chip : {quick, due}) {
            QQuickItem* icon = find(chip->objectName() + "-remove");
            QVERIFY(icon);
            QCOMPARE(icon->property("name").toString(), QStringLiteral("close"));
            QVERIFY(wait_until([&] { return icon->property("status").toInt() == 1; }, 3000));  // Image.Ready
        }
        // A column whose every card is filtered out says so; one without cards says it has none.
        int all_hidden = 0;
        for (std::size_t i = 0; i < view->board().columns()->size(); ++i) {
            const auto& tasks = column(i).tasks;
            const bool hidden = std::all_of(tasks.begin(), tasks.end(), [&](const auto& t) { return filters->hides(t->id); });
            if (!hidden) continue;
            all_hidden += tasks.empty() ? 0 : 1;
            QQuickItem* text = find("empty-" + column_id(i));
            QVERIFY(text && text->isVisible());
            QCOMPARE(text->property("text").toString(), tasks.empty() ? QStringLiteral("No tasks yet") : QStringLiteral("No matching tasks"));
        }
        QVERIFY(all_hidden > 0);
        shoot("chips");
        click(find("filter-chip-due-remove"));
        QCOMPARE(filters->filters().due, filters::Due::All);
        QVERIFY(wait_until([&] { return !find("filter-chip-due"); }, 3000));
        QCOMPARE(find("filter-chip-created_by_me"), quick);
        QCOMPARE(button->property("text").toString(), QStringLiteral("Filters · 1"));
    }

};

QTEST_MAIN(BoardColumnsWindowTest)
#include "board_columns_window_test.moc"
