// The task panel inside the real program: a card opened from the board shows the panel in the
// board's overlay; priority, an end date, an attribute and an assignee changed through the
// panel's controls reach the service with their bodies and show on the card; another client's
// change shows in the open panel. Items are found through the probe plugin and pressed with real
// input.
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

#include "board_e2e.h"
#include "prefs.h"

using board_e2e::Fixture;
using test_support::wait_until;

namespace {

// Takes both shapes a list of ids comes in: plain strings, as in a request's "attribute_ids", and
// objects with an "id", as in the served task's "attributes". So ["a1", {"id": "b2"}] gives a1 and
// b2. An object without "id" adds an empty string.
std::vector<std::string> ids_of(const sdk::Json& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.is_string() ? entry.get<std::string>() : entry.value("id", ""));
    return out;
}

bool holds(const std::vector<std::string>& ids, const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// The slots run in the order they are declared and share one task and one open panel, so each
// starts from what the one before left. The first opens the panel that the next ones press in, the
// dark theme test restarts the program with the panel open, and the deletion has to stay last.
class BoardTaskEndToEnd : public QObject {
    Q_OBJECT

    Fixture f;
    // The id is also the probe name of the task's card on the board. It is set once, in
    // initTestCase.
    std::string task;
    QString path;  // the task's API path

    const test_support::Probe& probe() const { return f.probe(); }
    // Names an item inside this task's card, such as "<task>/priority-number", so that a check on
    // the card can't be met by an item of the panel or of another card.
    QString card(const QString& inner) const { return QString::fromStdString(task) + "/" + inner; }
    // Asks the service anew on each call, so a value read before a change has to be kept in a
    // variable. Without a record it gives an empty object, and the callers' value() defaults
    // apply.
    sdk::Json served() const { return f.task(task).value("task", sdk::Json::object()); }
    bool press(const QString& name) { return test_support::click(probe().wait_for(name, 10000)); }
    // Escape for a menu still open after its pick (a second one would close the panel).
    bool close_menu(const QString& row_prefix) {
        // With no row left the menu has closed by itself, and no key is sent.
        if (probe().items(row_prefix).isEmpty()) return true;
        return test_support::press_keys({"Escape"}) && wait_until([&] { return probe().items(row_prefix).isEmpty(); }, 5000);
    }

private Q_SLOTS:
    // The token has to be in the profile before the program starts, as it starts signed in.
    // Waiting for the realtime channel here lets a later test change the task from outside without
    // the event being sent before the program listens.
    void initTestCase() {
        QString error;
        QVERIFY2(f.prepare(error), qPrintable(error));
        QVERIFY2(f.start("p/atlas/board", error), qPrintable(error));
        QVERIFY2(f.board_shown("atlas"), qPrintable(f.output()));
        // Not the board's first task, which carries the seed's files.
        task = f.columns("atlas")[0].task_ids.at(1);
        // Written with "/api/v1", as the service records the requests it got. Calls through
        // service.api() take the path without that prefix.
        path = QString::fromStdString("/api/v1/p/atlas/tasks/" + task);
    }

    // When prepare() failed there is no program to stop, but the keyring is cleared all the same.
    void cleanupTestCase() {
        if (f.app) f.app->stop();
        test_support::clear_keyring_token();
    }

    void a_card_opens_the_task_panel_over_the_board() {
        const QJsonObject card = probe().wait_for(QString::fromStdString(task));
        QVERIFY(!card.isEmpty());
        // Pressed 20 pixels below the card's top edge, so the point doesn't depend on how tall the
        // card is: a card at y 300 is pressed at 320 whatever its height.
        QVERIFY(test_support::click_at({test_support::centre_of(card).x(), int(card.value("y").toDouble()) + 20}));
        QVERIFY2(!probe().wait_for("task-overlay-panel").isEmpty(), qPrintable(f.output()));
        QVERIFY2(!probe().wait_for("task-ready").isEmpty(), qPrintable(f.output()));
        QCOMPARE(probe().text("task-title").toStdString(), served().value("title", ""));
        QVERIFY(test_support::save_screen("e2e-task-panel"));
    }

    void the_dial_saves_the_priority_and_the_card_shows_it() {
        // The old value decides which way to press, as a pick of the priority already held would
        // show no change on the service or the card.
        const int before = served().value("priority", 0);
        QVERIFY(press("task-priority-chip"));
        const QJsonObject dial = probe().wait_for("task-priority-dial", 5000);
        QVERIFY2(!dial.isEmpty(), qPrintable(f.output()));
        QVERIFY(test_support::save_screen("e2e-task-panel-dial"));
        // Up is 5, left is 2: whichever the task does not hold yet.
        const QPoint offset = before == 5 ? QPoint(-50, 0) : QPoint(0, -50);
        // Goes with the offset above: a task at 5 is pressed 50 pixels left of the centre for 2,
        // and one at 2 is pressed 50 pixels above it for 5.
        const int want = before == 5 ? 2 : 5;
        const QPoint at = test_support::centre_of(dial) + offset;
        // Counted before the press, so that the search starts after the earlier requests and can't
        // miss one that is answered at once.
        const int since = f.requests_now();
        // Moves by a single pixel, so the press and the release fall on the same value of the
        // dial.
        QVERIFY(test_support::drag(at, at + QPoint(1, 1), 2));
        const sdk::Json body = f.wait_for_body("PATCH", path, 200, since);
        QVERIFY2(!body.is_null(), qPrintable(f.output()));
        // Compares the whole body: a request that sent other fields along with the priority would
        // fail here.
        QVERIFY2(body == sdk::Json({{"priority", want}}), body.dump().c_str());
        QCOMPARE(served().value("priority", 0), want);
        QVERIFY(wait_until([&] { return probe().text(card("priority-number")) == QString::number(want); }, 10000));
        // Closes the dial and leaves the panel open for the next test, which presses
        // "task-schedule" in it.
        QVERIFY(test_support::press_keys({"Escape"}));
        QVERIFY(probe().wait_gone("task-priority-dial"));
    }

    void a_date_preset_saves_the_end_and_the_card_shows_it() {
        const QString dates_before = probe().text(card("card-dates"));
        QVERIFY(press("task-schedule"));
        QVERIFY(press("schedule-end"));
        // The last preset the calendar allows (a day before the start is refused).
        QJsonObject preset;
        // The loop below looks at each preset just once, so the calendar has to be drawn before it
        // runs.
        QVERIFY(!probe().wait_for("schedule-shortcut-0", 5000).isEmpty());
        // Goes from 3 down to 0 and stops at the first that can be pressed. With 3 disabled and 2
        // enabled it takes 2 and doesn't look at 1 or 0.
        for (int i = 3; i >= 0 && preset.isEmpty(); --i) {
            const QJsonObject candidate = probe().item("schedule-shortcut-" + QString::number(i));
            if (candidate.value("visible").toBool() && candidate.value("enabled").toBool()) preset = candidate;
        }
        QVERIFY(!preset.isEmpty());
        QVERIFY(test_support::save_screen("e2e-task-panel-schedule"));
        const int since = f.requests_now();
        QVERIFY(test_support::click(preset));
        const sdk::Json body = f.wait_for_body("PATCH", path, 200, since);
        QVERIFY2(!body.is_null(), qPrintable(f.output()));
        // The key is looked for before it is read, and its value has to be a string, as a null
        // would be a date taken away.
        QVERIFY2(body.contains("end_date") && body["end_date"].is_string(), body.dump().c_str());
        const std::string end = body["end_date"];
        // Compares the first ten characters, the day of an ISO date: "2030-05-17T00:00:00Z" is
        // looked for as "2030-05-17", so the service may write the time of day in another way.
        QVERIFY2(served().value("end_date", sdk::Json()).dump().find(end.substr(0, 10)) != std::string::npos, served().dump().c_str());
        QVERIFY(test_support::press_keys({"Escape"}));
        QVERIFY(wait_until([&] {
            const QString now = probe().text(card("card-dates"));
            // An empty text differs from the old one too, so it is ruled out: the card has to show
            // new dates, not merely lose the old ones.
            return !now.isEmpty() && now != dates_before;
        }, 10000));
    }

    void an_attribute_and_an_assignee_are_added_and_the_card_shows_them() {
        // A type of the project that the task does not carry yet.
        const auto held = ids_of(served().value("attributes", sdk::Json::array()));
        std::string type;
        const sdk::Json types = f.service.api("GET", "/p/atlas/task_types", f.service.seeded_token()).body;
        for (const auto& candidate : types["task_types"])
            if (!holds(held, candidate.value("id", ""))) type = candidate.value("id", "");
        // The loop doesn't stop at a match, so the last free type is taken. A task that holds all
        // the types of the project fails here.
        QVERIFY(!type.empty());
        QVERIFY(press("add-attribute"));
        int since = f.requests_now();
        QVERIFY(press("add-attribute-" + QString::fromStdString(type)));
        sdk::Json body = f.wait_for_body("PATCH", path, 200, since);
        QVERIFY2(!body.is_null(), qPrintable(f.output()));
        auto sent = ids_of(body.value("attribute_ids", sdk::Json::array()));
        QVERIFY2(holds(sent, type), body.dump().c_str());
        // The request carries the full list, not just the addition, so the attributes held before
        // must be in it as well.
        for (const auto& id : held) QVERIFY2(holds(sent, id), body.dump().c_str());
        QVERIFY(holds(ids_of(served().value("attributes", sdk::Json::array())), type));
        QVERIFY(!probe().wait_for(card("attribute-" + QString::fromStdString(type)), 10000).isEmpty());
        // The prefix ends in a dash so that it matches the menu's rows and not the "add-attribute"
        // button, which has no dash after it.
        QVERIFY(close_menu("add-attribute-"));

        // Someone not assigned yet, from the menu.
        const auto assigned = ids_of(served().value("assignees", sdk::Json::array()));
        const int avatars_before = int(probe().items(card("stack-avatar-")).size());
        QVERIFY(press("add-assignee"));
        QString person;
        QVERIFY(wait_until([&] {
            for (const auto& entry : probe().items("assign-")) {
                // Cuts off the seven characters of "assign-": "assign-u12" gives "u12".
                const QString id = entry.toObject().value("name").toString().mid(7);
                if (!holds(assigned, id.toStdString())) person = id;
            }
            return !person.isEmpty();
        }, 5000));
        QVERIFY(test_support::save_screen("e2e-task-panel-assignees"));
        // Counted again because the attribute's PATCH had the same path and status, and
        // wait_for_body returns the first match it finds.
        since = f.requests_now();
        QVERIFY(press("assign-" + person));
        body = f.wait_for_body("PATCH", path, 200, since);
        QVERIFY2(!body.is_null(), qPrintable(f.output()));
        sent = ids_of(body.value("assignee_ids", sdk::Json::array()));
        QVERIFY2(holds(sent, person.toStdString()), body.dump().c_str());
        // One more than before, so the pick was added to the assignees and did not replace them.
        QCOMPARE(sent.size(), assigned.size() + 1);
        QVERIFY(holds(ids_of(served().value("assignees", sdk::Json::array())), person.toStdString()));
        QVERIFY(close_menu("assign-"));
        QVERIFY(!probe().wait_for("assignee-" + person, 10000).isEmpty());
        // The card draws up to four of them.
        const int want = std::min(avatars_before + 1, 4);
        // Two avatars become three, while four stay four.
        QVERIFY(wait_until([&] { return int(probe().items(card("stack-avatar-")).size()) == want; }, 10000));
    }

    void another_clients_change_shows_in_the_open_panel() {
        QVERIFY(!probe().wait_for("task-ready").isEmpty());
        // Sent straight to the service, past the program, so the panel and the card can learn of
        // the new title only from outside.
        const auto reply = f.service.api("PATCH", QString::fromStdString("/p/atlas/tasks/" + task), f.service.seeded_token(),
                                         {{"title", "Renamed by someone else"}});
        QCOMPARE(reply.status, 200);
        QVERIFY2(wait_until([&] { return probe().text("task-title") == QStringLiteral("Renamed by someone else"); }, 10000),
                 qPrintable(probe().text("task-title")));
        QVERIFY(wait_until([&] { return probe().text(card("card-title")) == QStringLiteral("Renamed by someone else"); }, 10000));
        QVERIFY(test_support::save_screen("e2e-task-panel-renamed"));
    }

    // A look at the open panel in the dark theme at 150 %: the task's own link opens it.
    void the_open_panel_in_dark_at_150() {
        // Stopped before the settings are written, so the old process can't write over them and
        // the new one finds them at its start.
        f.app->stop();
        prefs::Prefs look;
        look.theme = "dark";
        look.interface_scale = 150;
        // QFile makes no folders, so "config/vuro" has to exist in the profile by now.
        QFile file(QDir(f.profile.path()).filePath("config/vuro/desktop.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(prefs::to_json_text(look)));
        // Writes out what is still buffered before the program is started.
        file.close();
        QString error;
        QVERIFY2(f.start(QString::fromStdString("p/atlas/tasks/" + task), error), qPrintable(error));
        QVERIFY2(!probe().wait_for("task-ready", 30000).isEmpty(), qPrintable(f.output()));
        QTest::qWait(800);
        QVERIFY(test_support::save_screen("e2e-task-panel-dark-150"));
    }

    // Last, as it deletes the task: the trash button and the Delete key of the open panel only
    // ask; Escape keeps the task and the keyboard on the panel, the dialog's Delete deletes it on
    // the service and closes the panel.
    void deleting_the_open_task_asks_first() {
        QVERIFY(!probe().wait_for("task-ready").isEmpty());
        // Taken before the first dialog, so the check further down covers the button, the Escape
        // and the Delete key together.
        const int since = f.requests_now();
        QVERIFY(press("task-delete"));
        QVERIFY2(!probe().wait_for("task-delete-confirm", 5000).isEmpty(), qPrintable(f.output()));
        QTest::qWait(300);  // the dialog's fade
        QVERIFY(test_support::save_screen("e2e-task-panel-delete-dialog"));
        QVERIFY(test_support::press_keys({"Escape"}));
        QVERIFY(probe().wait_gone("task-delete-confirm"));
        // The Escape was used up by the dialog: the panel under it is still there.
        QVERIFY(!probe().wait_for("task-ready").isEmpty());
        // Pressed without a click on the panel first, so it works only if the keyboard went back
        // there when the dialog closed.
        QVERIFY(test_support::press_keys({"Delete"}));
        const QJsonObject confirm = probe().wait_for("task-delete-confirm", 5000);
        QVERIFY2(!confirm.isEmpty(), qPrintable(f.output()));
        // Both ways to ask have been used by now, and neither may have sent the deletion before it
        // is confirmed.
        for (const auto& request : f.service.requests(since))
            QVERIFY2(request.value("path", std::string()).find("/tasks/bulk") == std::string::npos, request.dump().c_str());
        QTest::qWait(300);
        QVERIFY(test_support::click(confirm));
        const sdk::Json body = f.wait_for_body("POST", "/api/v1/p/atlas/tasks/bulk", 200, since);
        QVERIFY2(!body.is_null(), qPrintable(f.output()));
        QVERIFY2(body.value("task_ids", sdk::Json::array()) == sdk::Json::array({task}), body.dump().c_str());
        // The service keeps the record of a deleted task and marks it. With no mark the default is
        // false, and the check fails.
        QVERIFY(f.task(task).value("deleted", false));
        QVERIFY(probe().wait_gone("task-overlay-panel"));
        QVERIFY(probe().wait_gone(QString::fromStdString(task)));
    }
};

QTEST_MAIN(BoardTaskEndToEnd)
#include "board_task_test.moc"
