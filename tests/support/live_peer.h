#pragma once

// The JavaScript client of a shared description (tests/collab/peer/live.mjs: pusher-js, yjs and
// y-prosemirror) as a child process that joins a task's document channel on the local service
// and edits beside ours. Requests and answers are JSON lines.
//
//   test_support::LivePeer peer(service, project_id, task, "u9", "Nora", "#c2185b");
//   peer.ask({{"cmd", "type"}, {"text", "hi"}});

#include <QProcess>
#include <QStringList>

#include <string>

#include "sdk/json.h"
#include "support/service/local_service.h"
#include "support/test_support.h"

namespace test_support {

class LivePeer {
public:
    LivePeer(const LocalService& service, const std::string& project_id, const std::string& task,
             const std::string& user_id, const std::string& name, const std::string& color) {
        const QString dir = source_dir() + QStringLiteral("/tests/collab/peer");
        process_.setWorkingDirectory(dir);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("node"),
                       {QStringLiteral("live.mjs"), service.origin(), service.seeded_token(), QStringLiteral("atlas"),
                        QString::fromStdString(project_id), QString::fromStdString(task),
                        QString::fromStdString(user_id), QString::fromStdString(name), QString::fromStdString(color)});
        started_ = process_.waitForStarted(10000);
    }
    ~LivePeer() {
        if (process_.state() == QProcess::Running) {
            ask({{"cmd", "quit"}}, 10000);
            if (!process_.waitForFinished(5000)) process_.kill();
            process_.waitForFinished(2000);
        }
    }
    LivePeer(const LivePeer&) = delete;
    LivePeer& operator=(const LivePeer&) = delete;

    bool started() const { return started_; }

    // Sends one request and waits for its answer; a null value when none came in time or the
    // peer reported an error (written to stderr).
    sdk::Json ask(const sdk::Json& request, int timeout_ms = 20000) {
        if (process_.state() != QProcess::Running) return nullptr;
        process_.write(QByteArray::fromStdString(request.dump() + "\n"));
        const bool answered = wait_until([&] { return process_.canReadLine(); }, timeout_ms);
        if (!answered) return nullptr;
        const auto line = process_.readLine().toStdString();
        auto answer = sdk::Json::parse(line, nullptr, false);
        if (answer.is_discarded() || (answer.is_object() && answer.contains("error"))) {
            fprintf(stderr, "live peer: %s\n", line.c_str());
            return nullptr;
        }
        return answer;
    }

private:
    QProcess process_;
    bool started_ = false;
};

}  // namespace test_support
