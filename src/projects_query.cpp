/*
 * Connects the project list to the query cache: declare subscribes the key with a fetcher, which
 * awaits the network call in fetch_projects and turns its result into the cache's answer type.
 */
#include "projects_query.h"

#include "bridge.h"
#include "query_cache/ui_runtime.h"
#include "sdk/api/projects.h"

namespace projects_query {
namespace {

using Answer = query_cache::TypedResult<Projects, sdk::Error>;

QCoro::Task<Answer> fetch_projects(std::shared_ptr<sdk::ApiClient> api) {
    auto pending = bridge::spawn_network(&sdk::projects::list, std::move(api));
    sdk::Result<Projects> result = co_await std::move(pending);
    if (!result) co_return Answer(std::in_place_index<1>, std::move(result).error());
    co_return Answer(std::in_place_index<0>, std::move(result).value());
}

}  // namespace

query_cache::TypedFetcher<Projects, sdk::Error> fetcher(std::shared_ptr<sdk::ApiClient> api) {
    // Copies api into each fetch instead of moving it, so the fetcher can run again after a
    // refetch.
    return [api = std::move(api)](std::vector<query_cache::KeySegment>) { return fetch_projects(api); };
}

void ProjectsQuery::refetch() const {
    client_->dispatch(query_cache::QueryEvent::InvalidatePrefix{{query_cache::KeySegment::text(std::string(key_text))}});
}

ProjectsQuery declare(std::shared_ptr<query_cache::QueryClient> client, std::shared_ptr<sdk::ApiClient> api) {
    auto handle = query_cache::subscribe<Projects, sdk::Error>(client, key_text, fetcher(std::move(api)),
                                                               query_cache::default_query_config());
    // client is moved only in the return, since both calls here use it.
    auto binding = std::move(handle).bind_entity(client);
    return ProjectsQuery(std::move(client), std::move(binding));
}

}  // namespace projects_query
