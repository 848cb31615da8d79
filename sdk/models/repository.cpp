// The reader and writer of the records in repository.h, compiled once here.
#include "sdk/models/repository.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<ProjectRepository> = sdk::record("ProjectRepository",
    sdk::required("id", &ProjectRepository::id),
    sdk::optional("full_name", &ProjectRepository::full_name),
    sdk::optional("default_branch", &ProjectRepository::default_branch),
    sdk::optional("is_private", &ProjectRepository::is_private),
    sdk::optional("html_url", &ProjectRepository::html_url),
    sdk::optional("clone_url", &ProjectRepository::clone_url),
    sdk::optional("ssh_public_key", &ProjectRepository::ssh_public_key),
    sdk::optional("git_author_name", &ProjectRepository::git_author_name),
    sdk::optional("git_author_email", &ProjectRepository::git_author_email),
    sdk::optional("connected_at", &ProjectRepository::connected_at));

// Only the repository is optional, so an answer for a project with nothing connected still carries
// the four flags, which are plain bools. A connected repository is nested under "repository" and
// follows the ProjectRepository table above. The specialization must stand before the
// VURO_SDK_CODEC lines, since C++ wants it declared ahead of its first use.
template <>
constexpr auto record_table<ProjectRepositoryGetResult> = sdk::record("ProjectRepositoryGetResult",
    sdk::optional("repository", &ProjectRepositoryGetResult::repository),
    sdk::required("github_configured", &ProjectRepositoryGetResult::github_configured),
    sdk::required("can_connect", &ProjectRepositoryGetResult::can_connect),
    sdk::required("can_connect_github", &ProjectRepositoryGetResult::can_connect_github),
    sdk::required("can_connect_ssh", &ProjectRepositoryGetResult::can_connect_ssh));

// Only clone_url is required, so a change of just the branch or the commit author still has to
// state the URL. The other three entries pair with std::optional members and use the same wire
// names as in ProjectRepository, so current values can be copied over one to one.
template <>
constexpr auto record_table<UpdateRepositoryRemoteRequest> = sdk::record("UpdateRepositoryRemoteRequest",
    sdk::required("clone_url", &UpdateRepositoryRemoteRequest::clone_url),
    sdk::optional("default_branch", &UpdateRepositoryRemoteRequest::default_branch),
    sdk::optional("git_author_name", &UpdateRepositoryRemoteRequest::git_author_name),
    sdk::optional("git_author_email", &UpdateRepositoryRemoteRequest::git_author_email));

// The readers and writers.

VURO_SDK_CODEC(ProjectRepository)
VURO_SDK_CODEC(ProjectRepositoryGetResult)
VURO_SDK_CODEC(UpdateRepositoryRemoteRequest)

}  // namespace sdk
