/*
 * Sends the requests for a project's SSH servers and unwraps the record each reply carries. On top
 * of the single requests sit two helpers for callers that need only success or failure: save picks
 * between create and update, and change maps an enum value to one of four actions. Both pass their
 * result through drop_value, which forgets the record but keeps the error.
 */
#include "sdk/api/servers.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::servers {

namespace {
// Takes a result that has already been decoded, so an error found while reading the record
// survives here too, not just a failed send.
template <class T>
Result<void> drop_value(const Result<T>& result) {
    if (!result) return Result<void>(result.error());
    return Result<void>();
}
}  // namespace

QCoro::Task<Result<std::vector<SshServer>>> list(std::shared_ptr<ApiClient> client, std::string project) {
    auto answer = co_await client->send("GET", api::path("/p/{}/servers", project));
    co_return from_member<std::vector<SshServer>>(answer, "servers");
}

QCoro::Task<Result<SshServer>> create(std::shared_ptr<ApiClient> client, std::string project,
                                      SaveServerRequest request) {
    auto answer = co_await client->send("POST", api::path("/p/{}/servers", project), QueryList(), to_json(request));
    co_return SshServer::from_member(answer, "server");
}

QCoro::Task<Result<SshServer>> update(std::shared_ptr<ApiClient> client, std::string project, std::string server,
                                      SaveServerRequest request) {
    auto answer =
        co_await client->send("PATCH", api::path("/p/{}/servers/{}", project, server), QueryList(), to_json(request));
    co_return SshServer::from_member(answer, "server");
}

QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string server) {
    co_return discard(co_await client->send("DELETE", api::path("/p/{}/servers/{}", project, server)));
}

QCoro::Task<Result<SshServer>> check(std::shared_ptr<ApiClient> client, std::string project, std::string server) {
    // Posts no body; the reply carries the server record again, under the same member as create
    // and update.
    auto answer = co_await client->send("POST", api::path("/p/{}/servers/{}/check", project, server));
    co_return SshServer::from_member(answer, "server");
}

QCoro::Task<Result<SshServer>> rotate_key(std::shared_ptr<ApiClient> client, std::string project,
                                          std::string server) {
    auto answer = co_await client->send("POST", api::path("/p/{}/servers/{}/key", project, server));
    co_return SshServer::from_member(answer, "server");
}

QCoro::Task<Result<AutomationRun>> run_deploy(std::shared_ptr<ApiClient> client, std::string project,
                                              std::string server) {
    auto answer = co_await client->send("POST", api::path("/p/{}/servers/{}/deploy/run", project, server));
    // The record here is a run and not a server, hence the different member and type.
    co_return from_member<AutomationRun>(answer, "run");
}

QCoro::Task<Result<void>> save(std::shared_ptr<ApiClient> client, std::string project,
                               std::optional<std::string> server, SaveServerRequest request) {
    // Presence alone decides: an engaged optional leads to update even if its string is empty. The
    // request may be moved on both lines because only one of them runs.
    if (server) co_return drop_value(co_await update(client, project, *server, std::move(request)));
    co_return drop_value(co_await create(client, project, std::move(request)));
}

QCoro::Task<Result<void>> change(std::shared_ptr<ApiClient> client, std::string project, std::string server,
                                 ServerChange change) {
    switch (change) {
    // The delete already yields a Result without a value, so it needs no drop_value.
    case ServerChange::Delete: co_return co_await delete_(client, project, server);
    case ServerChange::Check: co_return drop_value(co_await check(client, project, server));
    case ServerChange::RotateKey: co_return drop_value(co_await rotate_key(client, project, server));
    case ServerChange::RunDeploy: co_return drop_value(co_await run_deploy(client, project, server));
    }
    // Reached only when the value matches none of the cases above; it then acts like Check. A new
    // enumerator without its own case would also end up here.
    co_return drop_value(co_await check(client, project, server));
}

}  // namespace sdk::servers
