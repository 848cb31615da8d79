// The open task on a real realtime connection to the local protocol server: the board and the
// task share the project channel, the task's files follow the task channel, and a reconnection
// reloads the task and its files once each.

#include <QTest>

#include "realtime/clock.h"
#include "realtime/hub.h"
#include "support/pusher_server.h"
#include "task/attachments.h"
#include "task/model.h"
#include "fixture.h"

using namespace std::chrono_literals;
using realtime::Realtime;
using task_test::Json;
using task_test::Reply;
using task_test::Service;
using test_support::wait_until;

namespace {

// Each test builds its own rig, so the counters start at zero and a wait for one connection, drop
// or resync can't be met by another test's traffic.
class Rig {
public:
    Rig() {
        pusher.listen();
        const auto key = pusher.key();
        const auto origin = pusher.origin() + "/";
        // Serves the two requests the hub makes to get going: where to connect, and the signature
        // for a channel join. Returning nullopt leaves other requests to the service's own
        // answers.
        service.set_fallback([this, key, origin](const test_support::RecordedRequest& request) -> std::optional<Reply> {
            if (request.path == "/api/v1/realtime")
                return Service::ok(Json{{"key", key}, {"url", origin}});
            if (request.method == "POST" && request.path == "/api/broadcasting/auth") {
                const auto body = Json::parse(request.body.toStdString(), nullptr, false);
                return Service::ok(pusher.auth_reply(body.value("socket_id", ""), body.value("channel_name", ""), "u-1"));
            }
            return std::nullopt;
        });
        Realtime::Options options;
        options.clock = clock;
        hub = std::make_unique<Realtime>(options);
        // Connected before the session is set, so the first Connected event is counted. The hub is
        // also the context object, which ends the connection along with it.
        QObject::connect(hub.get(), &Realtime::event, hub.get(), [this](const realtime::RealtimeEvent& e) {
            if (e.is<realtime::RealtimeEvent::Resynced>()) ++resyncs;
            if (e.is<realtime::RealtimeEvent::Connected>()) ++connects;
            if (e.is<realtime::RealtimeEvent::Disconnected>()) ++disconnects;
        });
        hub->set_session(service.api);
    }
    // The counters are declared after the hub and would end before it. Resetting it here lets it
    // shut down while the counters, server and service its handlers use still exist.
    ~Rig() { hub.reset(); }

    std::size_t frames(const std::string& event) const { return pusher.received(event).size(); }

    test_support::PusherServer pusher;
    Service service;
    // Time for the hub moves only through advance(), so a test decides when a delayed reconnection
    // may happen.
    std::shared_ptr<realtime::ManualClock> clock = std::make_shared<realtime::ManualClock>();
    std::unique_ptr<Realtime> hub;
    int resyncs = 0;
    int connects = 0;
    int disconnects = 0;
};

}  // namespace

class TaskRealtimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void closing_the_task_keeps_the_boards_join() {
        Rig rig;
        QVERIFY(wait_until([&] { return rig.connects == 1; }, 10s));
        // This holds one use of the channel and the task below adds a second, yet only the first
        // needs a subscribe frame.
        rig.hub->subscribe("presence-projects.p1");  // the board
        auto detail = std::make_unique<task::TaskDetail>(rig.service.api, "acme", "t1", "p1", std::nullopt,
                                                         task::TaskDetailOptions{rig.hub.get()});
        QVERIFY(wait_until([&] { return detail->is_loaded(); }, 10s));
        QVERIFY(wait_until([&] { return rig.pusher.subscriptions(1).contains("presence-projects.p1"); }, 10s));
        QCOMPARE(rig.frames("pusher:subscribe"), 1u);  // one join on the wire for both

        // A live rename arrives through the real connection.
        Json renamed = Service::task_json("t1", "Renamed live");
        rig.pusher.trigger("presence-projects.p1", "TaskUpdated", Json{{"task", renamed}});
        QVERIFY(wait_until([&] { return detail->task()->title == "Renamed live"; }, 10s));

        detail.reset();
        // The condition is never true, so this just lets 300 ms pass. Without it the zero below
        // could be read before a late unsubscribe frame arrived.
        wait_until([] { return false; }, 300ms);
        QCOMPARE(rig.frames("pusher:unsubscribe"), 0u);
        // The count falls from two to one when the task closes; the board's use keeps the channel
        // joined.
        QCOMPARE(rig.hub->channels().at("presence-projects.p1"), 1u);
        QVERIFY(rig.pusher.subscriptions(1).contains("presence-projects.p1"));
    }

    void a_reconnection_reloads_the_task_and_the_files_once() {
        Rig rig;
        QVERIFY(wait_until([&] { return rig.connects == 1; }, 10s));
        auto detail = std::make_unique<task::TaskDetail>(rig.service.api, "acme", "t1", "p1", std::nullopt,
                                                         task::TaskDetailOptions{rig.hub.get()});
        task::AttachmentList files;
        // An attachment list drops created files until it has been loaded, so an empty load is
        // needed for the event below to count.
        files.set_loaded({});
        int file_loads = 0;
        auto live = task_editors::subscribe_realtime(detail.get(), &files, "p1", [&] { ++file_loads; }, rig.hub.get());
        QCOMPARE(live->channel(), std::string("presence-projects.p1.tasks.t1"));
        QVERIFY(wait_until([&] { return detail->is_loaded(); }, 10s));
        // The server must have the join before the trigger, or the event would have no subscriber
        // to reach.
        QVERIFY(wait_until([&] { return rig.pusher.subscriptions(1).contains("presence-projects.p1.tasks.t1"); }, 10s));

        const Json file{{"id", "f1"}, {"task_id", "t1"}, {"kind", "file"}, {"filename", "a.txt"},
                        {"mime", "text/plain"}, {"size", 1}, {"url", "https://files.example.org/f1"}};
        rig.pusher.trigger("presence-projects.p1.tasks.t1", "TaskAttachmentCreated", Json{{"attachment", file}});
        QVERIFY(wait_until([&] { return files.count() == 1; }, 10s));

        // Taken after the first load, so that the comparison below measures only what the
        // reconnection causes.
        const auto loads_before = rig.service.count("GET", "/p/acme/tasks/t1");
        rig.pusher.drop_all();
        QVERIFY(wait_until([&] { return rig.disconnects == 1; }, 10s));
        // The retry waits on the manual clock; without this step the hub would stay disconnected.
        rig.clock->advance(1s);
        QVERIFY(wait_until([&] { return rig.resyncs == 1; }, 10s));
        QVERIFY(wait_until([&] { return rig.service.count("GET", "/p/acme/tasks/t1") == loads_before + 1; }, 10s));
        // The wait above ends at the first extra load. This pause gives a second one time to show
        // before the exact counts are checked.
        wait_until([] { return false; }, 300ms);
        QCOMPARE(rig.service.count("GET", "/p/acme/tasks/t1"), loads_before + 1);
        QCOMPARE(file_loads, 1);

        // Dropping the subscription removes the channel's entry altogether, instead of leaving it
        // at zero, even though the task itself is still open.
        live.reset();
        QCOMPARE(rig.hub->channels().count("presence-projects.p1.tasks.t1"), 0u);
    }
};

QTEST_GUILESS_MAIN(TaskRealtimeTest)
#include "realtime_test.moc"
