/*
 * Reads the realtime settings with one GET and decodes the whole reply into one record.
 */
#include "sdk/api/realtime.h"

namespace sdk::realtime {

QCoro::Task<Result<RealtimeGetResult>> get(std::shared_ptr<ApiClient> client) {
    auto response = co_await client->send("GET", "/realtime");
    co_return sdk::decode<RealtimeGetResult>(std::move(response));
}

}  // namespace sdk::realtime
