// The dashboard in the shell's window (1400 by 900) with the inbox: the aside lists the unread
// notifications and a click opens a notification's task; at scales 100 and 150 the header's
// texts and the search field, the week strip's day names and the project card's texts do not
// run into each other or out of their boxes; and
// pictures of it with the bell's popover open, light and dark, at both scales.
#include <QJSValue>
#include <QQmlComponent>
#include <QTest>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "avatar.h"
#include "kit/theme.h"
#include "i18n.h"
#include "support/shots.h"
#include "tests/shell/shell_window.h"

using nlohmann::json;
using shell::ShellRoute;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

QString day(int offset) { return QDate::currentDate().addDays(offset).toString(Qt::ISODate); }

// Tasks "t1", and "t2" to "t<tasks>" (all overdue) after it.
QByteArray dashboard_answer(int tasks = 1) {
    json week = json::array();
    for (int i = 0; i < 7; ++i) week.push_back({{"date", day(i).toStdString()}, {"count", i % 4}});
    json project = {{"id", "alpha"}, {"slug", "alpha"}, {"name", "Alpha"}, {"color", "#6750A4"}, {"public_link", false},
                    {"is_member", true}, {"is_owner", true}, {"can_manage", true}, {"can_delete", true}, {"disable_tests", false},
                    {"updated_at", "2026-12-01T10:00:00Z"}};
    json item = {{"id", "t1"}, {"title", "Fix the login page before the release goes out"}, {"end_date", day(-2).toStdString()},
                 {"column", {{"name", "Doing"}, {"color", "#E9781B"}}},
                 {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", "Alpha"}, {"color", "#6750A4"}}}};
    json items = {item};
    for (int i = 2; i <= tasks; ++i) {
        json more = item;
        more["id"] = "t" + std::to_string(i);
        more["title"] = "Task " + std::to_string(i);
        items.push_back(more);
    }
    json body = {{"projects", {project}},
                 {"agent_runs", json::array()},
                 {"my_tasks",
                  {{"counts", {{"all", 1}, {"overdue", 12}, {"today", 3}, {"week", 1}, {"none", 0}}},
                   {"week", week},
                   {"projects", {{"alpha", {{"mine", 1}, {"overdue", 1}}}}},
                   {"items", items}}}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray activity_answer() {
    json events = json::array();
    for (int i = 0; i < 30; ++i) {
        events.push_back({{"id", "e" + std::to_string(i)}, {"batch_id", "b"}, {"is_revertible", false}, {"verb", "task_moved"},
                          {"subject_type", "task"}, {"subject_id", "t1"}, {"subject_label", "Fix the login page"},
                          {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", "Alpha"}, {"color", "#6750A4"}}},
                          {"actor", {{"id", "u1"}, {"email", "ada@x"}, {"display_name", "Ada Lovelace"}, {"is_agent", false}}},
                          {"created_at", QDateTime::currentDateTimeUtc().addSecs(-3000 * (i + 1)).toString(Qt::ISODate).toStdString()}});
    }
    return QByteArray::fromStdString(json{{"events", events}, {"next_cursor", "c2"}}.dump());
}

sdk::Json notification(const std::string& id, const std::string& type, bool read) {
    return {{"id", id}, {"type", type}, {"read_at", read ? sdk::Json("2026-01-01T00:00:00Z") : sdk::Json()},
            {"created_at", QDateTime::currentDateTimeUtc().addSecs(-900).toString(Qt::ISODate).toStdString()},
            {"actor", {{"id", "u2"}, {"email", "grace@x"}, {"display_name", "Grace Hopper"}, {"is_agent", false}}},
            {"project", {{"slug", "alpha"}, {"name", "Alpha"}}},
            {"task", {{"id", "task-" + id}, {"title", "Ship the release notes for the winter version"}}}};
}

test_support::Reply route(const RecordedRequest& request, int tasks = 1) {
    if (request.path == "/api/v1/dashboard") return Reply::json(200, dashboard_answer(tasks));
    if (request.path == "/api/v1/activity") return Reply::json(200, activity_answer());
    return Reply::json(404, "{}");
}

}  // namespace

class DashboardViewTest : public QObject, protected shell_test::ShellWindow {
    Q_OBJECT

    std::unique_ptr<inbox::Inbox> inbox;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
    }

    void init() {
        inbox::Inbox::Services notes;
        notes.time_ago = [](const sdk::Instant&) { return std::string("15 minutes ago"); };
        notes.avatar = [](const sdk::UserBrief& user) { return QVariant::fromValue(avatar::user_avatar(user, 28)); };
        inbox = std::make_unique<inbox::Inbox>(std::move(notes));
        inbox->receive_notification(notification("n3", "commented", true));
        inbox->receive_notification(notification("n2", "assigned", false));
        inbox->receive_notification(notification("n1", "mention", false));
        open({.route = [](const RecordedRequest& request) { return route(request); }, .inbox = inbox.get()});
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(shown("task-t1"));
        QTRY_VERIFY(shown("more-activity"));
    }

    void cleanup() {
        close();
        inbox.reset();
    }

    void the_aside_lists_unread_notifications_and_opens_one() {
        // Rows by their place among the unread ones: n1 (the newest), then n2; n3 is read.
        QVERIFY(shown("inbox-0"));
        QVERIFY(shown("inbox-1"));
        QVERIFY(!shown("inbox-2"));
        QCOMPARE(find("inbox-0")->property("notification_id").toString(), QStringLiteral("n1"));
        QCOMPARE(find("inbox-1")->property("notification_id").toString(), QStringLiteral("n2"));
        QVERIFY(!shown("inbox-empty"));
        QVERIFY(!shown("inbox-loading"));
        QVERIFY(shown("inbox-badge"));
        QCOMPARE(find("inbox-badge-text")->property("text").toString(), QStringLiteral("2"));
        const double s = kit::Theme::instance().scale();
        QCOMPARE(find("inbox-0")->findChild<QQuickItem*>("inbox-face")->width(), 30 * s);
        // Above the activity.
        QVERIFY(scene_rect(find("inbox-1")).bottom() <= scene_rect(find("actors-all")).top());
        click("inbox-1");
        QTRY_COMPARE(shell_model->route(), ShellRoute::project("alpha"));
        QVERIFY(inbox->list().find("n2")->is_read);
        shell_model->navigate(ShellRoute::dashboard());
        QTRY_VERIFY(shown("inbox-0"));
        QVERIFY(!shown("inbox-1"));
        QCOMPARE(find("inbox-badge-text")->property("text").toString(), QStringLiteral("1"));
        inbox->mark_all_read();
        QTRY_VERIFY(shown("inbox-empty"));
        QVERIFY(!shown("inbox-badge"));
    }

    void the_inbox_section_waits_with_two_bars_and_numbers_rows_as_they_come() {
        inbox->watch_user("u9");  // another user: nothing loaded yet (no service here)
        QTRY_VERIFY(shown("inbox-loading"));
        QVERIFY(shown("inbox-skeleton-0") && shown("inbox-skeleton-1"));
        QCOMPARE(find("inbox-skeleton-0")->height(), 48 * kit::Theme::instance().scale());
        QVERIFY(!shown("inbox-badge"));
        QVERIFY(!shown("inbox-empty"));
        QTRY_VERIFY(!shown("inbox-0"));

        // Without an actor: a circle in the accent colour.
        sdk::Json lone = notification("n4", "automation", false);
        lone.erase("actor");
        inbox->receive_notification(lone);
        QTRY_VERIFY(shown("inbox-0"));
        QVERIFY(!shown("inbox-loading"));
        auto* face = find("inbox-0")->findChild<QQuickItem*>("inbox-face");
        QCOMPARE(face->property("color").value<QColor>(), kit::Theme::instance().color("accent.background"));
        // A newer one comes first: the rows are numbered again.
        inbox->receive_notification(notification("n5", "assigned", false));
        const auto shows = [&](const QString& id, const char* notification) {
            auto* item = find(id);
            return item && item->isVisible() && item->property("notification_id").toString() == QLatin1String(notification);
        };
        QTRY_VERIFY(shows("inbox-0", "n5"));
        QTRY_VERIFY(shows("inbox-1", "n4"));
    }

    void nothing_runs_into_anything_at_either_scale() {
        for (const std::uint32_t scale : {100u, 110u, 150u}) {
            appearance::set_interface_scale(scale);
            QVERIFY(test_support::wait_for_frame(window));
            QVERIFY(test_support::wait_for_frame(window));
            const QRectF search = scene_rect(find("dashboard-search"));
            const QRectF texts = scene_rect(find("dashboard-header-texts"));
            QVERIFY2(!search.intersects(texts), qPrintable(QString::number(scale)));
            // One row, the field beside the texts with their bottoms aligned, wherever that
            // leaves the texts 200 px; the field goes below them only where it would not.
            const qreal s = kit::Theme::instance().scale();
            const bool beside = search.left() >= texts.right() && qAbs(search.bottom() - texts.bottom()) < 1;
            const qreal room = scene_rect(find("dashboard-header")).width() - search.width() - 1.5 * kit::Theme::instance().text_size();
            QVERIFY2(beside == (room >= 200 * s), qPrintable(QStringLiteral("%1: room %2").arg(scale).arg(room)));
            if (beside) QVERIFY2(texts.width() >= 200 * s, qPrintable(QString::number(scale)));
            else QVERIFY2(search.top() >= texts.bottom(), qPrintable(QString::number(scale)));
            for (auto* line : find("dashboard-header-texts")->childItems()) {
                if (line->isVisible()) QVERIFY2(line->width() <= texts.width() + 0.5, qPrintable(QString::number(scale)));
            }
            // Each day's name stays inside its cell, and the cells inside the strip.
            const QRectF strip = scene_rect(find("week-strip"));
            for (int i = 0; i < 7; ++i) {
                auto* cell = find("day-" + day(i));
                QVERIFY(cell);
                auto* label = test_support::find_item(cell, "day-label");
                QVERIFY(label);
                const QRectF box = scene_rect(cell);
                QVERIFY2(strip.contains(box.adjusted(0.5, 0.5, -0.5, -0.5)), qPrintable(QString::number(scale)));
                const qreal painted = label->property("contentWidth").toReal();
                QVERIFY2(painted <= box.width() - 2, qPrintable(QStringLiteral("%1 at %2: %3 in %4").arg(i).arg(scale).arg(painted).arg(box.width())));
                // A long name elides at its size (10.5 px), it is never drawn smaller.
                const int drawn = label->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
                QVERIFY2(drawn >= int(10.5 * kit::Theme::instance().scale()), qPrintable(QStringLiteral("%1 at %2: %3 px").arg(i).arg(scale).arg(drawn)));
            }
            // The project card shows its whole name, and its counts stay inside it.
            QVERIFY2(!find("project-name-alpha")->property("truncated").toBool(), qPrintable(QString::number(scale)));
            QVERIFY2(scene_rect(find("project-alpha")).contains(scene_rect(find("project-counts-alpha"))), qPrintable(QString::number(scale)));
            // The task's title keeps some room beside its badges and date (the row scrolled
            // into sight: rows out of it are not made).
            auto* body = find("page-body-scroll");
            body->setProperty("content_y", body->property("max_y"));
            QVERIFY(test_support::wait_for_frame(window));
            QVERIFY2(find("task-title-t1"), qPrintable(QString::number(scale)));
            const QRectF title = scene_rect(find("task-title-t1"));
            QVERIFY2(title.width() >= 80, qPrintable(QStringLiteral("%1: title %2 in a row of %3").arg(scale).arg(title.width()).arg(scene_rect(find("task-t1")).width())));
            // The project's column, where it shows, starts after the title.
            auto* project = find("task-project-t1");
            if (project->isVisible()) QVERIFY2(scene_rect(project).left() >= title.right(), qPrintable(QString::number(scale)));
            body->setProperty("content_y", 0);
        }
    }

    // The project's column of a task row is there at 140 px whenever the title keeps 80 px
    // beside it, also in a row narrower than the dashboard's usual one.
    void a_narrow_task_row_keeps_its_project_column() {
        QQmlComponent component(engine.get());
        component.setData(R"(
import QtQuick
import Vuro.Shell
TaskRowView {
    width: 480
    key: "t9"; header: false; label: "Write the release notes"; group: 2; count: 0; can_move_all: false
    task_id: "t9"; project_slug: "alpha"; project_name: "Alpha"; project_color: "#6750A4"
    column_color: "#3984FF"; due_text: "Dec 30"; can_postpone: false; agent_text: ""; agent_avatars: []
    row_height: 44
})",
                          QUrl());
        std::unique_ptr<QObject> made(component.create());
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* row = qobject_cast<QQuickItem*>(made.get());
        row->setParentItem(window->contentItem());
        QVERIFY(test_support::wait_for_frame(window));
        auto* project = test_support::find_item(row, "task-project-t9");
        QVERIFY(project && project->isVisible());
        QCOMPARE(project->width(), 140.0);
        QVERIFY(scene_rect(test_support::find_item(row, "task-title-t9")).width() >= 80);
    }

    // The main column is at most 1056 wide (× scale) with its padding inside: 2 rem at the
    // sides, 1.5 rem above, a rem being 16 px at any scale. A page area narrower than that gives
    // the column all of its width.
    void the_main_column_keeps_its_padding_inside_1056() {
        for (const std::uint32_t scale : {100u, 150u}) {
            appearance::set_interface_scale(scale);
            const double s = kit::Theme::instance().scale();
            const double rem = 16;
            for (const int width : {1400, 2600}) {
                window->resize(width, window->height());
                QVERIFY(test_support::wait_for_frame(window));
                const QString where = QStringLiteral("%1 at %2").arg(width).arg(scale);
                const QRectF area = scene_rect(find("page-body-scroll"));
                const QRectF column = scene_rect(find("page-column"));
                const QRectF body = scene_rect(find("page-body"));
                QVERIFY2(qAbs(column.width() - std::min(area.width(), 1056 * s)) < 0.5, qPrintable(where));
                QVERIFY2(qAbs((column.left() - area.left()) - (area.right() - column.right())) < 1, qPrintable(where));
                QVERIFY2(qAbs(body.left() - column.left() - 2 * rem) < 0.5, qPrintable(where));
                QVERIFY2(qAbs(column.right() - body.right() - 2 * rem) < 0.5, qPrintable(where));
                QVERIFY2(qAbs(body.top() - column.top() - 1.5 * rem) < 0.5, qPrintable(where));
                QVERIFY2(qAbs(column.bottom() - body.bottom() - 1.5 * rem) < 0.5, qPrintable(where));
            }
            window->resize(1400, window->height());
        }
        appearance::set_interface_scale(100);
    }

    // A project chip is at most 160 wide, its square and gap included; a long name is cut.
    void a_project_chip_is_at_most_160_wide() {
        for (const std::uint32_t scale : {100u, 150u}) {
            appearance::set_interface_scale(scale);
            const double s = kit::Theme::instance().scale();
            for (const bool long_name : {false, true}) {
                QQmlComponent component(engine.get());
                component.setData(long_name ? "import Vuro.Shell\nProjectChip { name: \"The winter release of the desktop client and its installers\"; color_text: \"#6750A4\" }"
                                            : "import Vuro.Shell\nProjectChip { name: \"Alpha\"; color_text: \"#6750A4\" }",
                                  QUrl());
                std::unique_ptr<QObject> made(component.create());
                QVERIFY2(made, qPrintable(component.errorString()));
                auto* chip = qobject_cast<QQuickItem*>(made.get());
                chip->setParentItem(window->contentItem());
                QVERIFY(test_support::wait_for_frame(window));
                if (long_name) QCOMPARE(chip->width(), 160 * s);
                else QVERIFY(chip->width() < 100 * s);
            }
        }
        appearance::set_interface_scale(100);
    }

    // A long task list: rows are made only where the page shows them, in one unbroken run
    // at their places in the whole list, and scrolling brings the others in.
    void a_long_task_list_makes_only_the_rows_in_sight() {
        close();
        open({.route = [](const RecordedRequest& request) { return route(request, 120); }, .inbox = inbox.get()});
        QTRY_VERIFY(shown("task-t1"));
        auto* body = find("page-body-scroll");
        auto* list = find("task-list");
        QVERIFY(body && list);
        const auto check_rows = [&](const char* where) {
            QVERIFY(test_support::wait_for_frame(window));
            const QRectF view = scene_rect(body);
            std::vector<QRectF> rows;
            for (auto* row : list->childItems()) {
                if (!row->objectName().startsWith(QLatin1String("task-")) && !row->objectName().startsWith(QLatin1String("section-"))) continue;
                rows.push_back(scene_rect(row));
                QVERIFY2(rows.back().intersects(view), where);
            }
            QVERIFY2(!rows.empty() && rows.size() < 40, qPrintable(QStringLiteral("%1: %2 rows").arg(where).arg(rows.size())));
            std::sort(rows.begin(), rows.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
            for (std::size_t i = 1; i < rows.size(); ++i) QVERIFY2(qAbs(rows[i].top() - rows[i - 1].bottom()) < 0.5, where);
            // Sight is filled: no gap between the made rows and the edges of the view.
            QVERIFY2(rows.front().top() <= std::max(view.top(), scene_rect(list).top()) + 0.5, where);
            QVERIFY2(rows.back().bottom() >= std::min(view.bottom(), scene_rect(list).bottom()) - 0.5, where);
        };
        check_rows("top");
        QVERIFY(find("section-group-overdue"));
        QVERIFY(!find("task-t120"));

        body->setProperty("content_y", body->property("max_y"));
        QTRY_VERIFY(shown("task-t120"));
        check_rows("end");
        QVERIFY(!find("task-t1"));
        // The last row ends the list, which keeps the length of all its rows.
        QVERIFY(qAbs(scene_rect(find("task-t120")).bottom() - scene_rect(list).bottom()) < 0.5);

        body->setProperty("content_y", body->property("max_y").toReal() / 2);
        check_rows("middle");
        // A row made on the way opens its task.
        QString middle;
        for (auto* row : list->childItems()) {
            if (row->objectName().startsWith(QLatin1String("task-t")) && scene_rect(row).contains(scene_rect(body).center()))
                middle = row->objectName();
        }
        QVERIFY(!middle.isEmpty());
        click(middle);
        QTRY_COMPARE(shell_model->route(), ShellRoute::project("alpha"));
    }

    void pictures() {
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("dashboard-inbox")));
        click("bell");
        QTRY_VERIFY(shown("bell-list"));
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("dashboard-bell")));
        // The inbox section before its list comes, and with nothing unread (the bell's list
        // stays open over the rail).
        inbox->watch_user("u9");
        QTRY_VERIFY(shown("inbox-loading"));
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("dashboard-inbox-loading")));
        inbox->receive_notification(notification("n6", "assigned", true));
        QTRY_VERIFY(shown("inbox-empty"));
        QVERIFY(test_support::shoot_themes(window, QStringLiteral("dashboard-inbox-empty")));
    }
};

QTEST_MAIN(DashboardViewTest)
#include "dashboard_view_test.moc"
