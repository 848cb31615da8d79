/*
 * Reads and accepts an invitation by its token, which goes into the path as one encoded segment.
 * The read decodes the whole answer; accepting posts no body and takes only the member "project".
 */
#include "sdk/api/invites.h"

#include "sdk/api/path.h"
#include "sdk/record_table.h"

namespace sdk::invites {

QCoro::Task<Result<InvitesGetResult>> get(std::shared_ptr<ApiClient> client, std::string token) {
    auto answer = co_await client->send("GET", api::path("/invites/{}", token));
    co_return decode<InvitesGetResult>(std::move(answer));
}

QCoro::Task<Result<InvitesAcceptResult>> accept(std::shared_ptr<ApiClient> client, std::string token) {
    auto answer = co_await client->send("POST", api::path("/invites/{}/accept", token));
    co_return from_member<InvitesAcceptResult>(std::move(answer), "project");
}

}  // namespace sdk::invites
