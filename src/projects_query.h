#pragma once

// The one query the program caches: the signed-in user's projects, under the key "projects".
// The shell declares it once per sign-in, on the session's query client, and keeps the result
// for as long as it lives:
//
//   auto projects = projects_query::declare(session->queries(), session->api());
//   QObject::connect(projects.entity(), &query_cache::QueryEntityBase::changed, ...);
//   const projects_query::State& state = projects.state();   // data / error / flags
//   projects.refetch();                                       // e.g. when the dashboard opens
//
// Dropping the ProjectsQuery ends the subscription; the cache collects the list later, as any
// unwatched key.

#include <memory>
#include <string_view>
#include <vector>

#include "query_cache/binding.h"
#include "query_cache/client.h"
#include "sdk/api_client.h"
#include "sdk/error.h"
#include "sdk/models/project.h"

namespace projects_query {

using Projects = std::vector<sdk::Project>;
using State = query_cache::QueryState<Projects, sdk::Error>;
using Entity = query_cache::QueryEntity<Projects, sdk::Error>;
using Binding = query_cache::QueryBinding<Projects, sdk::Error>;

inline constexpr std::string_view key_text = "projects";

// Reads the list with projects::list on the network runtime; the key is not looked at. Adds
// no retry of its own (the API client retries the GET).
query_cache::TypedFetcher<Projects, sdk::Error> fetcher(std::shared_ptr<sdk::ApiClient> api);

// The query as the shell holds it: the cache client (strongly) and the binding to the entity.
class ProjectsQuery {
public:
    ProjectsQuery(std::shared_ptr<query_cache::QueryClient> client, Binding binding)
        : client_(std::move(client)), binding_(std::move(binding)) {}

    // The newest state: data (the list, kept after a failed refetch), error, is_loading,
    // is_fetching, updated_at.
    const State& state() const { return binding_.state(); }
    // The entity whose changed() fires after each new state (on the UI thread).
    Entity* entity() const { return binding_.entity().get(); }
    const std::shared_ptr<query_cache::QueryClient>& client() const { return client_; }

    // Fetches the list again (invalidates the prefix "projects"); an outstanding fetch is
    // abandoned and its late answer ignored.
    void refetch() const;

private:
    std::shared_ptr<query_cache::QueryClient> client_;
    Binding binding_;  // after client_: dropped first, so it can still unsubscribe
};

// Subscribes "projects" on `client` (the session's one query client: every query of a session
// shares its cache) with the fetcher over `api` and the default options, and binds it to a new
// entity. The first fetch starts at once unless the cache holds a fresh list. Call on the UI
// thread.
ProjectsQuery declare(std::shared_ptr<query_cache::QueryClient> client, std::shared_ptr<sdk::ApiClient> api);

}  // namespace projects_query
