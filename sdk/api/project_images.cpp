/*
 * Sets or removes a project's picture of a given kind. Both requests use the same path, such as
 * /p/acme/images/avatar, and differ in method and body; each reads the changed project from the
 * answer.
 */
#include "sdk/api/project_images.h"

#include "sdk/api/path.h"
#include "sdk/models/project_settings.h"
#include "sdk/record_table.h"

namespace sdk::project_images {

QCoro::Task<Result<Project>> set(std::shared_ptr<ApiClient> client, std::string project, std::string kind,
                                 std::string upload_id) {
    // The body names a finished upload by its id; no image data is sent here.
    UpdateProjectImageRequest request{.image = std::move(upload_id)};
    auto answer =
        co_await client->send("POST", api::path("/p/{}/images/{}", project, kind), QueryList(), to_json(request));
    co_return from_member<Project>(answer, "project");
}

QCoro::Task<Result<Project>> delete_(std::shared_ptr<ApiClient> client, std::string project, std::string kind) {
    auto answer = co_await client->send("DELETE", api::path("/p/{}/images/{}", project, kind));
    co_return from_member<Project>(answer, "project");
}

}  // namespace sdk::project_images
