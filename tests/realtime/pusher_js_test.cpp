// The local protocol server and our session against the reference client from npm, so that
// both speak the real protocol and not only our reading of it.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "session_harness.h"
#include "support/test_support.h"

using realtime::RealtimeCommand;
using realtime::RealtimeEvent;
using realtime_test::SessionHarness;
using realtime_test::spin_until;

// One test follows a single peer process from its start to its exit. Three Members events on our
// side mark the stages: our own join, the peer joining, and the peer leaving.
class PusherJsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void presence_and_client_events_with_pusher_js() {
        const QDir peer(test_support::source_dir() + "/tests/realtime/peer");
        QVERIFY2(QFileInfo::exists(peer.filePath("node_modules/pusher-js/package.json")),
                 "pusher-js is not installed: run scripts/peers.sh");

        test_support::PusherServer server;
        QVERIFY(server.listen());
        SessionHarness ours(server);
        ours.auth->user_id = "vuro";
        ours.auth->user_info = sdk::Json{{"name", "Vuro"}};
        ours.start();
        QVERIFY(ours.wait_for<RealtimeEvent::Connected>());
        // We join before the peer is started, so the member list it receives on subscribing
        // already holds both users.
        ours.send(RealtimeCommand::Subscribe{"presence-room"});
        QVERIFY(ours.wait_for<RealtimeEvent::Members>());

        QProcess node;
        node.setWorkingDirectory(peer.path());
        // Standard output carries one JSON value per line, so error text is kept apart from it and
        // shown only when a wait fails.
        node.setProcessChannelMode(QProcess::SeparateChannels);
        std::vector<sdk::Json> lines;
        QString stderr_text;
        connect(&node, &QProcess::readyReadStandardOutput, this, [&] {
            // Only whole lines are read; the rest of a partial line stays in the process buffer
            // until more output arrives. Text that is not JSON becomes a discarded value instead
            // of throwing, and has_line passes over it.
            while (node.canReadLine()) {
                lines.push_back(sdk::Json::parse(node.readLine().trimmed().toStdString(), nullptr, false));
            }
        });
        connect(&node, &QProcess::readyReadStandardError, this, [&] { stderr_text += node.readAllStandardError(); });
        // The peer gets the port, key and secret on its command line, followed by the channel and
        // its own user id. With the secret it can sign its own subscription, so no HTTP service
        // takes part.
        node.start("node", {"presence_peer.mjs", QString::number(server.port()), QString::fromStdString(server.key()),
                            QString::fromStdString(server.secret()), "presence-room", "node-user"});
        QVERIFY2(node.waitForStarted(10000), "node did not start");

        // pusher-js sees us in the channel and sends its client event.
        auto has_line = [&](const std::string& type) {
            return std::any_of(lines.begin(), lines.end(), [&](const sdk::Json& l) { return l.is_object() && l.value("type", "") == type; });
        };
        // The longer limit of 20 s leaves room for Node to start and load its modules. Waiting
        // spins the event loop, which is also what lets the output handlers fill the list of
        // lines.
        QVERIFY2(spin_until([&] { return has_line("sent"); }, 20000), qPrintable(stderr_text));
        for (const auto& line : lines) {
            if (line.value("type", "") == "subscribed") {
                QCOMPARE(line["members"].dump(), std::string(R"(["node-user","vuro"])"));
                QCOMPARE(line["me"].get<std::string>(), std::string("node-user"));
            }
        }

        // We see pusher-js join and receive its client event with the prefix kept.
        QVERIFY(ours.wait_for<RealtimeEvent::Members>(2));
        QCOMPARE(ours.all<RealtimeEvent::Members>().back().members,
                 (realtime::MemberMap{{"node-user", sdk::Json{{"name", "Node"}}}, {"vuro", sdk::Json{{"name", "Vuro"}}}}));
        QVERIFY(ours.wait_for<RealtimeEvent::Message>());
        const auto hello = ours.all<RealtimeEvent::Message>().front();
        QCOMPARE(hello.channel, std::string("presence-room"));
        QCOMPARE(hello.event, std::string("client-hello"));
        QCOMPARE(hello.data.dump(), std::string(R"({"text":"from node"})"));

        // Our client event reaches pusher-js under "client-wave", from our member.
        ours.send(RealtimeCommand::Trigger{"presence-room", "wave", sdk::Json{{"text", "from vuro"}}});
        // The peer ends by itself once it is done, so its exit is the signal that the output is
        // complete. Only then is the list searched for the event it received.
        QVERIFY2(spin_until([&] { return node.state() == QProcess::NotRunning; }, 20000), qPrintable(stderr_text));
        QCOMPARE(node.exitCode(), 0);
        const auto wave = std::find_if(lines.begin(), lines.end(), [](const sdk::Json& l) { return l.value("type", "") == "client-wave"; });
        QVERIFY(wave != lines.end());
        QCOMPARE((*wave)["data"].dump(), std::string(R"({"text":"from vuro"})"));
        QCOMPARE((*wave)["user_id"].dump(), std::string(R"("vuro")"));

        // pusher-js leaving removes its member.
        QVERIFY(ours.wait_for<RealtimeEvent::Members>(3));
        // The peer's exit closes its connection without any action on our side; the server's
        // member_removed must leave only our own entry.
        QCOMPARE(ours.all<RealtimeEvent::Members>().back().members, (realtime::MemberMap{{"vuro", sdk::Json{{"name", "Vuro"}}}}));
    }
};

QTEST_GUILESS_MAIN(PusherJsTest)
#include "pusher_js_test.moc"
