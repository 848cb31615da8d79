#include "project_pages/members_shell_page.h"

#include "project_pages/history.h"
#include "shell/route.h"

namespace project_pages {

namespace {

// A member's field as text: a string as it stands, a number in decimal, anything else empty.
std::string text_of(const std::map<std::string, sdk::Json>& member, const char* key) {
    const auto found = member.find(key);
    if (found == member.end()) return {};
    if (found->second.is_string()) return found->second.get<std::string>();
    if (found->second.is_number_integer()) return found->second.dump();
    return {};
}

bool has_visible_character(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c > ' '; });
}

kit::RecordRoles<MemberRow> member_roles() {
    return {
        kit::role("membership_id", &MemberRow::id),
        kit::role("name", &MemberRow::name),
        kit::role("email", &MemberRow::email),
        kit::role("role", &MemberRow::role),
    };
}

}  // namespace

std::vector<MemberRow> member_rows(const sdk::ProjectTeamListResult& team) {
    std::vector<MemberRow> rows;
    for (const auto& member : team.members) {
        MemberRow row{.id = text_of(member, "membership_id"),
                      .name = text_of(member, "display_name"),
                      .email = text_of(member, "email"),
                      .role = text_of(member, "role")};
        if (row.id.empty()) continue;
        // The name a person goes by: the display name, else the username, else the address.
        if (!has_visible_character(row.name)) row.name = text_of(member, "username");
        if (row.name.empty()) row.name = row.email;
        rows.push_back(std::move(row));
    }
    return rows;
}

MembersShellPage::MembersShellPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window,
                                   QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/ProjectPages/MembersView.qml")), parent),
      members_(std::move(api), std::move(project)),
      rows_(member_roles()) {
    members_.set_window(window);
    connect(&members_, &MembersPage::changed, this, [this] {
        rows_.replace(members_.team() ? member_rows(*members_.team()) : std::vector<MemberRow>{});
        Q_EMIT changed();
    });
    members_.load();
}

void register_members_page(std::shared_ptr<sdk::ApiClient> api) { register_pages(std::move(api)); }

}  // namespace project_pages
