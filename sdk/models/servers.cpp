// The reader and writer of the records in servers.h, compiled once here.
#include "sdk/models/servers.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<SshServer> = sdk::record("SshServer",
    sdk::required("id", &SshServer::id),
    sdk::required("name", &SshServer::name),
    sdk::required("host", &SshServer::host),
    sdk::required("port", &SshServer::port),
    sdk::required("username", &SshServer::username),
    sdk::required("address", &SshServer::address),
    sdk::required("ssh_public_key", &SshServer::ssh_public_key),
    sdk::required("setup_script_url", &SshServer::setup_script_url),
    sdk::required("is_verified", &SshServer::is_verified),
    sdk::optional("host_key_fingerprint", &SshServer::host_key_fingerprint),
    sdk::required("is_checking", &SshServer::is_checking),
    sdk::optional("check_status", &SshServer::check_status),
    sdk::optional("check_output", &SshServer::check_output),
    sdk::optional("checked_at", &SshServer::checked_at),
    sdk::required("is_reachable", &SshServer::is_reachable),
    sdk::optional("last_error", &SshServer::last_error));

// These are the four members of SshServer that a caller may set; the key, the script URL and the
// check results appear only in SshServer. Since none is optional, a rename must also repeat the
// current host, port and username. A port left alone is sent as 22, the default in the struct, so
// changing a server on port 2222 without copying its port would move it to 22.
template <>
constexpr auto record_table<SaveServerRequest> = sdk::record("SaveServerRequest",
    sdk::required("name", &SaveServerRequest::name),
    sdk::required("host", &SaveServerRequest::host),
    sdk::required("port", &SaveServerRequest::port),
    sdk::required("username", &SaveServerRequest::username));

// The readers and writers.

VURO_SDK_CODEC(SshServer)
VURO_SDK_CODEC(SaveServerRequest)

}  // namespace sdk
