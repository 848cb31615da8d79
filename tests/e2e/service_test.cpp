// The local service's own checks: the device-code sign-in with its pending, slow-down, refusal
// and approval answers; a task move that a second realtime client sees while the mover does
// not; faults armed through the control API; the service's error answers.
#include <QTest>
#include <QWebSocket>

#include "support/service/local_service.h"

using test_support::HttpReply;
using test_support::LocalService;
using test_support::wait_until;

namespace {

// A Pusher-protocol client of the service's realtime endpoint, found through GET /realtime.
class RealtimeClient {
public:
    // Returns true once the server's greeting has supplied the socket id. It must succeed before
    // subscribe, which needs that id to sign the channel.
    bool connect(const LocalService& service, const QString& token) {
        const HttpReply where = service.api("GET", "/realtime", token);
        if (where.status != 200) return false;
        QString url = QString::fromStdString(where.body.value("url", std::string()));
        // The endpoint is given as an http address, but a WebSocket is opened with the ws scheme.
        // Host and port stay as they are.
        url.replace("http://", "ws://");
        url += "/app/" + QString::fromStdString(where.body.value("key", std::string())) + "?protocol=7&client=test&version=1.0";
        // Connected before the socket is opened, so that the greeting cannot arrive unheard.
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            frames.push_back(sdk::Json::parse(text.toStdString(), nullptr, false));
            const auto& frame = frames.back();
            if (frame.value("event", "") == "pusher:connection_established") {
                // In this protocol the data field is a string that itself holds JSON, so it has to
                // be parsed a second time to reach socket_id.
                socket_id = QString::fromStdString(sdk::Json::parse(frame["data"].get<std::string>())["socket_id"].get<std::string>());
            }
        });
        socket_.open(QUrl(url));
        return wait_until([&] { return !socket_id.isEmpty(); }, 10000);
    }

    // Signs the channel through the broadcasting endpoint and subscribes.
    bool subscribe(const LocalService& service, const QString& token, const std::string& channel) {
        // This endpoint lies outside /api/v1, so the full address and the bearer header are put
        // together here instead of going through service.api. The signature is asked for this one
        // socket and channel.
        const HttpReply auth = test_support::http_request(
            "POST", service.origin() + "/api/broadcasting/auth", {{"socket_id", socket_id.toStdString()}, {"channel_name", channel}},
            {{"Authorization", "Bearer " + token.toUtf8()}});
        if (auth.status != 200) return false;
        sdk::Json data = {{"channel", channel}};
        // Copies each field of the answer instead of just the signature, because a presence
        // channel's subscription must also carry the member data.
        for (const auto& [key, value] : auth.body.items()) data[key] = value;
        socket_.sendTextMessage(QString::fromStdString(sdk::Json{{"event", "pusher:subscribe"}, {"data", data}}.dump()));
        // Waits for the confirmation of this very channel. An event sent before it could be
        // missed, so the tests act only after subscribe has returned true.
        return wait_until([&] { return find("pusher_internal:subscription_succeeded", channel) != nullptr; }, 10000);
    }

    // Returns the oldest match, or null. The pointer goes into frames, so it holds only until the
    // next frame arrives, as push_back may move the elements. Callers read what they need at once.
    const sdk::Json* find(const std::string& event, const std::string& channel) const {
        for (const auto& f : frames) {
            // value() throws on JSON that is not an object, so the type is tested first.
            if (f.is_object() && f.value("event", "") == event && f.value("channel", "") == channel) return &f;
        }
        return nullptr;
    }

    // Public because the tests send it along with a request, to name the connection that made the
    // change.
    QString socket_id;
    // Received frames are kept in order of arrival and are not removed, so find can still see an
    // event that came before the wait for it began.
    std::vector<sdk::Json> frames;

private:
    QWebSocket socket_;
};

// Gives an empty string for a missing key or a body that is not an object, so a failed request
// shows up as a failed comparison and not as an exception. A key that holds something other than a
// string still throws.
std::string text(const sdk::Json& body, const char* key) { return body.is_object() ? body.value(key, std::string()) : std::string(); }

}  // namespace

// All tests share one running service and run in the order they are declared, so what one changes
// stays for the next. The move works on columns 0 and 2, while the shared description test takes
// its task from column 1.
class ServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test skips the other tests, so they can rely on a running service.
    void initTestCase() { QVERIFY2(service_.start(), qPrintable(service_.error())); }

    void device_code_pending_slow_down_denial_and_approval() {
        // The token argument is empty here and in the polls, as the client is not signed in yet.
        const HttpReply code = service_.api("POST", "/auth/device/code", {}, {{"client_name", "Vuro Desktop"}});
        QCOMPARE(code.status, 200);
        const std::string device_code = text(code.body, "device_code");
        QVERIFY(!device_code.empty());
        QVERIFY(!text(code.body, "user_code").empty());
        // The complete address must already contain the user code, so that a user who opens it
        // need not type the code.
        QVERIFY(text(code.body, "verification_uri_complete").find(text(code.body, "user_code")) != std::string::npos);
        // The interval is in seconds. The polls below follow each other without a pause, so the
        // second one comes well within it.
        QCOMPARE(code.body.value("interval", 0), 1);

        const sdk::Json poll = {{"device_code", device_code}};
        // A first poll is never too early, so it reports the waiting state. Both waiting and
        // slowing down are errors in the body, not successful answers.
        HttpReply r = service_.api("POST", "/auth/device/token", {}, poll);
        QCOMPARE(r.status, 400);
        QCOMPARE(text(r.body, "error"), std::string("authorization_pending"));
        // Polling again at once is faster than the interval.
        r = service_.api("POST", "/auth/device/token", {}, poll);
        QCOMPARE(text(r.body, "error"), std::string("slow_down"));

        QVERIFY(!service_.approve_device_code().isEmpty());
        // This poll also comes without a pause, yet once the code is approved it must give the
        // token and not another slow_down.
        r = service_.api("POST", "/auth/device/token", {}, poll);
        QCOMPARE(r.status, 200);
        const QString token = QString::fromStdString(text(r.body, "access_token"));
        QVERIFY(!token.isEmpty());
        QCOMPARE(r.body["user"].value("email", ""), std::string("dana@example.test"));
        QCOMPARE(service_.api("GET", "/user/me", token).status, 200);
        // The code was used once; it gives no second token.
        QVERIFY(service_.api("POST", "/auth/device/token", {}, poll).status >= 400);

        // A new code is needed, because the first one was used up by the approval.
        const HttpReply second = service_.api("POST", "/auth/device/code", {}, {{"client_name", "Vuro Desktop"}});
        QVERIFY(!service_.deny_device_code().isEmpty());
        r = service_.api("POST", "/auth/device/token", {}, {{"device_code", text(second.body, "device_code")}});
        QCOMPARE(text(r.body, "error"), std::string("access_denied"));

        // A request without a device code is a validation error, answered with 422 and not with
        // one of the sign-in errors above.
        QCOMPARE(service_.api("POST", "/auth/device/token", {}, sdk::Json::object()).status, 422);
    }

    void revoked_token_is_refused() {
        // Signs in for a token of its own, because this one gets revoked. The seeded token that
        // the other tests use is left alone.
        const QString token = sign_in();
        const HttpReply tokens = service_.api("GET", "/settings/tokens", token);
        QCOMPARE(tokens.status, 200);
        // Stays at -1 when no entry is marked as current, and the check below then stops the test
        // before a wrong id is put into the path.
        std::int64_t current = -1;
        for (const auto& t : tokens.body["tokens"]) {
            if (t.value("is_current", false)) current = t["id"].get<std::int64_t>();
        }
        QVERIFY(current > 0);
        // The token authorises its own removal, so this request still succeeds and the next one
        // with the same token is the first to be refused.
        QCOMPARE(service_.api("DELETE", QStringLiteral("/settings/tokens/%1").arg(current), token).status, 204);
        const HttpReply me = service_.api("GET", "/user/me", token);
        QCOMPARE(me.status, 401);
        QCOMPARE(text(me.body, "message"), std::string("Unauthenticated."));
    }

    // Both clients sign in with the same token, so the user cannot tell them apart. The move
    // request carries the mover's socket id, and that is the connection the service must leave
    // out.
    void a_move_reaches_the_other_client_but_not_the_mover() {
        const QString token = service_.seeded_token();
        const HttpReply project = service_.api("GET", "/p/atlas", token);
        QCOMPARE(project.status, 200);
        const std::string channel = "presence-projects." + text(project.body["project"], "id");
        const HttpReply columns = service_.api("GET", "/p/atlas/columns", token);
        // Takes the first task of column 0 and moves it in front of the first task of column 2, so
        // both columns must have at least one task.
        const std::string from = text(columns.body["columns"][0], "id");
        const std::string to = text(columns.body["columns"][2], "id");
        const HttpReply page = service_.api("GET", QString::fromStdString("/p/atlas/columns/" + from + "/tasks"), token);
        const std::string task = text(page.body["tasks"][0], "id");
        const HttpReply target = service_.api("GET", QString::fromStdString("/p/atlas/columns/" + to + "/tasks"), token);
        const std::string first_in_target = text(target.body["tasks"][0], "id");

        RealtimeClient mover;
        RealtimeClient watcher;
        // Both clients are connected and subscribed before the move, as an event sent earlier
        // would not reach them.
        QVERIFY(mover.connect(service_, token));
        QVERIFY(watcher.connect(service_, token));
        QVERIFY(mover.subscribe(service_, token, channel));
        QVERIFY(watcher.subscribe(service_, token, channel));

        const HttpReply moved = service_.api("POST", QString::fromStdString("/p/atlas/tasks/" + task + "/move"), token,
                                             {{"column_id", to}, {"before_id", first_in_target}}, mover.socket_id);
        QCOMPARE(moved.status, 200);
        QCOMPARE(text(moved.body["task"], "column_id"), to);
        // Ranks are compared as text, and the smaller one comes first. The target's tasks were
        // read before the move, so this sets the new rank against that of the former head of the
        // column.
        QVERIFY(text(moved.body["task"], "rank") < text(target.body["tasks"][0], "rank"));

        QVERIFY(wait_until([&] { return watcher.find("TaskUpdated", channel) != nullptr; }, 10000));
        // As with the greeting, the event's data is a string of JSON and is parsed separately.
        const sdk::Json data = sdk::Json::parse(watcher.find("TaskUpdated", channel)->at("data").get<std::string>());
        QCOMPARE(text(data["task"], "id"), task);
        QCOMPARE(text(data["task"], "column_id"), to);

        // A later event reaches the mover; the move's event, sent before it, did not.
        QCOMPARE(service_.control("POST", "/realtime/push", {{"channel", channel}, {"event", "Marker"}, {"data", sdk::Json::object()}}).status, 200);
        QVERIFY(wait_until([&] { return mover.find("Marker", channel) != nullptr; }, 10000));
        QVERIFY(mover.find("TaskUpdated", channel) == nullptr);

        // The state reads back with the task at the head of its new column.
        const HttpReply state = service_.control("GET", "/state");
        const auto& atlas = state.body["projects"][0];
        QCOMPARE(atlas["columns"][2]["task_ids"][0].get<std::string>(), task);
    }

    // Follows one description through its life: saved updates pile up, a compaction folds them
    // into one, and a write from outside discards them. The generation number ties each step to
    // the current history, and a request that names another generation gets 409.
    void shared_description_history_relays_conflicts_and_resets() {
        const QString token = service_.seeded_token();
        const HttpReply project = service_.api("GET", "/p/atlas", token);
        const HttpReply columns = service_.api("GET", "/p/atlas/columns", token);
        const HttpReply page = service_.api(
            "GET", QString::fromStdString("/p/atlas/columns/" + text(columns.body["columns"][1], "id") + "/tasks"), token);
        const std::string task = text(page.body["tasks"][0], "id");
        const QString path = QString::fromStdString("/p/atlas/tasks/" + task + "/document");
        // Document events use a channel of their own for each task, named after the project and
        // the task.
        const std::string channel = "presence-projects." + text(project.body["project"], "id") + ".tasks." + task;

        RealtimeClient writer;
        RealtimeClient watcher;
        QVERIFY(writer.connect(service_, token));
        QVERIFY(watcher.connect(service_, token));
        QVERIFY(writer.subscribe(service_, token, channel));
        QVERIFY(watcher.subscribe(service_, token, channel));

        const HttpReply first = service_.api("GET", path, token);
        QCOMPARE(first.status, 200);
        // Read from the service and not assumed, because the later checks are relative to it:
        // generation + 1 is first a wrong value and then, after the reset, the right one.
        const int64_t generation = first.body["generation"].get<int64_t>();
        QVERIFY(first.body["updates"].empty());
        QCOMPARE(first.body["body_doc"]["type"].get<std::string>(), std::string("doc"));

        // The extra pair of braces around the paragraph and around the text node makes each
        // content an array with one object in it.
        const sdk::Json body_doc = {{"type", "doc"}, {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Shared words"}}}}}}}};
        // Stores an update together with the whole document as it then stands. The excerpt in the
        // answer is taken from that document's text.
        HttpReply saved = service_.api("POST", path, token, {{"update", "AAA="}, {"generation", generation}, {"body_doc", body_doc}}, writer.socket_id);
        QCOMPARE(saved.status, 200);
        QCOMPARE(text(saved.body, "excerpt"), std::string("Shared words"));
        // Marked for relaying, and sent without a generation or a document. It is stored like the
        // first one and is also passed on to the other clients.
        saved = service_.api("POST", path, token, {{"update", "AQA="}, {"relay", true}}, writer.socket_id);
        QCOMPARE(saved.status, 200);
        // The first request names a generation that is not current and the second has no update in
        // it. Neither may be stored, which the count of two further down confirms.
        QCOMPARE(service_.api("POST", path, token, {{"update", "AgA="}, {"generation", generation + 1}}).status, 409);
        QCOMPARE(service_.api("POST", path, token, {{"generation", generation}}).status, 422);

        // Only the relayed update goes out, to the others.
        QVERIFY(wait_until([&] { return watcher.find("TaskDocumentUpdated", channel) != nullptr; }, 10000));
        const sdk::Json relayed = sdk::Json::parse(watcher.find("TaskDocumentUpdated", channel)->at("data").get<std::string>());
        // find returns the oldest match, so if the first update had been sent out as well, "AAA="
        // would turn up here instead.
        QCOMPARE(text(relayed, "update"), std::string("AQA="));
        QCOMPARE(relayed["generation"].get<int64_t>(), generation);
        QVERIFY(writer.find("TaskDocumentUpdated", channel) == nullptr);

        const HttpReply stored = service_.api("GET", path, token);
        QCOMPARE(stored.body["updates"].size(), size_t(2));
        // The id of the newer update, used next as the upper end of the compaction. Ids must rise
        // in the order of storing for that to cover both updates.
        const int64_t last = stored.body["updates"][1]["id"].get<int64_t>();
        QVERIFY(last > stored.body["updates"][0]["id"].get<int64_t>());
        QVERIFY(stored.body["body_doc"] == body_doc);

        // The wrong generation is tried first. It must change nothing, so that the same request
        // with the right generation can still succeed.
        QCOMPARE(service_.api("POST", path + "/compact", token, {{"state", "AwA="}, {"up_to_id", last}, {"generation", generation + 1}}).status, 409);
        QCOMPARE(service_.api("POST", path + "/compact", token, {{"state", "AwA="}, {"up_to_id", last}, {"generation", generation}}).status, 204);
        const HttpReply compacted = service_.api("GET", path, token);
        // Both updates are replaced by one entry that holds the given state under the last id.
        // With ids 7 and 8, for example, a single entry with id 8 remains.
        QVERIFY(compacted.body["updates"] == (sdk::Json{{{"id", last}, {"update", "AwA="}}}));

        // A description written outside the shared document starts its history again.
        QCOMPARE(service_.api("PATCH", QString::fromStdString("/p/atlas/tasks/" + task), token, {{"body", "Plain"}}).status, 200);
        QVERIFY(wait_until([&] { return watcher.find("TaskDocumentReset", channel) != nullptr; }, 10000));
        const sdk::Json reset = sdk::Json::parse(watcher.find("TaskDocumentReset", channel)->at("data").get<std::string>());
        // The reset raises the generation by one, so a client still working on the old history can
        // be recognised by the number it sends.
        QCOMPARE(reset["generation"].get<int64_t>(), generation + 1);
        const HttpReply after = service_.api("GET", path, token);
        QCOMPARE(after.body["generation"].get<int64_t>(), generation + 1);
        // The compacted entry is gone too: the new history starts empty.
        QVERIFY(after.body["updates"].empty());
    }

    void armed_faults_answer_then_wear_off() {
        const QString token = service_.seeded_token();
        // The star stands for any project, and the count is shared by all matching requests. The
        // atlas request uses the first fault, the borealis request the second, and the third
        // request gets its normal answer.
        QCOMPARE(service_.control("POST", "/faults", {{"method", "GET"}, {"path", "/api/v1/p/*/columns"}, {"count", 2}, {"status", 503}}).status, 200);
        QCOMPARE(service_.api("GET", "/p/atlas/columns", token).status, 503);
        QCOMPARE(service_.api("GET", "/p/borealis/columns", token).status, 503);
        QCOMPARE(service_.api("GET", "/p/atlas/columns", token).status, 200);

        // The service holds the request for 1500 ms and the client below gives up after 800 ms, so
        // the client's own time limit ends it.
        QCOMPARE(service_.control("POST", "/faults", {{"method", "POST"}, {"path", "/api/v1/p/atlas/tasks"}, {"timeout", true}, {"hold_ms", 1500}}).status, 200);
        const HttpReply timed_out = test_support::http_request("POST", service_.origin() + "/api/v1/p/atlas/tasks", {{"title", "never"}},
                                                               {{"Authorization", "Bearer " + token.toUtf8()}}, 800);
        // Status 0 with an error text means that no answer arrived, which tells a timeout from an
        // error answer by the service.
        QCOMPARE(timed_out.status, 0);
        QVERIFY(!timed_out.error.isEmpty());

        // With only a delay given, the request is answered normally but late.
        QCOMPARE(service_.control("POST", "/faults", {{"method", "GET"}, {"path", "/api/v1/user/me"}, {"delay_ms", 300}}).status, 200);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(service_.api("GET", "/user/me", token).status, 200);
        QVERIFY(clock.elapsed() >= 300);
        // The log names the method, the full path and the status, and it also records answers that
        // came from a fault.
        QVERIFY(service_.log_text().contains("GET /api/v1/p/atlas/columns 503"));
    }

    void error_answers_have_the_service_shape() {
        const QString token = service_.seeded_token();
        // One request with the status it must get and a part of the message it must contain.
        struct Case {
            QByteArray method;
            QString path;
            sdk::Json body;
            int status;
            const char* message_part;
        };
        // A null body is used for the GET requests. An empty object is a body without fields,
        // which is what brings out the missing title. The 501 rows expect the method and the full
        // path in the message, so that a route the service does not offer can be read from the
        // answer.
        const std::vector<Case> cases = {
            {"GET", "/p/atlas/tasks/no-such-task", nullptr, 404, "not found"},
            {"PATCH", "/p/atlas/tasks/no-such-task", {{"priority", 3}}, 404, "not found"},
            {"GET", "/p/no-such-project", nullptr, 404, "not found"},
            {"POST", "/p/atlas/tasks", sdk::Json::object(), 422, "title field is required"},
            {"POST", "/p/atlas/columns", {{"description", "x"}}, 422, "name field is required"},
            {"PATCH", "/p/atlas", {{"public_link", "yes"}}, 422, "true or false"},
            {"GET", "/p/atlas/automations", nullptr, 501, "GET /api/v1/p/atlas/automations"},
            {"POST", "/uploads/abort", sdk::Json::object(), 501, "POST /api/v1/uploads/abort"},
        };
        for (const auto& c : cases) {
            const HttpReply r = service_.api(c.method, c.path, token, c.body);
            // The failure text names the method, path and status, since a bare comparison inside
            // the loop would not tell which case failed.
            QVERIFY2(r.status == c.status, qPrintable(c.method + " " + c.path + ": " + QString::number(r.status)));
            // On a mismatch the raw answer is printed, which also helps when the body is not JSON.
            QVERIFY2(QString::fromStdString(text(r.body, "message")).contains(c.message_part), qPrintable(QString::fromUtf8(r.raw)));
        }
        // Besides the message, a validation answer lists its errors by field, and each field holds
        // an array of texts.
        const HttpReply missing = service_.api("POST", "/p/atlas/tasks", token, sdk::Json::object());
        QCOMPARE(missing.body["errors"]["title"][0].get<std::string>(), std::string("The title field is required."));
        // A request without a token gets 401.
        QCOMPARE(service_.api("GET", "/p/atlas/servers", {}).status, 401);
    }

private:
    // Requests a code, approves it and exchanges it for a token. The approval takes no code as
    // argument, so the request has to come first. If the exchange is refused, the result is an
    // empty string.
    QString sign_in() {
        const HttpReply code = service_.api("POST", "/auth/device/code", {}, {{"client_name", "test"}});
        service_.approve_device_code();
        const HttpReply r = service_.api("POST", "/auth/device/token", {}, {{"device_code", text(code.body, "device_code")}});
        return QString::fromStdString(text(r.body, "access_token"));
    }

    LocalService service_;
};

// HTTP requests and sockets need an event loop but no GUI.
QTEST_GUILESS_MAIN(ServiceTest)
#include "service_test.moc"
