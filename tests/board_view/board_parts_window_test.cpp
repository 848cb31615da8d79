// The board page's head and smaller parts in a window against the local service: the filter
// bar's title and order, the view menu, the people present with their card, the composer's
// press outside and its keys, the dial's face, the table's sort arrow, the list's date ranges,
// the Undo of a deletion, the panel's requests to the overlay and the adder's label; screenshots.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "i18n.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "abilities.h"
#include "appearance.h"
#include "board/board_page.h"
#include "board/column_adder.h"
#include "board/card/schedule_text.h"
#include "board/relatives.h"
#include "board/task_create.h"
#include "board/view.h"
#include "kit/layers.h"
#include "prefs.h"
#include "realtime/hub.h"
#include "task/panel.h"
#include "tests/board_view/board_window.h"
#include "tests/support/test_support.h"

using test_support::wait_until;

class BoardPartsWindowTest : public board_window::Fixture {
    Q_OBJECT
public:
    BoardPartsWindowTest() : Fixture("board-parts-") {}

private:
    double scene_x(QQuickItem* item) const { return item->mapToScene(QPointF(0, 0)).x(); }
    // The first item of that name that is shown (the hover cards of every present person name
    // their parts alike).
    static QQuickItem* visible_in(QQuickItem* item, const QString& name) {
        if (!item || !item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = visible_in(child, name)) return found;
        return nullptr;
    }
    QQuickItem* visible(const QString& name) const { return visible_in(window->contentItem(), name); }
    // The board's presence channel hears a member list (the people, by id and name).
    void members(const std::vector<std::pair<std::string, std::string>>& people) {
        realtime::MemberMap map;
        for (const auto& [id, name] : people) map[id] = sdk::Json{{"name", name}};
        view->board().handle_event(realtime::RealtimeEvent{realtime::RealtimeEvent::Members{*view->board().channel(), map}});
    }
    void presence_of(const std::string& id, const std::optional<std::string>& task, const char* status) {
        sdk::Json data{{"id", id}, {"status", status}};
        data["task_id"] = task ? sdk::Json(*task) : sdk::Json(nullptr);
        view->board().handle_event(
            realtime::RealtimeEvent{realtime::RealtimeEvent::Message{*view->board().channel(), "client-presence", data}});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(start()); }
    // Every case opens the board in kanban mode, whatever a failed one stored.
    void cleanup() {
        close();
        prefs::set_board_view("atlas", prefs::BoardViewMode::Kanban);
    }
    void cleanupTestCase() { stop(); }

    void the_bar_names_the_board_before_the_view_menu_and_the_menu_switches_and_stores_the_mode() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QQuickItem* title = find("board-title");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QString::fromStdString(view->board().project()->name));
        QQuickItem* trigger = visible("board-view-menu");
        QQuickItem* search = visible("board-search");
        QQuickItem* filters = visible("board-filters");
        QVERIFY(trigger && search && filters);
        // The search box and the Filters button carry their icons.
        QVERIFY(visible("board-search-icon") && visible("board-filters-icon"));
        QCOMPARE(find("board-filters-icon")->property("name").toString(), QStringLiteral("list-filter"));
        // Title, view menu, then the search and the Filters button.
        QVERIFY(scene_x(title) < scene_x(trigger));
        QVERIFY(scene_x(trigger) + trigger->width() <= scene_x(search));
        QVERIFY(scene_x(search) < scene_x(filters));
        QCOMPARE(find("board-view-menu-label")->property("text").toString(), QStringLiteral("Kanban"));

        click(trigger);
        QQuickItem* table_row = nullptr;
        QVERIFY(wait_until([&] { return (table_row = visible("menu-row-2")) != nullptr; }, 2000));
        QVERIFY(visible("menu-row-check-0"));  // the current mode
        QVERIFY(!visible("menu-row-check-2"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("view-menu");
        click(table_row);
        QVERIFY(wait_until([&] { return view->mode() == board::BoardView::Mode::Table; }, 2000));
        QCOMPARE(prefs::current().board_views.at("atlas"), std::string("table"));
        QVERIFY(wait_until([&] { return visible("board-table") != nullptr; }, 2000));
        QCOMPARE(find("board-view-menu-label")->property("text").toString(), QStringLiteral("Table"));
        QCOMPARE(find("board-view-menu-icon")->property("name").toString(), QStringLiteral("table"));

        // The sort arrow is an icon after the label of the sorted column only; priority starts
        // descending.
        view->click_sort(3);
        QVERIFY(view->sort_descending());
        QVERIFY(wait_until([&] { return visible("sort-board.table.priority-arrow") != nullptr; }, 2000));
        QCOMPARE(find("sort-board.table.priority-arrow")->property("name").toString(), QStringLiteral("arrow-down"));
        QVERIFY(!visible("sort-board.table.title-arrow"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("table-sorted");
        view->click_sort(3);
        QVERIFY(wait_until([&] {
            QQuickItem* arrow = visible("sort-board.table.priority-arrow");
            return arrow && arrow->property("name").toString() == QStringLiteral("arrow-up");
        }, 2000));
    }

    void list_rows_show_the_date_range_of_the_task() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        view->set_mode(board::BoardView::Mode::List);
        auto* rows = qobject_cast<QAbstractItemModel*>(view->list_rows());
        QVERIFY(rows);
        QVERIFY(wait_until([&] { return rows->rowCount() > 1; }, 5000));
        const int dates_role = rows->roleNames().key("dates");
        const int id_role = rows->roleNames().key("task_id");
        int dated = 0;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            const std::string id = index.data(id_role).toString().toStdString();
            const auto place = board::find_task(*view->board().columns(), id);
            const sdk::Task* task = board::task_at(*view->board().columns(), place);
            if (!task) continue;  // a column's header row
            const auto label = schedule::range_label(task->start_date, task->start_time, task->end_date, task->end_time);
            QCOMPARE(index.data(dates_role).toString().toStdString(), label.value_or(""));
            dated += label ? 1 : 0;
        }
        QVERIFY2(dated > 0, "the seed has dated tasks");
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("list");
        view->set_mode(board::BoardView::Mode::Kanban);
    }

    void six_present_people_and_the_rest_counted_each_with_a_card_of_where_they_are() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QVERIFY(view->board().channel().has_value());
        const std::string task = column(0).tasks.front()->id;
        members({{"u1", "Ann Lee"}, {"u2", "Boris"}, {"u3", "Carla"}, {"u4", "Dan"}, {"u5", "Eve"}, {"u6", "Fay"},
                 {"u7", "Gus"}});
        presence_of("u1", task, "active");
        presence_of("u2", std::nullopt, "away");
        QVERIFY(wait_until([&] { return visible("present-u6") != nullptr; }, 2000));
        QVERIFY(!find("present-u7"));
        QQuickItem* more = visible("presence-more");
        QVERIFY(more);
        // The seven viewers and the agents the service has at work.
        const auto everyone = presence::people_on_board(view->board().viewers(), view->board().peers(),
                                                        view->board().agents(), std::nullopt);
        QVERIFY(everyone.size() >= 7);
        QCOMPARE(more->property("text").toString(), "+" + QString::number(everyone.size() - 6));
        QVERIFY(std::abs(find("present-u2")->opacity() - 0.55) < 1e-6);  // away
        QCOMPARE(find("present-u1")->opacity(), 1.0);

        // Resting on Ann shows what she does, with her task.
        QQuickItem* ann = find("present-u1");
        // The strip placed side by side first: before its layout every item lies at its start.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseMove(window.get(), centre_of(ann));
        QQuickItem* card = nullptr;
        QVERIFY(wait_until([&] {
            card = find("present-card-u1");
            return card && card->property("open").toBool();
        }, 3000));
        // Her card's parts, found under her card.
        const auto part = [&](const char* name) { return card->findChild<QQuickItem*>(name); };
        QVERIFY(wait_until([&] { return part("whereabouts-task") && part("whereabouts-task")->isVisible(); }, 2000));
        QCOMPARE(part("present-card-status")->property("text").toString(), QStringLiteral("Online"));
        QCOMPARE(part("whereabouts-title")->property("text").toString(),
                 QString::fromStdString(column(0).tasks.front()->title));
        // Only her card opens.
        QVERIFY(!find("present-card-u2")->property("open").toBool());
        // Boris, away on the board, has no task row.
        QQuickItem* boris = find("present-card-u2");
        QCOMPARE(boris->findChild<QQuickItem*>("present-card-status")->property("text").toString(), QStringLiteral("Away"));
        QVERIFY(!boris->findChild<QQuickItem*>("whereabouts-task")->isVisible());
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("presence-card");
        // A press on her avatar opens her task.
        click(ann);
        QVERIFY(wait_until([&] { return view->overlay().state().value("task_id").toString() == QString::fromStdString(task); }, 2000));
        view->overlay().close();

        // Boris is on the board in no task: his avatar opens nothing.
        QVERIFY(wait_until([&] { return !view->overlay().state().contains("task_id"); }, 2000));
        click(find("present-u2"));
        QTest::qWait(50);
        QVERIFY(!view->overlay().state().contains("task_id"));
    }

    void the_composer_closes_on_a_press_outside_while_empty_and_takes_the_keymaps_enters() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        const QString column_id = QString::fromStdString(column(0).column.id);
        click(find("add-" + column_id));
        QQuickItem* card = nullptr;
        QVERIFY(wait_until([&] { return (card = find("task-composer")) && card->opacity() > 0.99; }, 2000));
        QVERIFY(visible("composer-add-enter"));
        QVERIFY(!visible("add-" + column_id));  // an empty strip in place of the button
        // A press inside keeps it, and so does a press in another window, wherever it falls.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("composer-input")));
        QVERIFY(!view->composer().closing());
        QQuickWindow other;
        other.resize(window->size());
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::mouseClick(&other, Qt::LeftButton, {}, centre_of(find("board-title")));
        QVERIFY(!view->composer().closing());
        QCOMPARE(view->composer().column(), column_id);
        other.close();
        // A press outside an empty composer closes it.
        window->requestActivate();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("board-title")));
        QVERIFY(view->composer().closing());
        QVERIFY(wait_until([&] { return view->composer().column().isEmpty(); }, 2000));

        click(find("add-" + column_id));
        QVERIFY(wait_until([&] { return (card = find("task-composer")) && card->opacity() > 0.99; }, 2000));
        type("Plan the launch");
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("composer-keys");
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("board-title")));
        QVERIFY(!view->composer().closing());  // with text it stays
        QCOMPARE(view->composer().column(), column_id);

        // Closing, it creates nothing and keeps what was typed while it folds away.
        const int before_close = int(service->requests().size());
        view->composer().close();
        QVERIFY(QMetaObject::invokeMethod(card, "submit", Q_ARG(QVariant, false)));
        QCOMPARE(find("composer-input")->property("text").toString(), QStringLiteral("Plan the launch"));
        QVERIFY(wait_until([&] { return view->composer().column().isEmpty(); }, 2000));
        QVERIFY(!service->wait_for_request("POST", "/api/v1/p/atlas/tasks", 201, before_close, 100));
        click(find("add-" + column_id));
        QVERIFY(wait_until([&] { return (card = find("task-composer")) && card->opacity() > 0.99; }, 2000));
        type("Plan the launch");

        // The secondary Enter creates the task and, once it exists, opens it in the task panel.
        QVERIFY(!view->overlay().shown_task());
        find("composer-input")->forceActiveFocus();
        const int since = int(service->requests().size());
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(service->wait_for_request("POST", "/api/v1/p/atlas/tasks", 201, since, 10000) ||
                service->wait_for_request("POST", "/api/v1/p/atlas/tasks", 200, since, 1000));
        QVERIFY(wait_until([&] { return view->overlay().shown_task().has_value(); }, 5000));
        const std::string created = *view->overlay().shown_task();
        QVERIFY(!created.empty() && !task_create::is_placeholder(created));  // the task the service made
    }

    void the_dial_draws_its_bucket_and_the_panel_asks_for_relatives_and_closes_while_resizing() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        const std::string task = column(0).tasks.front()->id;
        QVERIFY(wait_until([&] { return find(QString::fromStdString(task)) != nullptr; }, 5000));
        view->dial().open_on_card(QString::fromStdString(task));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QQuickItem* holder = find("priority-dial");
        QVERIFY(holder);
        // One item carries the dial's id; the whole dial shows the open hand.
        int named = 0;
        const std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
            named += item->objectName() == QStringLiteral("priority-dial");
            for (QQuickItem* child : item->childItems()) count(child);
        };
        count(window->contentItem());
        QCOMPARE(named, 1);
        QCOMPARE(find("priority-dial-area")->cursor().shape(), Qt::OpenHandCursor);
        QVERIFY(wait_until([&] { return holder->opacity() > 0.99; }, 2000));  // "priority-dial-in"
        QQuickItem* dial = find("priority-dial-area")->parentItem();
        const QPoint top = dial->mapToScene(QPointF(dial->width() / 2, 14)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, top);
        QCOMPARE(view->dial().info().value("value").toLongLong(), 5);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(find("priority-dial-bucket")->property("text").toString(), QStringLiteral("Medium"));
        shoot("dial-face");
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, top);
        QVERIFY(wait_until([&] { return find("priority-clear-area")->isVisible(); }, 2000));
        QCOMPARE(find("priority-clear-tooltip")->property("text").toString(),
                 QString::fromStdString(i18n::translate("priority.clear")));

        // A click on the clear button clears the priority and closes the dial; the dial under
        // the button never turns to the value below its centre.
        std::vector<qint64> values;
        QObject::connect(&view->dial(), &board::DialHost::changed, window.get(), [&] {
            if (view->dial().info().contains("value")) values.push_back(view->dial().info().value("value").toLongLong());
        });
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("priority-clear-area")));
        QVERIFY(wait_until([&] { return !view->dial().info().contains("task_id"); }, 2000));
        for (const qint64 value : values) QVERIFY2(value == 5 || value == 0, qPrintable(QString::number(value)));
        QVERIFY(wait_until([&] {
            const sdk::Task* t = board::task_at(*view->board().columns(), board::find_task(*view->board().columns(), task));
            return t && t->priority == 0;
        }, 5000));

        // Close from the panel while its edge is held: it closes all the same.
        view->open_task(QString::fromStdString(task));
        QVERIFY(view->panel());
        view->overlay().edge_press();
        QVERIFY(view->overlay().state().value("resizing").toBool());
        view->overlay().scrim_clicked();
        QVERIFY(!view->overlay().state().value("closing").toBool());  // the scrim waits for the resize
        Q_EMIT view->panel()->close_requested();
        QVERIFY(view->overlay().state().value("closing").toBool());
        QVERIFY(wait_until([&] { return !view->overlay().state().contains("task_id"); }, 2000));

        // The panel's "on the board": the relatives focus on the task's children, and it closes.
        view->open_task(QString::fromStdString(task));
        QVERIFY(view->panel());
        Q_EMIT view->panel()->show_relatives_requested(false);
        QVERIFY(view->overlay().state().value("closing").toBool());
        QVERIFY(view->relatives().active());
        QCOMPARE(view->relatives().task_id(), QString::fromStdString(task));
        QVERIFY(!view->relatives().parent());
    }

    // A wheel over a column's list still scrolls the list, and near its end asks for the next
    // page (the list asks for pages in no other way).
    void a_wheel_over_a_list_scrolls_it_and_asks_for_the_next_page() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QVERIFY(column(0).has_more);
        const std::size_t loaded_before = column(0).tasks.size();
        QQuickItem* list = find("cards-" + column_id(0));
        QVERIFY(list);
        QVERIFY(test_support::wait_for_frame(window.get()));
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        const auto wheel_down = [&] {
            QWheelEvent wheel(at, at, QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window.get(), &wheel);
        };
        wheel_down();
        QVERIFY(wait_until([&] { return list->property("contentY").toDouble() > 0; }, 2000));  // the list scrolls
        QTest::qWait(100);
        QCOMPARE(column(0).tasks.size(), loaded_before);  // far from the end: no page
        // Scrolled near the end by other means: still no page until the wheel turns.
        // (Cards laid out on the way change the content height: scroll until it holds.)
        const auto end_y = [&] { return list->property("contentHeight").toDouble() - list->height(); };
        QVERIFY(wait_until([&] {
            list->setProperty("contentY", end_y());
            QTest::qWait(30);
            return list->property("contentY").toDouble() == end_y();
        }, 3000));
        QVERIFY(!column(0).loading_more && column(0).tasks.size() == loaded_before);
        wheel_down();
        QVERIFY(wait_until([&] { return column(0).tasks.size() > loaded_before; }, 5000));
    }

    void a_card_held_over_a_done_column_shows_the_done_hint() {
        QVERIFY(open("atlas", 1900, 760));
        QVERIFY(loaded());
        std::size_t done = 0;
        while (done < view->board().columns()->size() && !column(done).column.is_done) ++done;
        QVERIFY2(done < view->board().columns()->size() && done > 0, "the seed has a done column");
        const QString done_id = column_id(done);
        const std::string task = column(0).tasks.front()->id;
        QQuickItem* card = nullptr;
        QVERIFY(wait_until([&] { return (card = find(QString::fromStdString(task))) != nullptr; }, 5000));
        QQuickItem* list = find("cards-" + done_id);
        QVERIFY(list);
        const QPoint from = centre_of(card);
        // Held low in the list, so that the ghost leaves the hint near the top in sight.
        const QPoint to = list->mapToScene(QPointF(list->width() / 2, list->height() * 0.6)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 16; ++step) QTest::mouseMove(window.get(), from + (to - from) * step / 16, 16);
        QVERIFY(wait_until([&] { return view->drag().dragging(); }, 2000));
        QQuickItem* hint = nullptr;
        QVERIFY(wait_until([&] {
            hint = visible("done-hint-" + done_id);
            return hint && hint->opacity() > 0.99;
        }, 3000));
        // No other column shows it.
        QVERIFY(!visible("done-hint-" + column_id(1)));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("done-hint");
        view->drag().release(false);
        QVERIFY(wait_until([&] { return !view->drag().dragging(); }, 3000));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
        QVERIFY(!visible("done-hint-" + done_id));
    }

    void the_filter_people_have_check_boxes_and_avatars_and_the_delete_dialog_names_its_keys() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QVERIFY(!view->board().members().empty());
        const QString member = QString::fromStdString(view->board().members().front().id);
        click(find("board-filters"));
        QQuickItem* row = nullptr;
        QVERIFY(wait_until([&] { return (row = visible("filter-person-" + member)) != nullptr; }, 2000));
        QVERIFY(visible("filter-person-" + member + "-avatar"));
        QQuickItem* box = visible("filter-person-" + member + "-box");
        QVERIFY(box);
        QCOMPARE(box->width(), 16.0);
        QVERIFY(!visible("filter-person-" + member + "-check"));
        click(row);
        QVERIFY(wait_until([&] { return visible("filter-person-" + member + "-check") != nullptr; }, 2000));
        QCOMPARE(row->opacity(), 1.0);
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("filter-people");
        // A press outside closes the popover.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("board-title")));
        QVERIFY(wait_until([&] { return !visible("filter-person-" + member); }, 2000));

        // The task delete confirmation shows Enter and Escape with what they do.
        view->ask_delete(QString::fromStdString(column(0).tasks.front()->id));
        QVERIFY(wait_until([&] { return visible("delete-hint-enter") && visible("delete-hint-escape"); }, 2000));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("delete-dialog");
        view->cancel_delete();
    }

    // The popover's person label is drawn at 13 px and the attribute chip 8 px at its sides and
    // 2 px above and below, inside a frame of 2 px padding and a 2 px border; all but the border
    // follow the interface scale.
    void the_filter_popover_rows_follow_the_scale() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        const auto& project = view->board().project();
        QVERIFY(project && project->task_types && !project->task_types->empty());
        const QString type = QString::fromStdString(project->task_types->front().id);
        const QString member = QString::fromStdString(view->board().members().front().id);
        for (const std::uint32_t scale : {150u, 100u}) {
            appearance::set_interface_scale(scale);
            const double s = scale / 100.0;
            click(find("board-filters"));
            QQuickItem* label = nullptr;
            QVERIFY(wait_until([&] { return (label = visible("filter-person-" + member + "-label")) != nullptr; }, 3000));
            QCOMPARE(label->property("font").value<QFont>().pixelSize(), int(13 * s));  // 19.5 → 19
            QQuickItem* frame = visible("filter-attribute-" + type);
            QQuickItem* chip = visible("filter-attribute-" + type + "-chip");
            QVERIFY(frame && chip);
            auto* name = chip->childItems().value(0);
            QVERIFY(name);
            const double inset = 2 + 2 * s;
            QCOMPARE(chip->x(), inset);
            QCOMPARE(chip->y(), inset);
            QCOMPARE(chip->width(), name->property("implicitWidth").toDouble() + 16 * s);
            QCOMPARE(chip->height(), name->property("implicitHeight").toDouble() + 4 * s);
            QCOMPARE(frame->width(), chip->width() + 2 * inset);
            QCOMPARE(frame->height(), chip->height() + 2 * inset);
            if (scale == 150) shoot("filter-rows-150");
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("board-title")));
            QVERIFY(wait_until([&] { return !visible("filter-person-" + member); }, 3000));
        }
    }

    // The column adder's label: T wide and W (its measured width) high, its text running from
    // top to bottom over the whole of W with the tops of its letters right of the baseline X.
    void the_adder_label_runs_down_the_whole_of_its_measured_width() {
        column_adder::ColumnAdderLabel label;
        label.set_text(QStringLiteral("New column"));
        label.set_ui_scale(1);
        label.set_color(Qt::black);
        const double measured = column_adder::measure(QStringLiteral("New column"), 13);
        QVERIFY(measured > 20);
        QCOMPARE(label.implicitWidth(), 17.0);
        QCOMPARE(label.implicitHeight(), std::ceil(measured));
        QVERIFY(label.svg().contains(QStringLiteral("textLength=\"%1\"").arg(std::ceil(measured))));
        label.setSize(QSizeF(label.implicitWidth(), label.implicitHeight()));
        QImage image(int(label.implicitWidth()), int(label.implicitHeight()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        label.paint(&painter);
        painter.end();
        int top = image.height(), bottom = -1, left_of_baseline = 0, right_of_baseline = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) < 64) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                (x >= 4 ? right_of_baseline : left_of_baseline) += 1;
            }
        }
        QVERIFY2(top <= 2, qPrintable(QString::number(top)));
        QVERIFY2(bottom >= image.height() - 3, qPrintable(QString::number(bottom)));
        QVERIFY(right_of_baseline > 4 * left_of_baseline);
        // Its picture at 1.5 as well, on the page's background, to look at.
        label.set_ui_scale(1.5);
        QImage large(int(label.implicitWidth()), int(label.implicitHeight()), QImage::Format_ARGB32_Premultiplied);
        large.fill(Qt::white);
        QPainter large_painter(&large);
        label.paint(&large_painter);
        large_painter.end();
        QVERIFY(large.save(test_support::shot_path(QStringLiteral("board-parts-adder-label-150.png"))));
    }

    void a_deletion_notice_offers_undo_delete_only_with_the_ability() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        auto& toasts = kit::Toasts::instance();
        const int before = toasts.rowCount();
        Q_EMIT view->board().event(board::BoardEvent{.kind = board::BoardEvent::Kind::TasksDeleted, .batch_id = "b1",
                                                     .count = 1});
        QCOMPARE(toasts.rowCount(), before + 1);
        const QModelIndex last = toasts.index(toasts.rowCount() - 1, 0);
        const bool may_undo = abilities::has(view->board().project()->abilities, "history_revert");
        QCOMPARE(last.data(toasts.roleNames().key("action_id")).toString(),
                 may_undo ? QStringLiteral("undo-delete") : QString());
        QCOMPARE(last.data(toasts.roleNames().key("text")).toString(), QStringLiteral("1 task deleted"));
        toasts.dismiss(last.data(toasts.roleNames().key("toast_id")).toInt());
    }
};

QTEST_MAIN(BoardPartsWindowTest)
#include "board_parts_window_test.moc"
