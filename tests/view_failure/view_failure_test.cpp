// The one failure path of the views: a view-model whose optimistic rename fails against the local
// HTTP server reports, rolls back and shows the toast; a table of errors and toast choices; and
// the hand-over to the UI thread when a failure arrives on another one.
#include <QDir>
#include <QPointer>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <thread>

#include <QCoro/QCoroTask>

#include "bridge.h"
#include "view_failure.h"
#include "view_notice.h"
#include "i18n.h"
#include "kit/layers.h"
#include "sdk/api/projects.h"
#include "sdk/api_client.h"
#include "sdk/error.h"
#include "support/http_server.h"
#include "support/stderr_capture.h"

using test_support::HttpServer;
using test_support::Reply;
using test_support::StderrCapture;

namespace {

// The texts of the toasts now shown, oldest first.
QStringList toast_texts() {
    QStringList texts;
    for (const auto& toast : kit::Toasts::instance().records()) texts.append(toast.text);
    return texts;
}

// Dismisses the first toast until none is left. The list shrinks with each one, so counting an
// index upwards would skip entries.
void clear_toasts() {
    while (kit::Toasts::instance().count() > 0) kit::Toasts::instance().dismiss(kit::Toasts::instance().at(0).id);
}

// A view-model with one optimistic edit: the name changes at once; a failed call puts it back.
class RenameModel : public QObject {
public:
    explicit RenameModel(std::shared_ptr<sdk::ApiClient> api) : api_(std::move(api)) {}
    std::string name = "Old";
    bool done = false;
    QStringList order;  // what happened, in turn

    // Keeps the old name before overwriting it and hands it to save, which runs up to its first
    // wait within this call. The task is not awaited: a QCoro coroutine starts at once and goes on
    // after its Task object is dropped.
    void rename(std::string next) {
        const std::string kept = name;
        name = std::move(next);
        save(kept);
    }

private:
    // The old name is taken by value, because the coroutine outlives the call that started it and
    // a reference would dangle after the wait.
    QCoro::Task<> save(std::string kept) {
        // The model may be deleted while the request runs. This pointer lives in the coroutine's
        // frame, so it can be asked after the wait, before a member is touched.
        QPointer<RenameModel> self(this);
        // The call merely asks for the project list; the answer queued at the test server is what
        // makes the edit fail.
        auto pending = bridge::spawn_network(&sdk::projects::list, api_);
        auto result = co_await std::move(pending);
        if (!bridge::alive(self)) co_return;
        if (!result) {
            view_failure::handle(result.error(), {
                .report = view_failure::Report::api("rename a project"),
                .toast = view_failure::Toast::user_message("common.error"),
                .rollback = [this, kept] {
                    // The number of toasts at this moment records the order: 0 means that the
                    // rollback ran before the toast went up.
                    order.append(QStringLiteral("rollback with %1 toasts").arg(kit::Toasts::instance().count()));
                    name = kept;
                },
            });
            // Added once handle has returned, so the list also shows that on this thread the
            // rollback is finished by then.
            order.append(QStringLiteral("toast shown"));
        }
        // Set after success and failure alike, as it tells the test that the answer has been dealt
        // with.
        done = true;
    }

    std::shared_ptr<sdk::ApiClient> api_;
};

}  // namespace

class ViewFailureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The toast list belongs to the whole process, and init runs before each data row too, so
    // leftovers cannot be counted by the next one.
    void init() { clear_toasts(); }

    void a_failed_rename_reports_rolls_back_and_shows_the_servers_message() {
        HttpServer server;
        // The answer holds a general message and a field's message. The toast has to use the
        // field's words, while the line on stderr uses the general one.
        server.enqueue(Reply::json(422, R"({"message":"Invalid","errors":{"name":["Name is taken"]}})"));
        RenameModel model(sdk::ApiClient::create(server.origin_std() + "/api/v1"));
        StderrCapture err;
        model.rename("New");
        // The event loop has not run since rename was called, so the answer has not been handled
        // and the new name still stands.
        QCOMPARE(model.name, std::string("New"));  // shown at once
        QTRY_VERIFY(model.done);
        QCOMPARE(model.name, std::string("Old"));
        QCOMPARE(model.order, (QStringList{"rollback with 0 toasts", "toast shown"}));
        QCOMPARE(toast_texts(), QStringList{"Name is taken"});
        QCOMPARE(kit::Toasts::instance().at(0).kind, int(kit::Toasts::Kind::Error));
        QCOMPARE(QString::fromStdString(err.text()), QStringLiteral("rename a project: 422 Unprocessable Entity: Invalid\n"));
    }

    // The two numbers are indexes into the errors and toasts arrays of toast_text, so the order of
    // those arrays has to stay in step with the rows.
    void toast_text_data() {
        QTest::addColumn<int>("error");  // 0: Api with a field message, 1: Api without, 2: Connection, 3: Decode
        QTest::addColumn<int>("toast");  // 0: none, 1: text key, 2: user message, 3: field message, 4: display text,
                                         // 5: own words
        QTest::addColumn<QString>("text");
        // Asked from the translations and not written out, so the rows hold in whatever language
        // is set.
        const QString fallback = QString::fromStdString(i18n::translate("common.error"));
        QTest::newRow("field message") << 0 << 2 << "Name is taken";
        QTest::newRow("message only") << 1 << 2 << "Not allowed here";
        QTest::newRow("connection falls back to the key") << 2 << 2 << fallback;
        QTest::newRow("decode falls back to the key") << 3 << 2 << fallback;
        QTest::newRow("a given key wins over the message") << 0 << 1 << fallback;
        // An empty text stands for no toast at all, and the test then expects an empty toast list.
        QTest::newRow("no toast") << 0 << 0 << "";
        QTest::newRow("field message of the fields") << 0 << 3 << "Name is taken";
        QTest::newRow("no field: the key, never the general message") << 1 << 3 << fallback;
        QTest::newRow("connection: the key") << 2 << 3 << fallback;
        QTest::newRow("display text of a refusal") << 1 << 4 << "403 Forbidden: Not allowed here";
        QTest::newRow("display text of a connection failure") << 2 << 4 << "connection: connection refused";
        QTest::newRow("own words of a refusal") << 1 << 5 << "Not allowed here";
        QTest::newRow("own words of a connection failure") << 2 << 5 << "connection: connection refused";
        QTest::newRow("own words of a refused field") << 0 << 5 << "Name is taken";
    }

    void toast_text() {
        QFETCH(int, error);
        QFETCH(int, toast);
        QFETCH(QString, text);
        // The first error lists a field b without messages next to name, so the choice has to pass
        // over an empty field to reach the words.
        const sdk::Error errors[] = {
            sdk::Error::api(422, sdk::Json::parse(R"({"message":"Invalid","errors":{"b":[],"name":["Name is taken"]}})")),
            sdk::Error::api(403, sdk::Json::parse(R"({"message":"Not allowed here"})")),
            sdk::Error::connection("connection refused"),
            sdk::Error::decode("missing field `id`"),
        };
        const view_failure::Toast toasts[] = {view_failure::Toast::none(), view_failure::Toast::text("common.error"),
                                         view_failure::Toast::user_message("common.error"),
                                         view_failure::Toast::field_message("common.error"),
                                         view_failure::Toast::display_text(), view_failure::Toast::own_words()};
        QCOMPARE(QString::fromStdString(view_failure::toast_text(&errors[error], toasts[toast])), text);

        StderrCapture err;
        // The same choice now goes through the whole failure path, so the toast shown has to match
        // the text computed above.
        view_failure::handle(errors[error], {.toast = toasts[toast]});
        QCOMPARE(toast_texts(), text.isEmpty() ? QStringList{} : QStringList{text});
        QCOMPARE(QString::fromStdString(err.text()), QString());  // Report::none()
    }

    // For a connection failure Report::api writes only the message, giving "move a task:
    // connection refused", while Report::failure puts the kind before it, giving "load the
    // members: connection: connection refused". Text passed to handle_text follows the action
    // unchanged.
    void report_kinds_differ_on_connection_failures() {
        StderrCapture err;
        const auto down = sdk::Error::connection("connection refused");
        view_failure::handle(down, {.report = view_failure::Report::api("move a task")});
        view_failure::handle(down, {.report = view_failure::Report::failure("load the members")});
        view_failure::handle_text("disk on fire", {.report = view_failure::Report::api("install the update")});
        QCOMPARE(QString::fromStdString(err.text()),
                 QStringLiteral("move a task: connection refused\n"
                                "load the members: connection: connection refused\n"
                                "install the update: disk on fire\n"));
    }

    void a_failed_load_shows_the_picture_of_its_kind_data() {
        QTest::addColumn<int>("error");  // 0: 404, 1: 403, 2: Connection, 3: 500, 4: Decode, 5: 422
        QTest::addColumn<QString>("picture");
        QTest::newRow("not found") << 0 << "error_lost";
        QTest::newRow("forbidden") << 1 << "error_forbidden";
        QTest::newRow("not reached") << 2 << "error_offline";
        QTest::newRow("server error") << 3 << "error_server";
        QTest::newRow("unreadable answer") << 4 << "error_server";
        QTest::newRow("other refusal") << 5 << "error_server";
    }

    void a_failed_load_shows_the_picture_of_its_kind() {
        QFETCH(int, error);
        QFETCH(QString, picture);
        const sdk::Error errors[] = {
            sdk::Error::api(404, {}), sdk::Error::api(403, {}), sdk::Error::connection("refused"),
            sdk::Error::api(500, {}), sdk::Error::decode("missing field `id`"), sdk::Error::api(422, {}),
        };
        // The error is first sorted into a kind, the kind makes a failed state, and the state
        // names the picture. A 404, a 403 and a failed connection have pictures of their own; a
        // 500, a 422 and an unreadable answer share the server picture.
        const auto state = kit::LoadState::failed_with(view_failure::failure_kind(errors[error]));
        QVERIFY(state.failed());
        // A state is in one phase at a time, so failed rules out the other four answers' three
        // remaining phases.
        QVERIFY(!state.loading() && !state.ready() && !state.idle());
        QCOMPARE(state.picture(), picture);
    }

    // The picture has a value in the other phases too, so a view cannot tell a failure from the
    // picture's name and has to ask failed().
    void a_load_not_failed_keeps_the_server_picture_and_is_not_failed() {
        for (const auto& state : {kit::LoadState{}, kit::LoadState::started(), kit::LoadState::done()}) {
            QVERIFY(!state.failed());
            QCOMPARE(state.picture(), QStringLiteral("error_server"));
        }
        QCOMPARE(kit::LoadState{}.phase, kit::LoadState::Phase::Idle);
        QCOMPARE(kit::LoadState::started().phase, kit::LoadState::Phase::Loading);
        QCOMPARE(kit::LoadState::done().phase, kit::LoadState::Phase::Ready);
    }

    void a_stopped_request_is_no_failure() {
        std::stop_source stopped;
        stopped.request_stop();
        std::stop_source running;
        bool rolled_back = false;
        StderrCapture quiet;
        // The options are equal for all calls but for the token, so a different outcome can come
        // from the token alone.
        const auto options = [&](std::stop_token stop) {
            return view_failure::Options{
                .report = view_failure::Report::failure("load the members"),
                .toast = view_failure::Toast::text("common.error"),
                .rollback = [&] { rolled_back = true; },
                .stop = std::move(stop),
            };
        };
        // Both ways in, with an error and with plain text, have to look at the token before they
        // report, roll back or show a toast.
        view_failure::handle(sdk::Error::connection("aborted"), options(stopped.get_token()));
        view_failure::handle_text("aborted", options(stopped.get_token()));
        QCOMPARE(QString::fromStdString(quiet.text()), QString());
        QVERIFY(!rolled_back);
        QCOMPARE(kit::Toasts::instance().count(), 0);

        StderrCapture err;
        // The counterpart: with a token that was not stopped, the same options do all three, so
        // the silence above was not an accident of the options.
        view_failure::handle(sdk::Error::connection("reset"), options(running.get_token()));
        QCOMPARE(QString::fromStdString(err.text()), QStringLiteral("load the members: connection: reset\n"));
        QVERIFY(rolled_back);
        QCOMPARE(toast_texts(), QStringList{QString::fromStdString(i18n::translate("common.error"))});
    }

    void a_failure_on_another_thread_recovers_on_the_ui_thread() {
        QThread* rollback_thread = nullptr;
        std::thread worker([&] {
            view_failure::handle(sdk::Error::connection("reset"), {
                .toast = view_failure::Toast::text("common.error"),
                .rollback = [&] { rollback_thread = QThread::currentThread(); },
            });
        });
        // Joining runs no events on this thread, so the recovery is still queued. The worker's own
        // temporaries are gone by then, so the queued work cannot lean on them.
        worker.join();
        QCOMPARE(kit::Toasts::instance().count(), 0);  // not yet: waits for the UI thread
        // The retry runs the event loop, which lets the queued recovery through.
        QTRY_COMPARE(kit::Toasts::instance().count(), 1);
        QCOMPARE(rollback_thread, QThread::currentThread());
    }

    // Notices: a button runs its action once; show_for hides itself, show_text waits.
    void notices_carry_their_button_and_say_whether_they_stay() {
        int runs = 0;
        // The button is given as its label, its action and the id under which the toast later
        // lists it.
        view_notice::show_for(view_notice::Kind::Success, QStringLiteral("Saved"),
                              {QStringLiteral("Undo"), [&runs] { ++runs; }, QStringLiteral("undo-it")});
        view_notice::show_text(view_notice::Kind::Warning, QStringLiteral("Careful"));
        view_notice::show_for(view_notice::Kind::Info, QString());  // nothing to say: no toast
        auto& toasts = kit::Toasts::instance();
        QCOMPARE(toasts.count(), 2);
        QCOMPARE(toasts.at(0).kind, int(kit::Toasts::Kind::Success));
        QCOMPARE(toasts.at(0).action_label, QStringLiteral("Undo"));
        QCOMPARE(toasts.at(0).action_id, QStringLiteral("undo-it"));
        QVERIFY(!toasts.at(0).stays);
        QCOMPARE(toasts.at(1).kind, int(kit::Toasts::Kind::Warning));
        QVERIFY(toasts.at(1).stays);
        // Running the action also removes its toast: only the warning is left, so the button
        // cannot be used a second time.
        toasts.run_action(toasts.at(0).id);
        QCOMPARE(runs, 1);
        QCOMPARE(toast_texts(), QStringList{QStringLiteral("Careful")});
    }
};

// No window is made, so an application without a GUI is enough; it still has the event loop that
// the retries and the hand-over between threads need.
QTEST_GUILESS_MAIN(ViewFailureTest)
#include "view_failure_test.moc"
