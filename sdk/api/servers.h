#pragma once

// A project's SSH servers. Only the list is a GET (and so retried by the client).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/servers.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::servers {

QCoro::Task<Result<std::vector<SshServer>>> list(std::shared_ptr<ApiClient> client, std::string project);
QCoro::Task<Result<SshServer>> create(std::shared_ptr<ApiClient> client, std::string project,
                                      SaveServerRequest request);
QCoro::Task<Result<SshServer>> update(std::shared_ptr<ApiClient> client, std::string project, std::string server,
                                      SaveServerRequest request);
QCoro::Task<Result<void>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string server);
QCoro::Task<Result<SshServer>> check(std::shared_ptr<ApiClient> client, std::string project, std::string server);
QCoro::Task<Result<SshServer>> rotate_key(std::shared_ptr<ApiClient> client, std::string project,
                                          std::string server);
// Starts a manual deploy; the run is read from the member "run".
QCoro::Task<Result<AutomationRun>> run_deploy(std::shared_ptr<ApiClient> client, std::string project,
                                              std::string server);

// The servers section's save: PATCH when the form edits an existing server, POST otherwise. The
// saved server is read (a malformed answer fails) and then dropped.
QCoro::Task<Result<void>> save(std::shared_ptr<ApiClient> client, std::string project,
                               std::optional<std::string> server, SaveServerRequest request);

// The servers section's one change of a server; the returned record is read and dropped.
enum class ServerChange { Delete, Check, RotateKey, RunDeploy };
QCoro::Task<Result<void>> change(std::shared_ptr<ApiClient> client, std::string project, std::string server,
                                 ServerChange change);

}  // namespace sdk::servers
