#pragma once

// A second client of the local service in a test: an API client signed in with the seeded token,
// its own realtime connection, and a project's board over both, loading from the start.

#include <memory>
#include <string>

#include "board/model.h"
#include "board/network.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "support/service/local_service.h"

namespace test_support {

// Fills `api` and `hub` (the caller keeps them, and destroys the board first) and returns the
// board of `slug`.
inline std::unique_ptr<board::Board> board_client(const LocalService& service, const std::string& slug,
                                                  std::shared_ptr<sdk::ApiClient>& api,
                                                  std::unique_ptr<realtime::Realtime>& hub) {
    api = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
    api->set_token(service.seeded_token().toStdString());
    hub = std::make_unique<realtime::Realtime>();
    hub->set_session(api);
    board::Services services;
    services.network = board::api_network(api);
    services.hub = board::realtime_hub(*hub);
    services.link_origin = service.origin().toStdString();
    return std::make_unique<board::Board>(services, slug);
}

}  // namespace test_support
