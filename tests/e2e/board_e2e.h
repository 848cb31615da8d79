#pragma once

// What the board's end-to-end tests share: the local service, the real program started signed in
// on a board with the probe loaded, a second client of the same board (the board model with its
// own API client and realtime connection), and readers of the service's state.

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "board/model.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "support/board_client.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "support/vuro_app.h"

namespace board_e2e {

using test_support::wait_until;

struct ServiceColumn {
    std::string id;
    std::vector<std::string> task_ids;
};

class Fixture {
public:
    explicit Fixture(test_support::LocalService::Options options = {}) : service(options) {}

    test_support::LocalService service;
    QTemporaryDir profile;
    test_support::ProbedProgram probed;
    std::unique_ptr<test_support::VuroApp> app;
    // The second client.
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<board::Board> other;

    const test_support::Probe& probe() const { return probed.probe(); }
    QString output() const { return app ? app->output() : QString(); }

    // The service, the probe and the seeded user's token in the profile; false with `error`.
    bool prepare(QString& error) {
        if (!service.start()) error = service.error();
        else if (!profile.isValid()) error = "no profile folder";
        else if (!probed.install(profile.path())) error = probed.error();
        else {
            test_support::clear_keyring_token();
            if (!test_support::write_profile_token(profile.path(), service.seeded_token())) error = "no token file";
        }
        return error.isEmpty();
    }

    // vuro started on `link`; its window shown.
    bool start(const QString& link, QString& error) {
        app = std::make_unique<test_support::VuroApp>(service, profile.path());
        if (!app->start(30000, {link})) error = app->error();
        return error.isEmpty();
    }

    // The board's columns drawn, and the program listening on the project's realtime channel.
    bool board_shown(const QString& slug) const {
        if (probe().wait_for("board-columns", 30000).isEmpty()) return false;
        const std::string channel = "presence-projects." + project_id(slug);
        return wait_until([&] { return service.control("GET", "/realtime").body.dump().find(channel) != std::string::npos; },
                          20000);
    }

    // The second client of the same board, loaded.
    bool open_other(const std::string& slug) {
        other = test_support::board_client(service, slug, client, hub);
        return wait_until([&] { return other->loaded(); }, 30000);
    }

    // The column of `task` in the second client's copy, or empty.
    std::string other_column_of(const std::string& task) const {
        for (const auto& column : *other->columns())
            for (const auto& t : column->tasks)
                if (t->id == task) return column->column.id;
        return {};
    }

    std::string project_id(const QString& slug) const {
        const sdk::Json state = service.control("GET", "/state").body;
        for (const auto& project : state["projects"])
            if (project.value("slug", "") == slug.toStdString()) return project.value("id", "");
        return {};
    }

    std::vector<ServiceColumn> columns(const QString& slug) const {
        std::vector<ServiceColumn> out;
        const sdk::Json state = service.control("GET", "/state").body;
        for (const auto& project : state["projects"]) {
            if (project.value("slug", "") != slug.toStdString()) continue;
            for (const auto& column : project["columns"])
                out.push_back({column.value("id", ""), column["task_ids"].get<std::vector<std::string>>()});
        }
        return out;
    }

    // The service's record of a task ("task" and "deleted").
    sdk::Json task(const std::string& id) const {
        return service.control("GET", "/state/tasks/" + QString::fromStdString(id)).body;
    }

    // The body of the first request since `since` with this method and path that the service
    // answered with `status`, once it came; null when none did.
    sdk::Json wait_for_body(const QString& method, const QString& path, int status, int since, int timeout_ms = 20000) const {
        sdk::Json body;
        wait_until([&] {
            for (const auto& r : service.requests(since)) {
                if (r.value("method", "") == method.toStdString() && r.value("path", "") == path.toStdString() &&
                    r.value("status", 0) == status) {
                    body = r.value("body", sdk::Json::object());
                    return true;
                }
            }
            return false;
        }, timeout_ms);
        return body;
    }
    int requests_now() const { return int(service.requests().size()); }

    // The card of `task` is drawn inside column `column`'s list.
    bool card_in_column(const std::string& task, const std::string& column, int timeout_ms = 15000) const {
        const QString list = "cards-" + QString::fromStdString(column);
        return wait_until([&] {
            const QJsonObject card = probe().item(QString::fromStdString(task));
            return card.value("visible").toBool() && card.value("ancestors").toArray().contains(list);
        }, timeout_ms);
    }

    // The card stays in the column's list for the whole of `ms` (an answer read by then that
    // puts it back shows).
    bool card_stays_in_column(const std::string& task, const std::string& column, int ms) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (!card_in_column(task, column, 0)) return false;
            QTest::qWait(100);
        }
        return true;
    }
};

}  // namespace board_e2e
