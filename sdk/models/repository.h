#pragma once

// The code repository connected to a project, what the project may connect, and the body that
// changes the remote.

#include <optional>
#include <string>

#include "sdk/instant.h"
#include "sdk/record_table.h"

namespace sdk {

struct ProjectRepository {
    std::string id;
    std::optional<std::string> full_name;
    std::optional<std::string> default_branch;
    std::optional<bool> is_private;
    std::optional<std::string> html_url;
    std::optional<std::string> clone_url;
    std::optional<std::string> ssh_public_key;
    std::optional<std::string> git_author_name;
    std::optional<std::string> git_author_email;
    std::optional<Instant> connected_at;

    using R = ProjectRepository;
    bool operator==(const R&) const = default;
};

struct ProjectRepositoryGetResult {
    std::optional<ProjectRepository> repository;  // none when nothing is connected
    bool github_configured = false;
    bool can_connect = false;
    bool can_connect_github = false;
    bool can_connect_ssh = false;

    using R = ProjectRepositoryGetResult;
    bool operator==(const R&) const = default;
};

// Body of PATCH /p/{project}/repository/remote.
struct UpdateRepositoryRemoteRequest {
    std::string clone_url;
    std::optional<std::string> default_branch;
    std::optional<std::string> git_author_name;
    std::optional<std::string> git_author_email;
};

// Read and written by sdk/models/repository.cpp.
VURO_SDK_EXTERN_CODEC(ProjectRepository)
VURO_SDK_EXTERN_CODEC(ProjectRepositoryGetResult)
VURO_SDK_EXTERN_CODEC(UpdateRepositoryRemoteRequest)

}  // namespace sdk
