/*
 * Builds the confirmations shown before something is removed, as translation keys with their
 * arguments. The subject carries the id of what is to be removed.
 */
#include "settings/page_openers.h"

namespace page_openers {

Confirmation remove_agent(std::string id, std::string name) {
    return {.title_key = "agents.remove_title",
            .title_args = {{"name", std::move(name)}},
            .body_key = "agents.remove_body",
            .confirm_key = "common.delete",
            .subject = std::move(id)};
}

Confirmation remove_member(std::string id, std::string name) {
    return {.title_key = "members.remove_title",
            .title_args = {{"name", std::move(name)}},
            .body_key = "members.remove_body",
            .confirm_key = "members.remove",
            .subject = std::move(id)};
}

// There is no body text here, and the server's name is not shown.
Confirmation delete_server(const sdk::SshServer& server) {
    return {.title_key = "servers.remove", .confirm_key = "common.delete", .subject = server.id};
}

// The name fills the body, not the title, and no subject is set.
Confirmation delete_project(std::string name) {
    return {.title_key = "settings.project_delete_title",
            .body_key = "settings.project_delete_body",
            .body_args = {{"name", std::move(name)}},
            .confirm_key = "common.delete"};
}

// The title and the confirm button share one key.
Confirmation disconnect_repository() {
    return {.title_key = "repository.github.disconnect", .cancel_key = "common.cancel",
            .confirm_key = "repository.github.disconnect"};
}

}  // namespace page_openers
