// The board page in a window under Xvfb against the local service: loading, the failure with
// its retry, a card dragged across columns with the settle and the move sent, delegates kept
// through a change of the board, the composer, the dial, the list and the table; screenshots.

#include <QClipboard>
#include <QEasingCurve>
#include <QPointer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "appearance.h"
#include "avatar.h"
#include "board/board_page.h"
#include "board/network.h"
#include "board/relatives.h"
#include "board/view.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "prefs.h"
#include "realtime/hub.h"
#include "task/panel.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "tests/support/shots.h"
#include "tests/support/quick.h"
#include "tests/support/service/local_service.h"
#include "tests/support/test_support.h"
#include "tests/board_view/board_window.h"

using test_support::wait_until;

// Drives the board page with real mouse and key events and checks three things in turn: the state
// held by the view, the items drawn in the window, and the requests that reached the service. Each
// case opens its own window and cleanup closes it, but the service is started once for the whole
// run, so what one case moves, creates or deletes is still there for the next. Items are looked up
// by object name, and most of them appear some frames after the state changes, hence the polling.
// Request checks count from an index taken just before the action, so earlier traffic cannot
// satisfy them.
class BoardViewWindowTest : public board_window::Fixture {
    Q_OBJECT

public:
    BoardViewWindowTest() : Fixture("board-") {}

private:
    // Cards are taken near their top, where a tall card's middle may lie out of sight.
    QPoint centre_of(QQuickItem* item) const {
        // The smaller of half the height and 30 is taken: a 28 px button is hit at 14, a 250 px
        // card at 30. The result is in scene coordinates, which the mouse events sent to the
        // window use as they are.
        return item->mapToScene(QPointF(item->width() / 2, std::min(item->height() / 2, 30.0))).toPoint();
    }

    // Where a drag of a task's card starts (once the card is made) and a point near the top of
    // another column's card list where it ends.
    std::optional<std::pair<QPoint, QPoint>> drag_points(const std::string& task, const std::string& column) {
        QQuickItem* card = nullptr;
        // Cards are made over several frames after the load, so the lookup is repeated until one
        // is found. After 5 seconds the result is an empty optional, which callers must check
        // before they unpack it.
        if (!wait_until([&] { return (card = find(QString::fromStdString(task))) != nullptr; }, 5000)) return {};
        QQuickItem* list = find("cards-" + QString::fromStdString(column));
        if (!list) return {};
        // The end point is a fixed 60 px below the list's top, not its middle, so it does not
        // depend on how long the list is.
        return std::pair{centre_of(card), list->mapToScene(QPointF(list->width() / 2, 60)).toPoint()};
    }

    // Right press on the card; the menu drawn at the pointer.
    QQuickItem* open_card_menu(QQuickItem* card) {
        QTest::mouseClick(window.get(), Qt::RightButton, {}, centre_of(card));
        // The menu's state opens first and its item is drawn later, so there are two waits. If the
        // state does not open, no item is looked for and the caller gets null.
        if (!wait_until([&] { return view->card_menu()->is_open(); }, 2000)) return nullptr;
        QQuickItem* menu = nullptr;
        wait_until([&] {
            // The item is looked up again on every poll because it may not exist at the first one.
            // The frame waited for at the end gives the rows their positions, which the callers
            // need in order to click them.
            menu = find(view->card_menu()->element_id());
            return menu && menu->isVisible() && test_support::wait_for_frame(window.get());
        }, 2000);
        return menu;
    }

    // Searched from the window as a plain QObject, because the dialog is a popup object and not an
    // item in the scene. The result is null while no such object exists, so a first use has to
    // check it.
    QObject* delete_dialog() const { return window->findChild<QObject*>("task-delete-dialog"); }

private Q_SLOTS:
    // When this check fails Qt Test runs none of the cases, so they may rely on a running service.
    void initTestCase() { QVERIFY(start()); }
    // Runs after each case, a failed one included, so a case that stops half way does not leave
    // its window to the next.
    void cleanup() { close(); }
    void cleanupTestCase() { stop(); }

    void a_missing_board_fails_with_its_picture_and_retries() {
        QVERIFY(open("no-such-board"));
        // Waits for the failed state and not just for the end of loading, since the picture and
        // the retry button checked below belong to the failure.
        QVERIFY(wait_until([&] { return view->load_state().failed(); }, 15000));
        QCOMPARE(view->load_state().picture(), QStringLiteral("error_lost"));
        QQuickItem* retry = find("retry");
        QVERIFY(retry && retry->isVisible());
        shoot("failed");
        // The first load has already been answered with a 404 on this same path. Counting from
        // here makes the wait below accept only a request sent by the retry.
        const int since = int(service->requests().size());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(retry));
        QVERIFY(service->wait_for_request("GET", "/api/v1/p/no-such-board", 404, since, 10000));
    }

    void kanban_draws_only_cards_near_the_visible_part() {
        // The project's answer held back, so that the loading blocks can be looked at.
        QCOMPARE(service->control("POST", "/faults", {{"method", "GET"}, {"path", "/api/v1/p/atlas"}, {"delay_ms", 8000}}).status,
                 200);
        QVERIFY(open("atlas"));
        // The answer is held back for 8 seconds and this wait ends after 3, so the loading blocks
        // must show while the request is still open.
        QVERIFY(wait_until([&] { return find("board-loading") && find("board-loading")->isVisible(); }, 3000));
        QVERIFY(test_support::wait_for_frame(window.get()));
        shoot("loading");
        // Checked after the screenshot, to prove that the picture was taken during the loading and
        // not after it.
        QVERIFY(view->load_state().loading());
        QVERIFY(loaded());
        QVERIFY(find("board-columns")->isVisible());
        const auto& first = column(0);
        QVERIFY(!first.tasks.empty());
        QVERIFY(wait_until([&] { return find(QString::fromStdString(first.tasks.front()->id)) != nullptr; }, 5000));
        // A column holds far more tasks than fit: the last loaded ones have no item.
        std::size_t items = 0;
        // Counts the loaded tasks that have an item. The test needs this to stay below the number
        // loaded: equality would mean that the column makes a card for every task, however far
        // down it lies.
        for (const auto& task : first.tasks) items += find(QString::fromStdString(task->id)) ? 1 : 0;
        QVERIFY2(items < first.tasks.size(), qPrintable(QString::number(items)));
        // The cards of the overscan below the visible part come over the next frames, and none
        // lies beyond it.
        QQuickItem* list = find("cards-" + column_id(0));
        QVERIFY(list);
        const auto& made = view->column_cards(column_id(0))->model();
        // The last made row starting below the list's bottom edge is the sign that the overscan
        // has been filled. Without this wait the limit below could be checked on the visible cards
        // alone.
        QVERIFY(wait_until([&] { return made.count() > 0 && made.records().back().y > list->height(); }, 3000));
        // The overscan reaches 300 px times the scale below the list. With a list 600 high at
        // scale 1 a card may start at 900 at the latest.
        for (const auto& row : made.records()) QVERIFY(row.y <= list->height() + 300 * kit::Theme::instance().scale());
        // The seed's agents at work show on their tasks' cards, named by the row's id.
        int rows = 0;
        for (const auto& [task, agents] : view->board().agents()) {
            // Agents may work on tasks whose cards lie out of sight and have no item; those are
            // passed over. The count after the loop makes sure that at least one was checked.
            if (!find(QString::fromStdString(task))) continue;
            std::string id = "in-task";
            // The row's name joins the ids of the agents in their order: agents a and b give
            // "in-task-a-b". Another order of the same agents would be another name and the lookup
            // would fail.
            for (const auto& agent : agents) id += "-" + agent.id;
            QQuickItem* row = nullptr;
            QVERIFY2(wait_until([&] { return (row = find(QString::fromStdString(id))) && row->isVisible(); }, 2000), id.c_str());
            const QList<QQuickItem*> children = row->childItems();
            const auto dots = std::count_if(children.begin(), children.end(),
                                            [](QQuickItem* item) { return item->objectName() == "in-task-dot"; });
            // The dots stop at five: three agents give 3 dots, seven give 5.
            QCOMPARE(qsizetype(dots), std::min<qsizetype>(qsizetype(agents.size()), 5));
            ++rows;
        }
        QVERIFY(rows > 0);
        shoot("kanban");
    }

    void a_scroll_of_the_columns_row_keeps_their_bounds_and_moves_only_the_minimap_frame() {
        QVERIFY(open("atlas", 1000, 760));
        QVERIFY(loaded());
        // The minimap gets its size some time after the board is loaded. The blocks and the frame
        // position read below serve as the state before the scroll, so they must not be read too
        // early.
        QVERIFY(wait_until([&] { return !view->layout().minimap().isEmpty(); }, 3000));
        const auto& block_rows = view->layout().minimap_blocks();
        QVERIFY(block_rows.rowCount() > 0);
        // A copy of the rows, since the model behind the reference is live. Comparing the model
        // with itself after the scroll would prove nothing.
        const std::vector<board::MinimapBlock> blocks = block_rows.records();
        const double frame_left = view->layout().minimap_frame_left();
        // The spies are attached once the minimap is filled and before the first step, so they
        // count only what the scroll causes.
        QSignalSpy size_changed(&view->layout(), &board::BoardLayout::minimap_changed);
        QSignalSpy rows_changed(view->layout().minimap_blocks_model(), &QAbstractItemModel::dataChanged);
        QSignalSpy rows_inserted(view->layout().minimap_blocks_model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy rows_removed(view->layout().minimap_blocks_model(), &QAbstractItemModel::rowsRemoved);
        // Steps of a scroll, each moving the row a little, as an auto-scroll does.
        for (int step = 0; step < 5; ++step) {
            const double before = view->layout().columns_scroll_x();
            view->layout().shift_wheel(-37);  // towards the later columns
            // Each step must really move the row. If the scroll were already at its end, the
            // checks that nothing else changed would pass without testing anything.
            QVERIFY(view->layout().columns_scroll_x() > before);
            QVERIFY(test_support::wait_for_frame(window.get()));
        }
        const auto& columns = view->geometry().columns;
        QVERIFY(!columns.empty());
        // The view keeps the columns' bounds for its own use, and they must follow the scroll.
        // Each is compared with the drawn box in scene coordinates, rounded so that parts of a
        // pixel do not matter.
        for (const auto& [id, bounds] : columns) {
            QQuickItem* box = find("column-box-" + QString::fromStdString(id));
            QVERIFY(box);
            QCOMPARE(qRound(bounds.x), qRound(box->mapToScene(QPointF(0, 0)).x()));
            QCOMPARE(qRound(bounds.width), qRound(box->width()));
        }
        QVERIFY(view->layout().minimap_frame_left() > frame_left);
        QVERIFY(block_rows.records() == blocks);
        QCOMPARE(size_changed.count(), 0);
        // Equal rows alone would not show that the model was left in peace: a row rewritten with
        // the same values still announces a change and makes its delegate work again.
        QCOMPARE(rows_changed.count() + rows_inserted.count() + rows_removed.count(), 0);

        // Drawn: each block over the minimap's background under a 2 px top border in the
        // column's colour, a stripe per card below the border.
        QQuickItem* drawn = find("board-minimap-blocks");
        QVERIFY(drawn);
        const QImage image = window->grabWindow();
        // Maps a point of the blocks item to the scene and reads it from the grabbed picture. The
        // two agree only where one scene unit is one pixel of the picture, that is, at a device
        // pixel ratio of 1.
        const auto pixel = [&](double x, double y) { return image.pixelColor(drawn->mapToScene(QPointF(x, y)).toPoint()); };
        int checked = 0;
        for (const board::MinimapBlock& block : blocks) {
            const double middle = block.left + block.width / 2;
            // One of the samples lies between the first and the second stripe, so a block with
            // fewer than two has no such place.
            if (block.stripes < 2) continue;
            // The border, the first stripe, the two pixels between it and the next, the margin
            // above.
            const QColor border = pixel(middle, 6 + 1);
            // A block starts at 6, its border takes 2 and a gap 3, so the first stripe covers 11
            // to 15 and 13 is its middle. The next sample, at 16, falls in the 2 px before the
            // second stripe.
            const QColor stripe = pixel(middle, 6 + 2 + 3 + 2);
            const QColor plain = pixel(middle, 6 + 2 + 3 + 4 + 1);
            const QColor outside = pixel(middle, 2.5);
            // Only differences are checked, because the colours come from the columns and are not
            // fixed here. Border and stripe are each compared with the plain fill, and the fill
            // and the border with the margin outside the block.
            QVERIFY2(stripe != plain && plain != outside && border != plain && border != outside,
                     qPrintable(border.name() + " " + stripe.name() + " " + plain.name() + " " + outside.name()));
            ++checked;
        }
        QVERIFY(checked > 0);
    }

    void a_card_dragged_across_columns_settles_and_is_moved() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        // The id is copied, not the task pointer: the board replaces its columns as the card
        // moves, while the id stays good for every later check.
        const std::string task = column(0).tasks.front()->id;
        const std::string target = column(1).column.id;
        const auto points = drag_points(task, target);
        QVERIFY(points);
        const auto [from, to] = *points;
        const int since = int(service->requests().size());
        // The move shows at once; what the service's answer then does is the model's business.
        bool shown_in_target = false;
        QObject::connect(&view->board(), &board::Board::changed, view.get(), [&] {
            const auto& moved = column(1);
            // The flag is only ever set, not cleared, so it remembers that the card was seen in
            // the target column at least once, whatever later changes bring.
            shown_in_target |= std::any_of(moved.tasks.begin(), moved.tasks.end(), [&](const auto& t) { return t->id == task; });
        });
        int move_failures = 0;
        QObject::connect(&view->board(), &board::Board::event, view.get(), [&](const board::BoardEvent& e) {
            // Other kinds of event add nothing to the count. It is read only after the pending
            // moves are gone, when a refusal would have been reported.
            move_failures += e.kind == board::BoardEvent::Kind::MoveFailed;
        });
        // The source column's cards made before the drag, once its overscan has filled.
        QQuickItem* source_list = find("cards-" + column_id(0));
        QVERIFY(source_list);
        const auto& source_cards = view->column_cards(column_id(0))->model();
        // The overscan must be full before the ids are noted down. Otherwise cards of the normal
        // filling that come a little later would look like cards made during the drag.
        QVERIFY(wait_until([&] { return source_cards.count() > 0 && source_cards.records().back().y > source_list->height(); }, 3000));
        std::set<std::string> made_before;
        for (const auto& row : source_cards.records()) made_before.insert(row.id);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 12; ++step) {
            // Twelve steps of 16 ms along a straight line, the last exactly at the end point. One
            // single jump would not give the drag the run of moves that a hand makes.
            QTest::mouseMove(window.get(), from + (to - from) * step / 12, 16);
        }
        QVERIFY(wait_until([&] { return view->drag().dragging(); }, 2000));
        QVERIFY(view->session().card().has_value());
        // The target is followed while the card is held. It has to be right before the release,
        // because the drop uses the place aimed at by then.
        QCOMPARE(view->session().card()->target.column_id, target);
        // While the card is held, the cards that move up into the source column's overscan wait:
        // a card made now lies in the visible part. (The source gap closes over 180 ms.)
        QTest::qWait(400);
        for (const auto& row : source_cards.records()) {
            // A row that was not there before must start inside the visible list. One below the
            // bottom edge would mean that the overscan was being filled during the drag.
            if (!made_before.contains(row.id)) QVERIFY2(row.y <= source_list->height(), row.id.c_str());
        }
        QVERIFY(find("card-ghost")->isVisible());
        // The ghost draws the card itself: its height is the loaded card's.
        QTRY_VERIFY(find("card-ghost")->height() > 0);
        shoot("drag");
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
        // Checked straight after the release, with no wait: the settle begins within the handling
        // of the release, and the drag counts as going on until the settle is over.
        QVERIFY(view->session().settling());
        QVERIFY(wait_until([&] { return !view->drag().dragging(); }, 3000));
        QVERIFY(wait_until([&] { return shown_in_target; }, 3000));
        QVERIFY(service->wait_for_request("POST", QString::fromStdString("/api/v1/p/atlas/tasks/" + task + "/move"),
                                          200, since, 10000));
        // The answer (the full task, its pull request included) is read and keeps the card there.
        QVERIFY(wait_until([&] { return view->board().moves().empty(); }, 5000));
        QCOMPARE(move_failures, 0);
        const auto& landed = column(1).tasks;
        // The second look at the target column. The flag above showed that the card arrived, this
        // one that the service's answer did not take it back to its old column.
        QVERIFY(std::any_of(landed.begin(), landed.end(), [&](const auto& t) { return t->id == task; }));
        // Dropped, the source column's overscan fills again.
        QVERIFY(wait_until([&] { return source_cards.records().back().y > source_list->height(); }, 3000));
    }

    void the_settling_ghost_shows_the_card_as_its_target_column_will() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        const std::string target = column(1).column.id;
        // The target is made a done column first, as only there does the card's look differ
        // between being held and settling.
        view->board().update_column(target, {.name = column(1).column.name, .is_done = true});
        QVERIFY(wait_until([&] { return column(1).column.is_done; }, 5000));
        const auto& source = column(0).tasks;
        // A card without a priority would show none in either state, so the test needs one that
        // has it in its own column.
        const auto with_priority = std::find_if(source.begin(), source.end(), [](const auto& t) { return t->priority >= 1; });
        QVERIFY(with_priority != source.end());
        const auto points = drag_points((*with_priority)->id, target);
        QVERIFY(points);
        const auto [from, to] = *points;
        const std::string task = (*with_priority)->id;
        // Reads the ghost's card afresh at each call, so the same helper gives the held card
        // before the release and the settling one after it.
        const auto ghost_card = [&] { return view->drag().ghost().value("card").value<board::CardView>(); };
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 12; ++step) QTest::mouseMove(window.get(), from + (to - from) * step / 12, 16);
        // The order of the two conditions matters: the session has a card to look into only while
        // a drag is on.
        QVERIFY(wait_until([&] { return view->drag().dragging() && view->session().card()->target.column_id == target; }, 2000));
        QVERIFY(ghost_card().shows_priority);  // held: as in its own column
        // Created after the card has reached its target, so the changes made by the mouse moves
        // are not counted.
        QSignalSpy ghost_changes(&view->drag(), &board::BoardDrag::changed);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
        QVERIFY(view->session().settling());
        // One change on release, and at once: the ghost is given its new look at the start of the
        // settle. A second signal here would mean that it was first drawn with the old one.
        QCOMPARE(ghost_changes.count(), 1);
        QCOMPARE(ghost_card().task_id, QString::fromStdString(task));
        QVERIFY(!ghost_card().shows_priority);  // settling into the done column
        QVERIFY(wait_until([&] { return !view->drag().dragging(); }, 3000));
    }

    void a_card_released_outside_flies_back_and_nothing_is_sent() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        const std::string task = column(0).tasks.front()->id;
        QQuickItem* card = nullptr;
        QVERIFY(wait_until([&] { return (card = find(QString::fromStdString(task))) != nullptr; }, 5000));
        const QPoint from = centre_of(card);
        const int since = int(service->requests().size());
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        // Six steps of 40 px to the right, 240 in all, which is where the button is let go further
        // down.
        for (int step = 1; step <= 6; ++step) QTest::mouseMove(window.get(), from + QPoint(40 * step, 0), 16);
        QVERIFY(wait_until([&] { return view->drag().dragging(); }, 2000));
        view->drag().release(false);  // as a release over the rail would
        QVERIFY(wait_until([&] { return !view->drag().dragging(); }, 3000));
        // The real button comes up only after the drag has ended by the call above. It must not
        // count as a second drop, and it leaves no button pressed for the cases that follow.
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + QPoint(240, 0));
        // Nothing can be waited for when nothing should be sent, so a move sent by mistake gets
        // 300 ms to reach the service before the requests are searched.
        QTest::qWait(300);
        for (const auto& request : service->requests(since)) {
            QVERIFY2(request.value("path", std::string()).find("/move") == std::string::npos, request.dump().c_str());
        }
        QCOMPARE(column(0).tasks.front()->id, task);
    }

    void a_change_of_the_board_keeps_the_card_delegates() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        // Copies of the tasks, because the change below puts another object in the place of the
        // first one.
        const sdk::Task first = *column(0).tasks.front();
        const sdk::Task second = *column(0).tasks[1];
        QQuickItem* before = nullptr;
        QVERIFY(wait_until([&] { return (before = find(QString::fromStdString(first.id))) != nullptr; }, 5000));
        QQuickItem* neighbour = find(QString::fromStdString(second.id));
        QVERIFY(neighbour);
        sdk::Task renamed = first;
        renamed.title = "Renamed by someone else";
        view->board().apply_task(renamed);
        QVERIFY(test_support::wait_for_frame(window.get()));
        // The pointers are compared: the same item must still be there. A delegate made anew would
        // have the same name and title but would lose its hover, its animation and the press it
        // may be holding.
        QCOMPARE(find(QString::fromStdString(first.id)), before);
        QCOMPARE(find(QString::fromStdString(second.id)), neighbour);
        QCOMPARE(before->property("card_data").value<board::CardView>().title, QStringLiteral("Renamed by someone else"));
    }

    void a_new_interface_scale_resizes_the_avatars_on_the_cards() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QQuickItem* avatar = nullptr;
        QVERIFY(wait_until([&] { return (avatar = find("stack-avatar-0")) != nullptr; }, 5000));
        // The card that holds it (its slot keeps the same id and data).
        QQuickItem* card = avatar;
        // Walks up from the avatar to the card itself. The slot around it carries the bare task id
        // as its name, so both the name's beginning and valid card data are asked for.
        while (card && !(card->objectName().startsWith(QStringLiteral("card-")) && card->property("card_data").isValid()))
            card = card->parentItem();
        QVERIFY(card);
        // A guarded pointer, which turns null if the card is destroyed, where a plain one would
        // dangle. The card has to outlive the two changes of scale.
        const QPointer<QQuickItem> held(card);
        const auto avatar_size = [&] {
            const auto data = held->property("card_data").value<board::CardView>();
            // A card without avatars gives 0, so a wait for 20 or 30 just fails and does not read
            // an empty list.
            return data.avatar_list.empty() ? 0.0 : data.avatar_list.front().avatar.size;
        };
        QCOMPARE(avatar_size(), 20.0);
        // At 150 an avatar of 20 becomes 30. The data is polled because the cards take the new
        // size on a later layout.
        appearance::set_interface_scale(150);
        QVERIFY(wait_until([&] { return avatar_size() == 30.0; }, 3000));
        // The scale holds for the whole process, not for this window. Left at 150 it would upset
        // the pixel numbers of the cases that follow.
        appearance::set_interface_scale(100);
        QVERIFY(wait_until([&] { return avatar_size() == 20.0; }, 3000));
    }

    void the_composer_creates_stays_open_and_escape_closes_it() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QVERIFY(load_every_page(0));
        const QString column_id = QString::fromStdString(column(0).column.id);
        QQuickItem* add = find("add-" + column_id);
        QVERIFY(add);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(add));
        QVERIFY(wait_until([&] { return find("task-composer") != nullptr; }, 2000));
        QCOMPARE(view->composer().column(), column_id);
        QQuickItem* create = find("composer-add");
        QVERIFY(create && !create->isEnabled());  // nothing typed yet
        type("   ");
        // Three blanks do not make a title. They stay in the field, so the text typed next has
        // blanks on both sides, which the check of the created title uses.
        QVERIFY(!create->isEnabled());            // blanks only
        type("Write the release notes  ");
        QVERIFY(create->isEnabled());
        QQuickItem* card = find("task-composer");
        // The composer fades in. Its size is measured and its picture taken only when it is nearly
        // opaque.
        QVERIFY(wait_until([&] { return card->opacity() > 0.99; }, 2000));
        QVERIFY2(card->isVisible() && card->width() > 200 && card->height() > 60,
                 qPrintable(QStringLiteral("%1 x %2").arg(card->width()).arg(card->height())));
        shoot("composer");
        const int since = int(service->requests().size());
        QTest::keyClick(window.get(), Qt::Key_Return);
        // Either 201 or 200 is accepted. The second wait searches from the same index, so a 200
        // that came during the first is found at once.
        QVERIFY(service->wait_for_request("POST", "/api/v1/p/atlas/tasks", 201, since, 10000) ||
                service->wait_for_request("POST", "/api/v1/p/atlas/tasks", 200, since, 1000));
        QVERIFY(wait_until([&] {
            const auto& tasks = column(0).tasks;
            // The field held three blanks, the words and two more blanks. The exact comparison
            // shows that both ends were trimmed.
            return std::any_of(tasks.begin(), tasks.end(),
                               [](const auto& t) { return t->title == "Write the release notes"; });
        }, 5000));
        QCOMPARE(view->composer().column(), column_id);  // stays open, empty
        QCOMPARE(find("composer-input")->property("text").toString(), QString());
        // The field is empty by now, as the check before has shown, so Escape has no text to lose
        // and closes the composer.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(wait_until([&] { return view->composer().column().isEmpty(); }, 2000));
    }

    // Ctrl+Enter: the service makes the task, the composer goes and the task opens in the panel.
    void the_composers_secondary_enter_opens_the_new_task() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QVERIFY(load_every_page(0));
        const QString column_id = QString::fromStdString(column(0).column.id);
        QQuickItem* add = find("add-" + column_id);
        QVERIFY(add);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(add));
        QVERIFY(wait_until([&] { return find("task-composer") != nullptr; }, 2000));
        type("Open me at once");
        const int since = int(service->requests().size());
        QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(service->wait_for_request("POST", "/api/v1/p/atlas/tasks", 201, since, 10000) ||
                service->wait_for_request("POST", "/api/v1/p/atlas/tasks", 200, since, 1000));
        // The overlay's state has a task id only while a task is open, so its presence tells that
        // the new task was opened.
        QVERIFY(wait_until([&] { return view->overlay().state().contains("task_id"); }, 5000));
        // The id is taken from the overlay and then looked up on the board, which ties the two
        // together: the task opened must be the one the board holds. A lookup that finds nothing
        // gives null.
        const std::string id = view->overlay().state().value("task_id").toString().toStdString();
        const sdk::Task* made = board::task_at(*view->board().columns(), board::find_task(*view->board().columns(), id));
        QVERIFY(made);
        QCOMPARE(made->title, std::string("Open me at once"));
        QVERIFY(view->panel());
        QCOMPARE(view->panel()->task_id(), QString::fromStdString(id));
        QVERIFY(wait_until([&] { return view->composer().column().isEmpty(); }, 2000));
        // The panel's title is an item made later than the panel object, so it is looked up inside
        // the wait and may be null at first.
        QVERIFY(wait_until([&] {
            QQuickItem* title = find("task-title");
            return title && title->property("text").toString() == QStringLiteral("Open me at once");
        }, 10000));
    }

    // The open task's Delete key and trash button only ask; confirmed, the service deletes the
    // task, the board drops it and the overlay closes.
    void the_task_panel_asks_before_its_task_is_deleted() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        const std::string task = column(0).tasks[1]->id;
        view->open_task(QString::fromStdString(task));
        QVERIFY(wait_until([&] { return view->panel() && view->panel()->load_state().ready(); }, 10000));
        // The overlay must be fully open before keys and clicks are sent, as the trash button
        // moves with the panel while it slides in.
        QVERIFY(wait_until([&] { return view->overlay().state().value("fade").toDouble() >= 1.0; }, 2000));
        QVERIFY(test_support::wait_for_frame(window.get()));
        const int since = int(service->requests().size());
        const auto dialog_open = [&] {
            QQuickItem* confirm = find("task-delete-confirm");
            return confirm && confirm->isVisible();
        };
        // Both calls read the current columns each time, so the helper gives the right answer
        // before and after the deletion.
        const auto on_board = [&] {
            return board::task_at(*view->board().columns(), board::find_task(*view->board().columns(), task)) != nullptr;
        };

        // The panel takes the keyboard as it opens: Delete asks, Escape keeps the task and the panel.
        QTest::keyClick(window.get(), Qt::Key_Delete);
        QVERIFY(wait_until(dialog_open, 2000));
        QVERIFY(find("task-delete-body")->property("text").toString().contains(view->panel()->title()));
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(wait_until([&] { return !find("task-delete-confirm"); }, 2000));
        // Escape was used up by the dialog. Had it also reached the panel behind, the overlay
        // would be closing here.
        QVERIFY(view->overlay().state().contains("task_id") && !view->overlay().state().value("closing").toBool());

        // The trash button, then the dialog's Delete.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QQuickItem* trash = find("task-delete");
        QVERIFY(trash && trash->isVisible());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(trash));
        QVERIFY(wait_until(dialog_open, 2000));
        QVERIFY(test_support::wait_for_frame(window.get()));
        for (const auto& request : service->requests(since))
            QVERIFY2(request.value("path", std::string()).find("/tasks/bulk") == std::string::npos, request.dump().c_str());
        QVERIFY(on_board());
        // Listened to only from this point, just before the confirmation, so the list compared
        // below holds nothing but the outcome of the deletion.
        std::vector<board::BoardEvent::Kind> events;
        QObject::connect(&view->board(), &board::Board::event, view.get(),
                         [&](const board::BoardEvent& e) { events.push_back(e.kind); });
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("task-delete-confirm")));
        QVERIFY(service->wait_for_request("POST", "/api/v1/p/atlas/tasks/bulk", 200, since, 10000));
        // The service's answer reads as the deleted task: the task stays gone.
        QVERIFY(wait_until([&] { return !events.empty(); }, 5000));
        // Compared as a whole list: exactly one event, and a deletion. A failure reported next to
        // it would break the comparison.
        QCOMPARE(events, std::vector<board::BoardEvent::Kind>{board::BoardEvent::Kind::TasksDeleted});
        QVERIFY(!on_board());
        QVERIFY(wait_until([&] { return !view->overlay().state().contains("task_id") && !view->panel(); }, 3000));
    }

    void the_dial_turns_commits_and_closes_on_a_press_outside() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        const std::string task = column(0).tasks.front()->id;
        QVERIFY(wait_until([&] { return find(QString::fromStdString(task)) != nullptr; }, 5000));
        view->dial().open_on_card(QString::fromStdString(task));
        // The dial's info carries a task id only while it is open, and the check at the end reads
        // the closing from its absence.
        QVERIFY(view->dial().info().contains("task_id"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QQuickItem* dial = find("priority-dial");
        QVERIFY(dial && dial->isVisible());
        // Straight above the centre is the middle of the arc.
        const QPoint top = dial->mapToScene(QPointF(dial->width() / 2, 14)).toPoint();
        // The press is 14 px below the dial's upper edge and level with its centre sideways, which
        // gives 5, the middle value.
        QTest::mousePress(window.get(), Qt::LeftButton, {}, top);
        // The value turns with the press itself, while the board gets it only on release, so the
        // dial is read before the button goes up.
        QCOMPARE(view->dial().info().value("value").toLongLong(), 5);
        shoot("dial");
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, top);
        QVERIFY(wait_until([&] {
            const sdk::Task* t = board::task_at(*view->board().columns(), board::find_task(*view->board().columns(), task));
            return t && t->priority == 5;
        }, 5000));
        // A corner of the window, away from the dial and thus a press outside it. The closing is
        // expected at once.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, window->height() - 5));
        QVERIFY(!view->dial().info().contains("task_id"));
    }

    void a_pending_task_opens_in_the_task_panel_resizes_by_its_edge_and_the_scrim_closes_it() {
        prefs::Prefs stored = prefs::current();
        stored.task_panel_width = 300;  // below the minimum: opens 420 wide
        // Set before the board is opened, so that a task comes up in the overlay beside the board,
        // which is what the rest of this case measures.
        stored.opens_tasks_full = false;
        prefs::replace(stored);
        QVERIFY(open("atlas"));
        view->set_pending_task("first-wish");
        QVERIFY(!view->overlay().state().contains("task_id"));  // still loading: it waits
        QVERIFY(wait_until([&] { return view->load_state().ready(); }, 15000));
        const std::string task = column(0).tasks.front()->id;
        // Either outcome is accepted for the first wish: the overlay has opened on it or on
        // nothing. It must not show any other task.
        QVERIFY(!view->overlay().state().contains("task_id") || view->overlay().state().value("task_id") == "first-wish");
        view->set_pending_task(task);  // the board is loaded: opens at once, over the first
        QVERIFY(loaded());
        QCOMPARE(view->overlay().state().value("task_id").toString(), QString::fromStdString(task));
        QVERIFY(view->panel());
        QCOMPARE(view->panel()->task_id(), QString::fromStdString(task));
        // The panel shows the board's copy at once and then the service's task.
        QVERIFY(wait_until([&] { return view->panel()->load_state().ready(); }, 10000));
        QQuickItem* frame = find("task-overlay-panel");
        QQuickItem* shown = find("task-panel");
        QVERIFY(frame && shown);
        QCOMPARE(shown->property("panel").value<QObject*>(), static_cast<QObject*>(view->panel()));
        QVERIFY(wait_until([&] { return view->overlay().state().value("fade").toDouble() >= 1.0; }, 2000));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QCOMPARE(frame->width(), 420.0);
        // The panel's right edge lies on the overlay's right edge, so a change of width moves only
        // the left one.
        QCOMPARE(frame->x() + frame->width(), find("task-overlay")->width());
        // The scrim and the panel cover the filter bar too.
        QQuickItem* bar = find("filter-bar");
        QVERIFY(bar);
        QCOMPARE(find("task-scrim")->mapToScene(QPointF(0, 0)).y(), bar->mapToScene(QPointF(0, 0)).y());
        QCOMPARE(frame->mapToScene(QPointF(0, 0)).y(), bar->mapToScene(QPointF(0, 0)).y());
        shoot("overlay");

        // The edge: dragged to x 700 of the 1280 window the panel is 580 wide, stored on release.
        QQuickItem* edge = find("task-edge");
        QVERIFY(edge && edge->isVisible());
        const QPoint grip = edge->mapToScene(QPointF(edge->width() / 2, edge->height() / 2)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, grip);
        QVERIFY(view->overlay().state().value("resizing").toBool());
        for (int step = 1; step <= 8; ++step) {
            // Eight steps, each worked out from the starting point, so rounding does not add up
            // and the last lands on x 700.
            QTest::mouseMove(window.get(), QPoint(grip.x() + (700 - grip.x()) * step / 8, grip.y()), 10);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(700, grip.y()));
        QVERIFY(!view->overlay().state().value("resizing").toBool());
        // The window is 1280 wide and the edge is left at 700, so the panel keeps 1280 − 700 =
        // 580.
        QCOMPARE(prefs::current().task_panel_width, 580.0f);
        QVERIFY(wait_until([&] { return std::abs(frame->width() - 580) < 0.5 && std::abs(frame->x() - 700) < 0.5; }, 2000));

        // A second task replaces only the panel: no new opening animation, same width.
        const std::string next = column(0).tasks[1]->id;
        // This pointer becomes null when the first panel is destroyed, which the wait below uses
        // to see that the replaced one is not kept alive.
        QPointer<task_panel::TaskPanel> first_panel = view->panel();
        view->open_task(QString::fromStdString(next));
        QCOMPARE(view->panel()->task_id(), QString::fromStdString(next));
        QCOMPARE(view->overlay().state().value("fade").toDouble(), 1.0);
        QVERIFY(wait_until([&] { return first_panel.isNull(); }, 2000));  // the previous one is released

        // The panel's close button closes the overlay.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QQuickItem* close = find("task-close");
        QVERIFY(close);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(close));
        // Closing is a state of its own: it is set at once, while the task id and the panel stay
        // until the overlay has gone.
        QVERIFY(view->overlay().state().value("closing").toBool());
        QVERIFY(wait_until([&] { return !view->overlay().state().contains("task_id") && !view->panel(); }, 2000));

        // The scrim closes it too.
        view->open_task(QString::fromStdString(task));
        QVERIFY(wait_until([&] { return view->overlay().state().value("fade").toDouble() >= 1.0; }, 2000));
        QCOMPARE(frame->width(), 580.0);  // the stored width
        QVERIFY(test_support::wait_for_frame(window.get()));
        // The panel begins at x 700, so x 40 is on the scrim beside it.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(40, window->height() / 2));
        QVERIFY(view->overlay().state().value("closing").toBool());
        QVERIFY(wait_until([&] { return !view->overlay().state().contains("task_id"); }, 2000));
    }

    void the_relatives_focus_marks_the_family_counts_hidden_ones_and_escape_ends_it() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        // The seed gives one task of the board two children.
        const board::BoardColumn* holder = nullptr;
        const sdk::Task* parent = nullptr;
        for (const auto& c : *view->board().columns()) {
            for (const auto& t : c->tasks) {
                // Only the first match is kept. A task whose number of children is not given
                // counts as having none.
                if (!parent && t->children_count.value_or(0) >= 2) {
                    parent = t.get();
                    holder = c.get();
                }
            }
        }
        QVERIFY(parent && holder);
        const QString parent_id = QString::fromStdString(parent->id);
        QVERIFY(wait_until([&] { return find(parent_id) != nullptr; }, 5000));
        view->show_relatives(parent_id, false);
        auto& focus = view->relatives();
        QVERIFY(focus.active() && focus.load_state().loading());
        // While the children are being fetched the title ends in dots and carries no number. The
        // number comes with the answer.
        QCOMPARE(find("relatives-title")->property("text").toString(),
                 QString("Child tasks of “%1”…").arg(QString::fromStdString(parent->title)));
        QVERIFY(wait_until([&] { return focus.load_state().ready(); }, 10000));
        QCOMPARE(int(focus.rows().size()), 2);
        QVERIFY(wait_until([&] { return find("relatives-header")->isVisible() && find("relatives-close-icon")->isVisible(); }, 3000));
        QVERIFY(!find("board-search")->isVisible());
        QCOMPARE(find("relatives-title")->property("text").toString(),
                 QString("Child tasks of “%1” · 2").arg(QString::fromStdString(parent->title)));
        // The header follows the interface language.
        i18n::set_current_locale("ru");
        // The locale is set in one call and announced in another; it is after this signal that the
        // texts already on screen are read again.
        i18n::LanguageSignal::instance()->notify();
        QCOMPARE(find("relatives-title")->property("text").toString(),
                 QString("Дочерние задачи «%1» · 2").arg(QString::fromStdString(parent->title)));
        // The language belongs to the whole process, and the menu rows of a later case are looked
        // up by their English text.
        i18n::set_current_locale("en");
        i18n::LanguageSignal::instance()->notify();

        // Marks: the focused task labelled, its children outlined, every other card faint.
        QVERIFY(wait_until([&] { return find("mark-label-" + parent_id) && find("mark-label-" + parent_id)->isVisible(); }, 3000));
        for (const auto& row : focus.rows()) {
            const QString id = QString::fromStdString(row.id);
            // A child in a column or place out of sight has no card yet, and so no outline to look
            // for.
            if (!find(id)) continue;  // not instantiated here
            QVERIFY2(wait_until([&] { return find("mark-outline-" + id) && find("mark-outline-" + id)->isVisible(); }, 2000),
                     qPrintable(id + " " + (find("mark-" + id) ? find("mark-" + id)->property("mark").toString() : "none")));
        }
        int faint = 0;
        for (const auto& t : column(0).tasks) {
            const QString id = QString::fromStdString(t->id);
            // The family is the focused task and the children listed. What remains must be dimmed,
            // each card to an opacity of 0.38.
            const bool family = t->id == parent->id || std::any_of(focus.rows().begin(), focus.rows().end(),
                                                                    [&](const auto& r) { return r.id == t->id; });
            if (family || !find(id)) continue;
            QVERIFY2(wait_until([&] { return find(id) && qFuzzyCompare(find(id)->opacity(), 0.38); }, 3000), qPrintable(id));
            ++faint;
        }
        QVERIFY(faint > 0);
        shoot("relatives");

        // Scrolled far down, the children lie above: the upper row counts them and brings the
        // nearest back to the list's middle. (An earlier case may have moved the parent away.)
        const auto& columns = *view->board().columns();
        const sdk::Task* child = board::task_at(columns, board::find_task(columns, focus.rows().front().id));
        QVERIFY(child);
        const QString child_column = QString::fromStdString(child->column_id);
        int in_column = 0;
        for (const auto& row : focus.rows()) {
            const sdk::Task* t = board::task_at(columns, board::find_task(columns, row.id));
            // Counts the children that share the first one's column, since the row above a list
            // speaks only for its own column. With two children the result is 1 or 2.
            in_column += t && t->column_id == child->column_id ? 1 : 0;
        }
        QQuickItem* list = find("cards-" + child_column);
        QVERIFY(list);
        // The furthest a list can be scrolled: content 3000 high in a list of 600 gives 2400.
        // Content shorter than the list gives 0 and not a negative number.
        const double far = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
        // The list has to be long enough for the children to be out of sight above, and for the
        // way back of more than 300 px to be measured.
        QVERIFY(far > 600);
        list->setProperty("contentY", far);
        QQuickItem* upper = nullptr;
        QVERIFY(wait_until([&] {
            // The row's name holds the column and whether it is the upper one. It exists only once
            // there is something to count, so null is expected at first.
            upper = find("relatives-" + child_column + "-true");
            return upper && upper->isVisible();
        }, 3000));
        QCOMPARE(view->column_cards(child_column)->relatives_above(), in_column);
        shoot("relatives-above");
        click(upper);
        QVERIFY(wait_until([&] { return list->property("contentY").toDouble() < far - 300; }, 3000));
        QVERIFY(wait_until([&] { return view->column_cards(child_column)->relatives_above() < in_column; }, 3000));

        // Escape: the dial first, then the focus, then it passes on.
        view->dial().open_on_card(parent_id);
        QVERIFY(view->dial().info().contains("task_id"));
        // One press undoes one thing. The dial lies on top and goes first, and the focus must
        // still be on afterwards.
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!view->dial().info().contains("task_id"));
        QVERIFY(focus.active());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!focus.active());
        QVERIFY(wait_until([&] { return !find("mark-label-" + parent_id) || !find("mark-label-" + parent_id)->isVisible(); }, 3000));
        QVERIFY(find("board-search")->isVisible());
        // With nothing left to close the view answers false, which lets Escape go on to whoever is
        // next.
        QVERIFY(!view->escape());
    }

    void list_and_table_load_every_page_and_sort() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        view->set_mode(board::BoardView::Mode::List);
        // Changing the mode is all the test does; the pages must then come by themselves until no
        // column has more to load or is loading. Sorting only a part of the tasks would give a
        // wrong order.
        QVERIFY(wait_until([&] {
            for (const auto& c : *view->board().columns()) {
                if (c->has_more || c->loading_more) return false;
            }
            return true;
        }, 15000));
        QVERIFY(find("board-list")->isVisible());
        QVERIFY(wait_until([&] { return find("list-row-0") != nullptr && find("list-row-1") != nullptr; }, 3000));
        // The column header row (the first) has 4 × scale more above it than a task row.
        const double task_row = find("list-row-1")->height();
        // A task row is 40 times the scale, so a fortieth of its height is the scale. At scale 1
        // that is 40 + 4 = 44, at 1.5 it is 60 + 6 = 66.
        QCOMPARE(find("list-row-0")->height(), task_row + 4 * task_row / 40);
        shoot("list");
        view->set_mode(board::BoardView::Mode::Table);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QQuickItem* priority = find("sort-board.table.priority");
        QVERIFY(priority);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(priority));
        QCOMPARE(view->sort_key(), 3);
        // The first press on the heading sorts downwards, so that the highest priorities come to
        // the top.
        QVERIFY(view->sort_descending());
        auto* rows = qobject_cast<QAbstractItemModel*>(view->table_rows());
        QVERIFY(rows && rows->rowCount() > 1);
        // Role names are kept by number, so the number is found by searching for the name. The
        // test then need not know the model's own constants.
        const int role = rows->roleNames().key("priority");
        const auto descending = [&] {
            for (int i = 1; i < rows->rowCount(); ++i) {
                // Only a rise from one row to the next breaks the order. Equal priorities may
                // stand side by side.
                if (rows->index(i - 1, 0).data(role).toLongLong() < rows->index(i, 0).data(role).toLongLong()) return false;
            }
            return true;
        };
        QVERIFY(wait_until(descending, 2000));
        // The rows' cells sit under their headings: the first row has the highest priority, so its
        // badge shows; its people cell starts where "People" does.
        const QString first = rows->index(0, 0).data(rows->roleNames().key("task_id")).toString();
        QVERIFY(wait_until([&] { return find("row-priority-" + first) && find("row-priority-" + first)->isVisible(); }, 2000));
        const auto left_in_scene = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); };
        QCOMPARE(qRound(left_in_scene(find("row-priority-" + first))), qRound(left_in_scene(priority)));
        QQuickItem* people = find("row-people-" + first);
        QVERIFY(people);
        // People is 110 wide with a 12 gap before Priority (at scale 100).
        QCOMPARE(qRound(left_in_scene(people)), qRound(left_in_scene(priority)) - 122);
        // At 150 the title column is narrow: a long title is cut on its one line, not wrapped
        // into the next row.
        appearance::set_interface_scale(150);
        QVERIFY(test_support::wait_for_frame(window.get()));
        // Looks at the first eight rows, so the table must have at least that many. Further rows
        // may have no items, as with the cards.
        for (int i = 0; i < 8; ++i) {
            const QString id = rows->index(i, 0).data(rows->roleNames().key("task_id")).toString();
            QQuickItem* title = find("row-title-" + id);
            QVERIFY(title);
            QCOMPARE(title->property("lineCount").toInt(), 1);
        }
        appearance::set_interface_scale(100);
        shoot("table");
        view->set_mode(board::BoardView::Mode::Kanban);
    }

    // Last: it deletes a task of the seed.
    void the_card_menu_copies_the_link_and_delete_asks_first() {
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        // A full copy, because the id and title are still needed after the task has left the
        // board.
        const sdk::Task task = *column(0).tasks.front();
        const QString id = QString::fromStdString(task.id);
        QVERIFY(wait_until([&] { return find(id) != nullptr; }, 5000));

        QQuickItem* menu = open_card_menu(find(id));
        QVERIFY(menu);
        QVERIFY(menu_row(menu, "Open"));
        // It enters along cubic-bezier(0.05, 0.7, 0.1, 1.0).
        auto* entrance = menu->findChild<QObject*>("entrance-animation");
        QVERIFY(entrance);
        const auto curve = entrance->property("easing").value<QEasingCurve>();
        QCOMPARE(curve.type(), QEasingCurve::BezierSpline);
        // Qt gives the curve as its two control points and the end point. The start at 0, 0 is
        // understood and not listed.
        QCOMPARE(curve.toCubicSpline(), (QList<QPointF>{{0.05, 0.7}, {0.1, 1.0}, {1, 1}}));
        shoot("card-menu");
        QQuickItem* copy = menu_row(menu, "Copy link");
        QVERIFY(copy);
        // Known text is put in the clipboard first, so a link left over from elsewhere cannot pass
        // for the one copied now.
        QGuiApplication::clipboard()->setText("before");
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(copy));
        const QString link = service->origin() + "/p/atlas/tasks/" + id;
        QVERIFY(wait_until([&] { return QGuiApplication::clipboard()->text() == link; }, 2000));
        QVERIFY(wait_until([&] { return !view->card_menu()->is_open(); }, 2000));

        // Escape cancels: the task stays.
        menu = open_card_menu(find(id));
        QVERIFY(menu);
        QQuickItem* remove = menu_row(menu, "Delete");
        QVERIFY(remove);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(remove));
        QVERIFY(wait_until([&] { return view->delete_confirm().value("open").toBool(); }, 2000));
        // The property turns true only when the dialog has finished opening. A key sent during its
        // entrance could miss it, so both this and the view's own state are waited for.
        QVERIFY(wait_until([&] { return delete_dialog() && delete_dialog()->property("opened").toBool(); }, 2000));
        QQuickItem* body = find("task-delete-body");
        QVERIFY(body);
        QVERIFY(body->property("text").toString().contains(QString::fromStdString(task.title)));
        shoot("delete-dialog");
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(wait_until([&] { return !delete_dialog()->property("visible").toBool(); }, 2000));
        QVERIFY(!view->delete_confirm().value("open").toBool());
        // Looked up by id after the dialog has gone, to show that cancelling left the board as it
        // was.
        QVERIFY(board::task_at(*view->board().columns(), board::find_task(*view->board().columns(), task.id)));

        // Enter confirms: the task leaves the board and stays gone after a reload.
        menu = open_card_menu(find(id));
        QVERIFY(menu);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(menu_row(menu, "Delete")));
        QVERIFY(wait_until([&] { return delete_dialog()->property("opened").toBool(); }, 2000));
        QTest::keyClick(window.get(), Qt::Key_Return);
        // Checked without a wait: the task leaves the board as soon as Enter is pressed, before
        // the service's answer is looked at. The reload below then shows that the deletion was
        // also made there.
        QVERIFY(!board::task_at(*view->board().columns(), board::find_task(*view->board().columns(), task.id)));
        QVERIFY(wait_until([&] { return !delete_dialog()->property("visible").toBool(); }, 2000));
        // Called by hand to close the window in the middle of the case. A new one is opened right
        // after, and that one is closed by the usual cleanup.
        cleanup();
        QVERIFY(open("atlas"));
        QVERIFY(loaded());
        QVERIFY(!board::task_at(*view->board().columns(), board::find_task(*view->board().columns(), task.id)));
    }
};

// Creates the application object and runs the private slots in the order they are declared. That
// order counts here, because the cases share one service and the last one deletes a task.
QTEST_MAIN(BoardViewWindowTest)
#include "board_view_window_test.moc"
