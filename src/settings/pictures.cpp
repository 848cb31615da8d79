/*
 * Runs each picture change as two awaited calls, where the second starts only when the first gave
 * an upload to use.
 */
#include "settings/pictures.h"

#include "sdk/api/project_images.h"
#include "sdk/api/settings.h"

namespace settings {

QCoro::Task<uploads::Result<void>> change_profile_picture(std::shared_ptr<sdk::ApiClient> client, std::string path) {
    // The client is copied here because the second stage needs it again.
    auto uploaded = co_await uploads::upload_file(client, std::move(path), sdk::UploadKind::Image);
    // This error is already an uploads::Failure and passes through as it is.
    if (!uploaded) co_return std::move(uploaded).error();
    auto changed = co_await sdk::settings::update_avatar(client, std::move(*uploaded));
    // The second stage fails with a service error, which is wrapped so that callers handle a
    // single type.
    if (!changed) co_return uploads::Failure(std::move(changed).error());
    co_return uploads::Result<void>();
}

QCoro::Task<uploads::Result<sdk::Project>> set_project_picture(std::shared_ptr<sdk::ApiClient> client,
                                                                std::string project, std::string kind,
                                                                std::string path) {
    auto uploaded = co_await uploads::upload_file(client, std::move(path), sdk::UploadKind::Image);
    if (!uploaded) co_return std::move(uploaded).error();
    auto changed = co_await sdk::project_images::set(client, std::move(project), std::move(kind),
                                                      std::move(*uploaded));
    if (!changed) co_return uploads::Failure(std::move(changed).error());
    co_return std::move(*changed);
}

}  // namespace settings
