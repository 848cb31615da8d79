// Text from the service in the shell's views: a project or person name, a task title, an activity
// subject or a run step written as markup is shown as it stands, and the picture it names is never
// fetched, from another host or from the API with the user's token.
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <nlohmann/json.hpp>

#include "tests/shell/shell_window.h"

using namespace std::chrono_literals;
using nlohmann::json;
using shell::ShellRoute;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// A picture tag naming `name`.png at `origin`.
std::string picture_tag(const QString& origin, const std::string& name) {
    return "<img src=\"" + origin.toStdString() + "/" + name + ".png\" width=\"8\" height=\"8\">";
}

// The Text items (and kit labels) under `item` whose text holds a picture tag.
void collect_markup_texts(QQuickItem* item, QList<QQuickItem*>& found) {
    if (!item) return;
    if (item->inherits("QQuickText") && item->property("text").toString().contains(QLatin1String("<img")))
    found.append(item);
    for (QQuickItem* child : item->childItems()) collect_markup_texts(child, found);
}

// The tags the answers carry: pictures on another host, and under the API base (where the token
// goes).
struct Tags {
    QString outside_origin;
    QString api_origin;
    std::string elsewhere(const std::string& name) const { return picture_tag(outside_origin, name); }
    std::string under_api(const std::string& name) const { return picture_tag(api_origin + "/api/v1/avatars", name); }
};

json project(const Tags& tags, const std::string& id, const std::string& name) {
    return {{"id", id}, {"slug", id}, {"name", name}, {"color", "#6750A4"}, {"public_link", false},
            {"is_member", true}, {"is_owner", true}, {"can_manage", true}, {"can_delete", true},
            {"disable_tests", false}, {"updated_at", "2026-12-01T10:00:00Z"},
            {"columns", json::array({{{"id", "c1"}, {"name", tags.elsewhere("column-name")}, {"rank", "a"}, {"color", "#3984FF"},
                                      {"is_done", false}, {"task_move_retry_after", 0}, {"tasks_count", 1}}})}};
}

json projects(const Tags& tags) {
    return {project(tags, "alpha", tags.elsewhere("project-name")), project(tags, "beta", tags.under_api("project-name"))};
}

QByteArray dashboard_answer(const Tags& tags) {
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    json week = json::array();
    for (int i = 0; i < 7; ++i)
        week.push_back({{"date", QDate::currentDate().addDays(i).toString(Qt::ISODate).toStdString()}, {"count", 1}});
    const json task_project = {{"id", "alpha"}, {"slug", "alpha"}, {"name", tags.elsewhere("task-project")}, {"color", "#6750A4"}};
    json body = {
        {"projects", projects(tags)},
        {"agent_runs", json::array({{{"id", "r1"},
                                     {"status", "running"},
                                     {"step", tags.elsewhere("run-step")},
                                     {"agent", {{"id", "bot"}, {"email", "bot@x"}, {"display_name", tags.elsewhere("agent-name")},
                                                {"username", "coder"}, {"is_agent", true}}},
                                     {"task", {{"id", "t2"}, {"title", tags.elsewhere("run-task")}}},
                                     {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", tags.elsewhere("run-project")}}}}})},
        {"my_tasks",
         {{"counts", {{"all", 2}, {"overdue", 0}, {"today", 2}, {"week", 0}, {"none", 0}}},
          {"week", week},
          {"projects", {{"alpha", {{"mine", 2}, {"overdue", 0}}}}},
          {"items", {{{"id", "t1"}, {"title", tags.elsewhere("task-title")}, {"end_date", today},
                      {"column", {{"name", tags.elsewhere("task-column")}, {"color", "#E9781B"}}}, {"project", task_project}},
                     {{"id", "t2"}, {"title", tags.under_api("task-title")}, {"end_date", today},
                      {"column", {{"name", "Doing"}, {"color", "#E9781B"}}}, {"project", task_project}}}}}}};
    return QByteArray::fromStdString(body.dump());
}

QByteArray activity_answer(const Tags& tags) {
    json event = {{"id", "e1"},
                  {"batch_id", "b"},
                  {"is_revertible", false},
                  {"verb", "task_created"},
                  {"subject_type", "task"},
                  {"subject_id", "t1"},
                  {"subject_label", tags.elsewhere("activity-subject")},
                  {"project", {{"id", "alpha"}, {"slug", "alpha"}, {"name", tags.elsewhere("activity-project")}, {"color", "#6750A4"}}},
                  {"actor", {{"id", "u2"}, {"email", "bob@x"}, {"display_name", tags.under_api("actor-name")}, {"is_agent", false}}},
                  {"created_at", QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate).toStdString()}};
    return QByteArray::fromStdString(json{{"events", {event}}, {"next_cursor", nullptr}}.dump());
}

QByteArray invite_answer(const Tags& tags) {
    json body = {{"status", "valid"},
                 {"project", {{"name", tags.elsewhere("invite-project")}, {"slug", "gamma"}, {"members_count", 3}}},
                 {"invited_by", {{"name", tags.under_api("inviter-name")}}}};
    return QByteArray::fromStdString(body.dump());
}

// The API's answers; the API's own origin is read from the request.
Reply route(const QString& outside_origin, const RecordedRequest& request) {
    const Tags tags{outside_origin, "http://" + QString::fromLatin1(request.header("host").value_or(""))};
    if (request.path == "/api/v1/dashboard") return Reply::json(200, dashboard_answer(tags));
    if (request.path == "/api/v1/activity") return Reply::json(200, activity_answer(tags));
    if (request.path == "/api/v1/projects")
        return Reply::json(200, QByteArray::fromStdString(json{{"projects", projects(tags)}}.dump()));
    if (request.path.startsWith("/api/v1/invites/")) return Reply::json(200, invite_answer(tags));
    if (request.path.endsWith(".png")) return Reply::text(200, test_support::png_bytes(Qt::red, 8), "image/png");
    return Reply::json(404, "{}");
}

}  // namespace

class PlainTextTest : public QObject, protected shell_test::ShellWindow {
    Q_OBJECT

    // The other host that the tags name; it answers every request with a picture.
    std::unique_ptr<HttpServer> outside;
    Tags tags;

    // The texts of every Text shown now that holds a tag; those not drawn as plain text are
    // added to `not_plain`.
    QStringList markup_texts() {
        QList<QQuickItem*> texts;
        collect_markup_texts(window->contentItem(), texts);
        QStringList values;
        for (QQuickItem* text : texts) {
            const QString value = text->property("text").toString();
            values.append(value);
            if (text->property("textFormat").toInt() != Qt::PlainText) not_plain.append(text->objectName() + ": " + value);
        }
        return values;
    }
    QStringList not_plain;

    static bool any_holds(const QStringList& texts, const std::string& tag) {
        return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(QString::fromStdString(tag)); });
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        shell::unregister_page(ShellRoute::Project);  // boards show the placeholder here
    }

    void init() {
        outside = std::make_unique<HttpServer>();
        outside->set_handler([](const RecordedRequest&) { return Reply::text(200, test_support::png_bytes(Qt::red, 8), "image/png"); });
        sdk::UserBrief user;
        user.id = "u1";
        user.email = "ada@example.com";
        user.display_name = "Ada Lovelace";
        // The API server's origin is known only once it runs: the route reads it from each request.
        open({.route = [outside_origin = outside->origin()](const RecordedRequest& request) { return route(outside_origin, request); },
              .user = user});
        if (QTest::currentTestFailed()) return;
        tags = {outside->origin(), server->origin()};
    }

    void cleanup() {
        close();
        outside.reset();
        not_plain.clear();
    }

    void markup_in_service_text_is_shown_as_it_stands_and_fetches_nothing() {
        // The dashboard: project cards, my tasks, the running agent's card and the activity feed.
        QTRY_VERIFY(shown("task-t1"));
        QTRY_VERIFY(shown("run-task-r1"));
        QTRY_VERIFY(test_support::wait_for_frame(window));
        QStringList seen = markup_texts();
        for (const std::string& tag : {tags.elsewhere("project-name"), tags.under_api("project-name"), tags.elsewhere("task-title"),
                                       tags.under_api("task-title"), tags.elsewhere("run-step"), tags.elsewhere("run-task"),
                                       tags.elsewhere("activity-subject")})
            QVERIFY2(any_holds(seen, tag), tag.c_str());
        QVERIFY2(not_plain.isEmpty(), qPrintable(not_plain.join('\n')));

        // The project switcher's menu rows.
        QTRY_VERIFY(shell_model->cached_projects() != nullptr);
        shell_model->navigate(ShellRoute::project("alpha"));
        click("project-switcher");
        QTRY_VERIFY(shown("menu-row-label-1"));
        QVERIFY(test_support::wait_for_frame(window));
        seen = markup_texts();
        QVERIFY(any_holds(seen, tags.under_api("project-name")));
        QVERIFY2(not_plain.isEmpty(), qPrintable(not_plain.join('\n')));
        QTest::keyClick(window, Qt::Key_Escape);

        // The invitation card.
        shell_model->navigate(ShellRoute::invite("tok"));
        QTRY_VERIFY(shown("invite-card"));
        QVERIFY(test_support::wait_for_frame(window));
        seen = markup_texts();
        QVERIFY(any_holds(seen, tags.elsewhere("invite-project")));
        QVERIFY(any_holds(seen, tags.under_api("inviter-name")));
        QVERIFY2(not_plain.isEmpty(), qPrintable(not_plain.join('\n')));

        // The same kind of tag in a Text that reads markup is fetched through the same engine:
        // once that request has come, one from the views would have come too.
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nText { textFormat: Text.AutoText }", QUrl());
        std::unique_ptr<QObject> reader(component.create());
        QVERIFY2(reader, qPrintable(component.errorString()));
        auto* reader_item = qobject_cast<QQuickItem*>(reader.get());
        reader_item->setParentItem(window->contentItem());
        reader_item->setProperty("text", QString::fromStdString(tags.elsewhere("reader")));
        QTRY_COMPARE(outside->count("GET", "/reader.png"), 1);
        QTest::qWait(300);

        QStringList fetched;
        for (const auto& request : outside->requests()) fetched.append(QString::fromLatin1(request.path));
        QCOMPARE(fetched, QStringList{QStringLiteral("/reader.png")});
        for (const auto& request : server->requests())
            QVERIFY2(!request.path.endsWith(".png"), request.path.constData());
    }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text_test.moc"
