// The Pusher session against the local protocol server, with time moved by hand.
#include <QTcpServer>
#include <QTest>

#include "session_harness.h"

using namespace std::chrono_literals;
using realtime::RealtimeCommand;
using realtime::RealtimeEvent;
using realtime::pusher::AuthFailure;
using realtime_test::SessionHarness;
using realtime_test::settle;
using realtime_test::spin_until;
using test_support::PusherServer;

namespace {

// Keeps the order in which the frames arrived on one connection. Connections are numbered from 1,
// so 2 is the first reconnection. Frames that are not JSON objects are left out, and an object
// without "event" gives an empty string.
std::vector<std::string> events_of(const PusherServer& server, int connection) {
    std::vector<std::string> out;
    for (const auto& r : server.received()) {
        if (r.connection == connection && r.frame.is_object()) out.push_back(r.frame.value("event", ""));
    }
    return out;
}

std::size_t frames_named(const PusherServer& server, const std::string& event) {
    return server.received(event).size();
}

}  // namespace

// Each test runs a server and one or more sessions on the same thread, so nothing moves unless the
// event loop is spun, which spin_until, settle and advance do. The server is declared before the
// session because the session's destructor still closes its connection to it. Checks just before a
// deadline use one millisecond less, then add the last one.
class SessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connects_with_socket_id_and_protocol_query() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        QCOMPARE(session.all<RealtimeEvent::Connected>().front().socket_id, server.socket_id(1));
        QCOMPARE(server.request_urls().front(), server.app_url());
        settle();
        // The first connection of the client's life is never followed by Resynced.
        QCOMPARE(session.count<RealtimeEvent::Resynced>(), 0u);
    }

    // The ping goes out after the activity timeout of silence; unreadable values leave 30 s,
    // and values below a second are raised to one second.
    void pings_after_the_activity_timeout_data() {
        // The value is given as JSON text so that the number 120 and the string "120" stay
        // different cases.
        QTest::addColumn<QString>("timeout_json");  // "" leaves the member out
        QTest::addColumn<int>("expected_seconds");
        QTest::newRow("absent") << "" << 30;
        QTest::newRow("120") << "120" << 120;
        QTest::newRow("string") << "\"120\"" << 30;
        QTest::newRow("fraction") << "120.5" << 30;
        // A negative number counts as unreadable and falls back to 30 s, whereas zero is a
        // readable value and is raised to the minimum of one second.
        QTest::newRow("negative") << "-5" << 30;
        QTest::newRow("zero") << "0" << 1;
    }
    void pings_after_the_activity_timeout() {
        QFETCH(QString, timeout_json);
        QFETCH(int, expected_seconds);
        PusherServer server;
        QVERIFY(server.listen());
        server.set_activity_timeout(timeout_json.isEmpty()
                                        ? std::nullopt
                                        : std::optional<sdk::Json>(sdk::Json::parse(timeout_json.toStdString())));
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        // With the value 120 this moves the clock to 119.999 s, where no ping may have gone out;
        // the next millisecond completes the timeout.
        session.advance(std::chrono::seconds(expected_seconds) - 1ms);
        QCOMPARE(frames_named(server, "pusher:ping"), 0u);
        session.advance(1ms);
        QVERIFY(spin_until([&] { return frames_named(server, "pusher:ping") == 1; }));
    }

    void any_frame_postpones_the_ping() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.advance(100s);
        // A pong that answers no ping; it counts simply as traffic and restarts the silence from
        // here, at 100 s.
        server.send_raw(1, R"({"event":"pusher:pong","data":{}})");
        settle();
        session.advance(100s);  // 200 s since opening, 100 s since the last frame
        QCOMPARE(frames_named(server, "pusher:ping"), 0u);
        // 100 s plus 20 s makes 120 s of silence, the server's default activity timeout in this
        // test. Counted from the opening it would be 220 s, so a timer that ignored the frame
        // would have fired at 120 s.
        session.advance(20s);
        QVERIFY(spin_until([&] { return frames_named(server, "pusher:ping") == 1; }));
        // The pong answers the ping: the next ping comes a whole activity timeout later.
        settle();
        session.advance(119s);
        QCOMPARE(frames_named(server, "pusher:ping"), 1u);
        session.advance(1s);
        QVERIFY(spin_until([&] { return frames_named(server, "pusher:ping") == 2; }));
        QCOMPARE(session.count<RealtimeEvent::Disconnected>(), 0u);
    }

    void a_silent_server_is_lost_30_seconds_after_the_ping() {
        PusherServer server;
        QVERIFY(server.listen());
        // The server stays connected but leaves pings unanswered. With no activity timeout sent,
        // the session uses 30 s, so the ping goes out at 30 s and the connection is given up at 60
        // s.
        server.set_answer_pings(false);
        server.set_activity_timeout(std::nullopt);
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.advance(30s);
        QVERIFY(spin_until([&] { return frames_named(server, "pusher:ping") == 1; }));
        session.advance(30s - 1ms);
        QCOMPARE(session.count<RealtimeEvent::Disconnected>(), 0u);
        session.advance(1ms);
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>());
        QVERIFY(spin_until([&] { return server.open_connections() == 0; }));
        // attempts was reset by connection_established: the next attempt comes after 1 s.
        QCOMPARE(session.next_alarm_in(), std::optional<realtime::Duration>(1s));
        session.advance(1s);
        QVERIFY(session.wait_for<RealtimeEvent::Connected>(2));
        QCOMPARE(server.connections_accepted(), 2);
    }

    // Failed openings wait 1, 2, 4, 8, 16 s and then 30 s; each sends one Disconnected.
    void failed_openings_back_off() {
        PusherServer server;
        QVERIFY(server.listen());
        // The server listens once only to obtain a port. After it stops, connecting to that port
        // is refused at once, which fails each opening without any timeout having to pass.
        const auto port = server.port();
        server.stop_listening();
        SessionHarness session(server);
        session.start();
        const std::vector<int> waits = {1, 2, 4, 8, 16, 30, 30};
        // Each round begins with one more failed opening, checks the alarm it set, and then moves
        // to the end of the wait in two steps. The count must stay the same until the last
        // millisecond, which starts the next opening.
        for (std::size_t i = 0; i < waits.size(); ++i) {
            QVERIFY(session.wait_for<RealtimeEvent::Disconnected>(i + 1));
            QCOMPARE(session.next_alarm_in(), std::optional<realtime::Duration>(std::chrono::seconds(waits[i])));
            session.advance(std::chrono::seconds(waits[i]) - 1ms);
            QCOMPARE(session.count<RealtimeEvent::Disconnected>(), i + 1);
            session.advance(1ms);
        }
        // The server comes back: the next attempt connects.
        QVERIFY(server.listen(port));
        // The last step of the loop already started the eighth opening while nobody was listening,
        // so that one fails as well. The server is reached only after another wait of 30 s.
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>(waits.size() + 1));
        session.advance(30s);
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
    }

    // A connection that opens and closes before connection_established does not reset the
    // attempts, so the waits keep growing.
    void closing_before_established_keeps_growing_the_wait() {
        PusherServer server;
        QVERIFY(server.listen());
        server.set_close_on_open(true);
        SessionHarness session(server);
        session.start();
        std::size_t failures = 0;
        for (int wait : {1, 2, 4}) {
            QVERIFY(session.wait_for<RealtimeEvent::Disconnected>(++failures));
            QCOMPARE(session.next_alarm_in(), std::optional<realtime::Duration>(std::chrono::seconds(wait)));
            session.advance(std::chrono::seconds(wait));
        }
        // The first opening and one after each of the waits of 1, 2 and 4 s make four. The TCP
        // connection was accepted each time, so reaching the server is not enough to reset the
        // attempts.
        QCOMPARE(server.connections_accepted(), 4);
        QCOMPARE(session.count<RealtimeEvent::Connected>(), 0u);
    }

    // A handshake that never finishes is given up after 15 s and retried like a failure.
    void opening_times_out_after_15_seconds() {
        // A plain TCP server: the connection itself succeeds, but nothing answers the WebSocket
        // handshake, so the opening neither completes nor fails by itself.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        // Not listening, and needed only because the harness takes a server; the session is given
        // the mute server's address instead.
        PusherServer server;
        SessionHarness session(server);
        session.start("ws://127.0.0.1:" + std::to_string(mute.serverPort()) + "/app/k?protocol=7");
        QVERIFY(spin_until([&] { return mute.hasPendingConnections(); }));
        // The opening has to be under way before the clock moves, or the 15 s would be counted
        // from a later moment.
        settle();
        session.advance(15s - 1ms);
        QCOMPARE(session.count<RealtimeEvent::Disconnected>(), 0u);
        session.advance(1ms);
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>());
        QCOMPARE(session.next_alarm_in(), std::optional<realtime::Duration>(1s));
    }

    void subscribes_public_private_and_presence_channels() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.auth->user_id = "7";
        session.auth->user_info = sdk::Json{{"name", "Ann"}};
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.send(RealtimeCommand::Subscribe{"deploys"});
        session.send(RealtimeCommand::Subscribe{"private-users.7"});
        session.send(RealtimeCommand::Subscribe{"presence-projects.1"});
        // Each confirmed subscription sends a Members event, also for public and private channels,
        // which have no members and give an empty map.
        QVERIFY(session.wait_for<RealtimeEvent::Members>(3));
        QCOMPARE(server.subscriptions(1), (std::set<std::string>{"deploys", "private-users.7", "presence-projects.1"}));

        // Public channels are not signed; the others are, with the socket id.
        const auto socket_id = server.socket_id(1);
        // The list of calls has no entry for "deploys", and the other two stand in the order of
        // the commands. The subscribe frames checked below follow that order too.
        QCOMPARE(session.auth->calls, (std::vector<std::pair<std::string, std::string>>{
                                          {socket_id, "private-users.7"}, {socket_id, "presence-projects.1"}}));
        const auto subscribes = server.received("pusher:subscribe");
        QCOMPARE(subscribes.at(0).frame.dump(), R"({"event":"pusher:subscribe","data":{"channel":"deploys"}})");
        QCOMPARE(subscribes.at(1).frame["data"].dump(),
                 sdk::Json({{"channel", "private-users.7"}, {"auth", server.signature(socket_id, "private-users.7")}}).dump());

        const auto members = session.all<RealtimeEvent::Members>();
        QCOMPARE(members.at(0), (RealtimeEvent::Members{"deploys", {}}));
        QCOMPARE(members.at(1), (RealtimeEvent::Members{"private-users.7", {}}));
        QCOMPARE(members.at(2), (RealtimeEvent::Members{"presence-projects.1", {{"7", sdk::Json{{"name", "Ann"}}}}}));
    }

    void presence_members_follow_other_clients() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness first(server);
        // The ids are chosen so that the client that joins second sorts first. If members were
        // kept in order of arrival, "b-user" would lead the list.
        first.auth->user_id = "b-user";
        first.start();
        QVERIFY(first.wait_for<RealtimeEvent::Connected>());
        first.send(RealtimeCommand::Subscribe{"presence-room"});
        QVERIFY(first.wait_for<RealtimeEvent::Members>());

        SessionHarness second(server);
        second.auth->user_id = "a-user";
        second.auth->user_info = sdk::Json{{"n", 1}};
        second.start();
        QVERIFY(second.wait_for<RealtimeEvent::Connected>());
        second.send(RealtimeCommand::Subscribe{"presence-room"});
        QVERIFY(second.wait_for<RealtimeEvent::Members>());
        // Both members, ordered by user id.
        const auto joined = second.all<RealtimeEvent::Members>().back().members;
        QCOMPARE(joined.size(), 2u);
        QCOMPARE(joined.begin()->first, std::string("a-user"));
        // The first client learns of the second one, then of its leaving.
        QVERIFY(first.wait_for<RealtimeEvent::Members>(2));
        QCOMPARE(first.all<RealtimeEvent::Members>().back().members,
                 (realtime::MemberMap{{"a-user", sdk::Json{{"n", 1}}}, {"b-user", nullptr}}));
        // Leaving the channel is enough to be removed for the others; the second client's
        // connection stays open.
        second.send(RealtimeCommand::Unsubscribe{"presence-room"});
        QVERIFY(first.wait_for<RealtimeEvent::Members>(3));
        QCOMPARE(first.all<RealtimeEvent::Members>().back().members, (realtime::MemberMap{{"b-user", nullptr}}));
    }

    // Member events read user ids of any JSON kind and ignore malformed frames.
    void member_events_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("members");  // the map after the frame, or "" for no event
        // The id 42 is turned into the text "42". The data here is a string holding JSON, while
        // the rows below mostly pass an object directly, and both forms have to be read.
        QTest::newRow("numeric id") << "{\"event\":\"pusher_internal:member_added\",\"channel\":\"presence-x\",\"data\":\"{\\\"user_id\\\":42}\"}"
                                    << R"({"42":null,"me":null})";
        QTest::newRow("with info") << R"({"event":"pusher_internal:member_added","channel":"presence-x","data":{"user_id":"u","user_info":{"a":1}}})"
                                   << R"({"me":null,"u":{"a":1}})";
        QTest::newRow("removed") << R"({"event":"pusher_internal:member_removed","channel":"presence-x","data":{"user_id":"me"}})"
                                 << R"({})";
        // Removing somebody who is not in the map still sends a Members event, with the map
        // unchanged.
        QTest::newRow("removed unknown") << R"({"event":"pusher_internal:member_removed","channel":"presence-x","data":{"user_id":"zz"}})"
                                         << R"({"me":null})";
        QTest::newRow("no user id") << R"({"event":"pusher_internal:member_added","channel":"presence-x","data":{"id":"u"}})"
                                    << "";
        // The string parses as JSON, but to an array, so no user id can be read and the frame is
        // ignored.
        QTest::newRow("data not object") << R"({"event":"pusher_internal:member_added","channel":"presence-x","data":"[1]"})"
                                         << "";
        QTest::newRow("no channel") << R"({"event":"pusher_internal:member_added","data":{"user_id":"u"}})" << "";
    }
    void member_events() {
        QFETCH(QString, frame);
        QFETCH(QString, members);
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.auth->user_id = "me";
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.send(RealtimeCommand::Subscribe{"presence-x"});
        QVERIFY(session.wait_for<RealtimeEvent::Members>());
        server.send_raw(1, frame.toStdString());
        // For ignored frames the count stays at 1, which is the event from our own subscription.
        if (members.isEmpty()) {
            settle();
            QCOMPARE(session.count<RealtimeEvent::Members>(), 1u);
            return;
        }
        QVERIFY(session.wait_for<RealtimeEvent::Members>(2));
        const auto last = session.all<RealtimeEvent::Members>().back();
        QCOMPARE(last.channel, std::string("presence-x"));
        // The map is copied into a JSON object to compare it as text. It iterates in order of user
        // id, so the expected strings list their members sorted, "42" before "me".
        sdk::Json got = sdk::Json::object();
        for (const auto& [id, info] : last.members) got[id] = info;
        QCOMPARE(got.dump(), members.toStdString());
    }

    void signing_replies_shape_the_subscribe_data_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("data");
        QTest::newRow("object") << R"({"auth":"k:s","channel_data":"{}"})"
                                << R"({"channel":"private-a","auth":"k:s","channel_data":"{}"})";
        // A reply that is not an object adds nothing to the data, yet the subscribe frame is still
        // sent with the channel name alone.
        QTest::newRow("array") << R"([1,2])" << R"({"channel":"private-a"})";
        QTest::newRow("string") << R"("k:s")" << R"({"channel":"private-a"})";
        // The members of the reply are laid over the data, so a "channel" in it replaces the one
        // asked for while keeping its place at the front.
        QTest::newRow("own channel") << R"({"auth":"k:s","channel":"private-b"})"
                                     << R"({"channel":"private-b","auth":"k:s"})";
    }
    void signing_replies_shape_the_subscribe_data() {
        QFETCH(QString, reply);
        QFETCH(QString, data);
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.auth->reply = sdk::Json::parse(reply.toStdString());
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.send(RealtimeCommand::Subscribe{"private-a"});
        // Only the frame as the server received it is looked at; whether the server accepts the
        // signature plays no part here.
        QVERIFY(spin_until([&] { return frames_named(server, "pusher:subscribe") == 1; }));
        QCOMPARE(server.received("pusher:subscribe").front().frame["data"].dump(), data.toStdString());
    }

    void commands_follow_the_joined_set() {
        PusherServer server;
        QVERIFY(server.listen());
        // Holds back connection_established, which leaves the session with an open socket but no
        // socket id. Signing needs that id, so subscriptions have to wait while other commands can
        // already be carried out.
        server.set_send_established(false);
        SessionHarness session(server);
        session.start();
        QVERIFY(spin_until([&] { return server.open_connections() == 1; }));
        // Before connection_established: joined, but nothing is sent yet.
        session.send(RealtimeCommand::Subscribe{"private-doc"});
        session.send(RealtimeCommand::Trigger{"private-other", "doc-update", sdk::Json{{"x", 1}}});
        session.send(RealtimeCommand::Trigger{"private-doc", "doc-update", sdk::Json{{"u", "AAE="}}});
        session.send(RealtimeCommand::Subscribe{"private-doc"});
        // Leaving a channel that was not joined still sends its frame at this level. Five commands
        // thus give two frames: two subscribes only change the joined set, and one trigger is
        // dropped.
        session.send(RealtimeCommand::Unsubscribe{"never-joined"});
        QVERIFY(spin_until([&] { return server.received().size() == 2; }));
        settle();
        // The trigger on a joined channel goes out before any subscription; the other is dropped.
        QCOMPARE(events_of(server, 1), (std::vector<std::string>{"client-doc-update", "pusher:unsubscribe"}));
        QCOMPARE(server.received().front().frame.dump(),
                 R"({"event":"client-doc-update","channel":"private-doc","data":{"u":"AAE="}})");
        QCOMPARE(server.received().back().frame.dump(), R"({"event":"pusher:unsubscribe","data":{"channel":"never-joined"}})");

        // Established now: the joined channel is subscribed right after Connected, once.
        server.send_raw(1, sdk::Json{{"event", "pusher:connection_established"},
                                     {"data", sdk::Json{{"socket_id", server.socket_id(1)}}.dump()}}.dump());
        QVERIFY(session.wait_for<RealtimeEvent::Members>());
        QCOMPARE(session.events.front(), RealtimeEvent(RealtimeEvent::Connected{server.socket_id(1)}));
        // The channel was subscribed twice while waiting, but the joined set holds it once.
        QCOMPARE(frames_named(server, "pusher:subscribe"), 1u);
    }

    void received_frames_become_messages_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("message");  // channel|event|data, or "" for none
        QTest::newRow("string data holding JSON")
            << "{\"event\":\"TaskUpdated\",\"channel\":\"presence-p\",\"data\":\"{\\\"id\\\":\\\"t1\\\"}\"}" << R"(presence-p|TaskUpdated|{"id":"t1"})";
        // Text that cannot be parsed still gives a message, with null as its data, just as missing
        // data does. The event itself is not lost.
        QTest::newRow("string data not JSON") << R"({"event":"E","channel":"c","data":"not json"})" << "c|E|null";
        QTest::newRow("number data") << R"({"event":"E","channel":"c","data":5})" << "c|E|5";
        QTest::newRow("missing data") << R"({"event":"E","channel":"c"})" << "c|E|null";
        QTest::newRow("client event keeps its prefix")
            << R"({"event":"client-doc-update","channel":"presence-t","data":{"u":"x"}})" << R"(presence-t|client-doc-update|{"u":"x"})";
        QTest::newRow("not joined channel") << R"({"event":"E","channel":"elsewhere","data":{}})" << "elsewhere|E|{}";
        QTest::newRow("no channel") << R"({"event":"E","data":{}})" << "";
        QTest::newRow("channel not a string") << R"({"event":"E","channel":5,"data":{}})" << "";
        QTest::newRow("protocol error") << R"({"event":"pusher:error","data":{"code":4201,"message":"x"}})" << "";
        // Names starting with "pusher:" belong to the protocol and are not passed on, even when
        // the frame names a channel.
        QTest::newRow("other protocol event on a channel") << R"({"event":"pusher:whatever","channel":"c","data":{}})" << "";
        QTest::newRow("not JSON") << "{oops" << "";
        QTest::newRow("array") << "[1,2]" << "";
    }
    void received_frames_become_messages() {
        QFETCH(QString, frame);
        QFETCH(QString, message);
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        server.send_raw(1, frame.toStdString());
        // A second frame that is known to become a message. Frames are handled in order, so once
        // the marker has arrived the frame under test has been dealt with, and its absence can be
        // checked without waiting.
        server.send_raw(1, R"({"event":"Marker","channel":"m","data":null})");
        QVERIFY(spin_until([&] { return session.count<RealtimeEvent::Message>() >= 1 && session.all<RealtimeEvent::Message>().back().event == "Marker"; }));
        const auto messages = session.all<RealtimeEvent::Message>();
        // Malformed frames and protocol errors must not cost the connection either.
        QCOMPARE(session.count<RealtimeEvent::Disconnected>(), 0u);
        if (message.isEmpty()) {
            QCOMPARE(messages.size(), 1u);
            return;
        }
        QCOMPARE(messages.size(), 2u);
        // The expected text is cut at each bar into channel, event and data. This works only as
        // long as no row has a bar inside one of the three.
        const auto parts = message.split('|');
        QCOMPARE(messages[0].channel, parts[0].toStdString());
        QCOMPARE(messages[0].event, parts[1].toStdString());
        QCOMPARE(messages[0].data.dump(), parts[2].toStdString());
    }

    void answers_protocol_pings() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        server.send_raw(1, R"({"event":"pusher:ping","data":{}})");
        QVERIFY(spin_until([&] { return frames_named(server, "pusher:pong") == 1; }));
        QCOMPARE(server.received("pusher:pong").front().frame.dump(), R"({"event":"pusher:pong","data":{}})");
    }

    // After a reconnection Resynced follows once every joined channel is confirmed again.
    void resyncs_after_a_reconnection() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.send(RealtimeCommand::Subscribe{"deploys"});
        session.send(RealtimeCommand::Subscribe{"private-users.1"});
        QVERIFY(session.wait_for<RealtimeEvent::Members>(2));
        server.drop_all();
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>());
        session.advance(1s);
        QVERIFY(session.wait_for<RealtimeEvent::Resynced>());
        QVERIFY(session.wait_for<RealtimeEvent::Members>(4));
        QCOMPARE(server.subscriptions(2), (std::set<std::string>{"deploys", "private-users.1"}));
        // Order: Connected, then the confirmations; Resynced right after the last one is confirmed.
        std::vector<std::string> names;
        for (const auto& e : session.events) names.push_back(realtime::to_string(e));
        // Cuts off what belongs to the first connection: its Connected and its two Members events.
        // The five names left begin with Disconnected.
        const std::vector<std::string> tail(names.end() - 5, names.end());
        // Resynced stands before the last Members event because confirming the last channel
        // completes the resync first, and the member list for that channel is sent after it.
        QCOMPARE(tail, (std::vector<std::string>{"Disconnected", "Connected(" + server.socket_id(2) + ")",
                                                 "Members(deploys, {})", "Resynced", "Members(private-users.1, {})"}));
        // Passes the 10 s limit after which a resync is given up. Having completed earlier, it
        // must not be reported a second time.
        session.advance(10s);
        QCOMPARE(session.count<RealtimeEvent::Resynced>(), 1u);
    }

    void resync_without_channels_is_immediate() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        server.drop_all();
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>());
        session.advance(1s);
        QVERIFY(session.wait_for<RealtimeEvent::Resynced>());
        // With nothing joined there is nothing to confirm, so Resynced comes directly after the
        // second Connected, without the clock moving further.
        QCOMPARE(realtime::to_string(session.events.at(session.events.size() - 2)), "Connected(" + server.socket_id(2) + ")");
    }

    // A channel the server never confirms (it refuses the signature) holds Resynced back
    // until 10 s after the reconnection.
    void resync_gives_up_after_10_seconds() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.send(RealtimeCommand::Subscribe{"private-a"});
        QVERIFY(session.wait_for<RealtimeEvent::Members>());
        server.drop_all();
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>());
        // From here on each signing returns this fixed reply. The first connection was signed
        // properly, so only the resubscription is refused.
        session.auth->reply = sdk::Json{{"auth", "test-key:bad"}};
        session.advance(1s);
        QVERIFY(session.wait_for<RealtimeEvent::Connected>(2));
        // The first call came from the original subscription, the second from the reconnection.
        QVERIFY(spin_until([&] { return session.auth->calls.size() == 2; }));
        settle();
        QCOMPARE(session.count<RealtimeEvent::Resynced>(), 0u);
        // The clock has not moved since the reconnection, so this reaches 9.999 s of the limit and
        // the next millisecond completes it.
        session.advance(10s - 1ms);
        QCOMPARE(session.count<RealtimeEvent::Resynced>(), 0u);
        session.advance(1ms);
        QVERIFY(session.wait_for<RealtimeEvent::Resynced>());
        session.advance(30s);
        QCOMPARE(session.count<RealtimeEvent::Resynced>(), 1u);
    }

    void failed_signings_confirm_the_resync() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.send(RealtimeCommand::Subscribe{"private-a"});
        session.send(RealtimeCommand::Subscribe{"private-b"});
        QVERIFY(session.wait_for<RealtimeEvent::Members>(2));
        server.drop_all();
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>());
        // Failures are handed out one per signing in the order of the calls. The joined channels
        // are signed by name, so "private-a" gets the failure without retry and "private-b" the
        // one with it.
        session.auth->failures = {AuthFailure{false}, AuthFailure{true}};
        session.advance(1s);
        // Both signings failed, yet Resynced arrives without the clock moving. A failed signing
        // counts as settled whether or not it will be retried. The next check shows that no new
        // Members event was needed for it.
        QVERIFY(session.wait_for<RealtimeEvent::Resynced>());
        QCOMPARE(session.count<RealtimeEvent::Members>(), 2u);
        // "private-b" failed with retry: signed again after 2 s and confirmed; "private-a" waits
        // for the next connection.
        session.advance(2s);
        QVERIFY(session.wait_for<RealtimeEvent::Members>(3));
        QCOMPARE(server.subscriptions(2), (std::set<std::string>{"private-b"}));
        // The late confirmation of "private-b" must not report the resync again.
        QCOMPARE(session.count<RealtimeEvent::Resynced>(), 1u);
    }

    // Signing that keeps failing with retry waits 2, 4, 8, 16, 32, 60, 60 s; after a pass
    // empties the queue the back-off starts at 2 s again.
    void retry_backoff() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        // Eight failures cover the first attempt and the seven retries of the loop below; the
        // ninth signing finds the list empty and succeeds.
        session.auth->failures = std::vector<AuthFailure>(8, AuthFailure{true});
        session.send(RealtimeCommand::Subscribe{"private-r"});
        const std::vector<int> waits = {2, 4, 8, 16, 32, 60, 60};
        for (std::size_t i = 0; i < waits.size(); ++i) {
            QVERIFY(spin_until([&] { return session.auth->calls.size() == i + 1; }));
            // Lets the session take in the failure and set its retry alarm before the clock moves.
            // An alarm set after the move would be counted from the later time, and the checks
            // would be off.
            settle(20);
            // With i = 2 the wait is 8 s: at 7.999 s there are still three calls, and the last
            // millisecond brings the fourth, which the next round waits for.
            session.advance(std::chrono::seconds(waits[i]) - 1ms);
            QCOMPARE(session.auth->calls.size(), i + 1);
            session.advance(1ms);
        }
        // Eighth failure, then success after another 60 s.
        QVERIFY(spin_until([&] { return session.auth->calls.size() == 8; }));
        settle(20);
        session.advance(60s);
        QVERIFY(session.wait_for<RealtimeEvent::Members>());
        // A new failing channel starts from 2 s again.
        session.auth->failures = {AuthFailure{true}};
        session.send(RealtimeCommand::Subscribe{"private-s"});
        // Nine calls belong to "private-r", eight failed and one successful, so the tenth is the
        // first for "private-s".
        QVERIFY(spin_until([&] { return session.auth->calls.size() == 10; }));
        settle(20);
        QCOMPARE(session.next_alarm_in(), std::optional<realtime::Duration>(2s));
        session.advance(2s);
        QVERIFY(session.wait_for<RealtimeEvent::Members>(2));
    }

    void a_left_channel_is_not_retried() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        session.auth->failures = {AuthFailure{true}};
        session.send(RealtimeCommand::Subscribe{"private-r"});
        QVERIFY(spin_until([&] { return session.auth->calls.size() == 1; }));
        // The failure has already queued a retry for 2 s later. Leaving the channel has to cancel
        // it, so when that time comes there is neither a second signing nor a subscribe frame.
        session.send(RealtimeCommand::Unsubscribe{"private-r"});
        settle();
        session.advance(2s);
        QCOMPARE(session.auth->calls.size(), 1u);
        QCOMPARE(frames_named(server, "pusher:subscribe"), 0u);
    }

    // Commands sent while the session waits to reconnect are carried out in order afterwards.
    void commands_wait_for_an_open_connection() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        server.drop_all();
        QVERIFY(session.wait_for<RealtimeEvent::Disconnected>());
        // The session is waiting out the 1 s before its next attempt and has no socket. The
        // commands stay queued, and the server has received no frame at all until the clock moves.
        session.send(RealtimeCommand::Subscribe{"deploys"});
        session.send(RealtimeCommand::Subscribe{"private-x"});
        session.send(RealtimeCommand::Trigger{"private-x", "presence", sdk::Json{{"status", "active"}}});
        session.send(RealtimeCommand::Unsubscribe{"deploys"});
        settle();
        QCOMPARE(server.received().size(), 0u);
        session.advance(1s);
        // Three frames are expected: the client event, the unsubscribe for "deploys" and the
        // subscribe for "private-x". "deploys" was joined and left again before
        // connection_established, so it is not subscribed.
        QVERIFY(spin_until([&] { return server.received().size() >= 3; }));
        settle();
        const auto frames = events_of(server, 2);
        // The client event is only looked for, not tied to a position. The order that matters is
        // that the subscribe comes last.
        QVERIFY(std::find(frames.begin(), frames.end(), "client-presence") != frames.end());
        QCOMPARE(frames.back(), std::string("pusher:subscribe"));
        QCOMPARE(server.subscriptions(2), (std::set<std::string>{"private-x"}));
    }

    void ends_when_the_command_channel_closes() {
        PusherServer server;
        QVERIFY(server.listen());
        SessionHarness session(server);
        session.start();
        QVERIFY(session.wait_for<RealtimeEvent::Connected>());
        // stop() drops the sending end of the command channel, which is the signal for the session
        // to finish. It waits for that only for a limited time and does not report the outcome, so
        // running() is checked separately.
        session.stop();
        QVERIFY(!session.running());
        QVERIFY(spin_until([&] { return server.open_connections() == 0; }));
    }
};

// A QCoreApplication without a GUI provides the event loop that the sockets and coroutines of both
// sides run on.
QTEST_GUILESS_MAIN(SessionTest)
#include "session_test.moc"
