/*
 * Turns the team list into rows for the shell's members page and keeps the displayed list model in
 * step with them. When the members entity signals changed, refresh_rows rebuilds the rows, the
 * remove clicks and the model; when only the filter changes, show_filtered edits the model in
 * runs. all_rows_ has one row per member in team order, and listed_ says for each whether the
 * model holds it now, so flags and model must change together. A confirmed removal goes back to
 * the entity, whose signal then refreshes the rows.
 */
#include "project_pages/members_shell_page.h"

#include <QQuickItem>

#include <unordered_map>

#include "project_pages/history.h"
#include "sdk/record_table.h"
#include "session.h"
#include "shell/route.h"
#include "task/page_openers.h"

namespace project_pages {

namespace {

// The size the row draws the avatar at, before the interface scale.
constexpr double member_avatar_size = 36;

// No value means that the key is missing or holds something other than text, which callers can
// tell from an empty text.
std::optional<std::string> text_member(const sdk::MapOrList<sdk::Json>& member, const char* key) {
    const auto found = member.find(key);
    if (found == member.end() || !found->second.is_string()) return std::nullopt;
    return found->second.get<std::string>();
}

// The match is exact, so "Admin" or a custom role leaves role_key empty and the row has only the
// raw role text.
bool is_builtin_role(const std::string& role) {
    return role == "owner" || role == "admin" || role == "member" || role == "viewer";
}

// The row's key is not among the roles: the model gets it through its template argument.
kit::RecordRoles<MemberRow> member_roles() {
    return {
        kit::role("membership_id", &MemberRow::membership_id),
        kit::role("has_person", &MemberRow::has_person),
        kit::role("name", &MemberRow::name),
        kit::role("email", &MemberRow::email),
        kit::role("is_agent", &MemberRow::is_agent),
        kit::role("is_self", &MemberRow::is_self),
        kit::role("role", &MemberRow::role),
        kit::role("role_key", &MemberRow::role_key),
        kit::role("can_remove", &MemberRow::can_remove),
        kit::role<MemberRow>("avatar", [](const MemberRow& row) { return QVariant::fromValue(row.avatar); }),
    };
}

}  // namespace

MemberRow member_row(const sdk::MapOrList<sdk::Json>& member, bool can_manage,
                     const std::optional<std::string>& self_id) {
    MemberRow row;
    sdk::Json object = sdk::Json::object();
    for (const auto& [key, value] : member) object[key] = value;
    // When the object does not read as a person, the person fields keep their defaults, while the
    // role and the membership id below are still filled.
    auto person = sdk::decode<sdk::UserBrief>(object);
    std::optional<std::string> person_id;
    if (person) {
        const auto& user = person.value();
        row.has_person = true;
        row.name = user.display_label();
        row.email = user.email;
        row.is_agent = user.is_agent;
        row.avatar = avatar::user_avatar(user, member_avatar_size);
        person_id = user.id;
    }
    row.role = text_member(member, "role").value_or("");
    if (is_builtin_role(row.role)) row.role_key = "members.roles." + row.role;
    // No person and no signed-in user count as the same.
    row.is_self = person_id == self_id;
    const auto membership = text_member(member, "membership_id");
    row.membership_id = membership.value_or("");
    // An owner and the signed-in user cannot be removed. With no signed-in user, a row without a
    // person counts as self and so cannot be removed either.
    row.can_remove = membership && row.role != "owner" && !row.is_self && can_manage;
    return row;
}

std::vector<MemberRow> member_rows(const sdk::ProjectTeamListResult& team, const std::optional<std::string>& self_id) {
    std::vector<MemberRow> rows;
    rows.reserve(team.members.size());
    std::unordered_map<std::string, int> seen;
    for (const auto& member : team.members) {
        auto row = member_row(member, team.can_manage, self_id);
        // The list's key: the membership id, told apart when it repeats or is missing.
        const std::string base = row.membership_id.empty() ? std::string("#") : "m:" + row.membership_id;
        // Members with the ids "7", "7", none and none get the keys "m:7", "m:7#1", "#" and "##1".
        const int n = seen[base]++;
        row.key = n == 0 ? base : base + "#" + std::to_string(n);
        rows.push_back(std::move(row));
    }
    return rows;
}

MembersShellPage::MembersShellPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window,
                                   QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/ProjectPages/MembersView.qml")), parent),
      members_(std::move(api), std::move(project)),
      rows_(member_roles()),
      window_(window) {
    if (auto* session = session::Session::global()) user_id_ = session->user_id();
    members_.set_window(window);
    connect(&members_, &MembersPage::changed, this, [this] {
        // The rows come first, so whoever hears this page's changed finds them already rebuilt.
        refresh_rows();
        Q_EMIT changed();
    });
    connect(&members_, &MembersPage::filter_changed, this, &MembersShellPage::show_filtered);
    // This comes last because a first load signals changed before it returns, and the rows of its
    // answer need the user id to mark the user's own row.
    members_.load();
}

void MembersShellPage::refresh_rows() {
    all_rows_ = members_.team() ? member_rows(*members_.team(), user_id_) : std::vector<MemberRow>{};
    // Clicks are rebuilt with the rows, so a member who left the list or may no longer be removed
    // keeps none.
    remove_clicks_.clear();
    for (const auto& row : all_rows_) {
        if (!row.can_remove) continue;
        remove_clicks_.add(row.membership_id,
                           page_openers::on_click(QPointer(this), page_openers::remove_member(row.membership_id, row.name),
                                                  &MembersShellPage::open_confirmation));
    }
    listed_.assign(all_rows_.size(), 0);
    std::vector<MemberRow> shown;
    shown.reserve(all_rows_.size());
    for (std::size_t i = 0; i < all_rows_.size(); ++i) {
        if (!members_.shows(i)) continue;
        listed_[i] = 1;
        // A copy, as all_rows_ must keep the rows the filter hides for show_filtered to bring them
        // back later.
        shown.push_back(all_rows_[i]);
    }
    rows_.replace(std::move(shown));
}

void MembersShellPage::show_filtered() {
    // The list holds the listed rows of all_rows_ in its order. Rows leave first, from the end,
    // then the new ones come in from the start: each change moves only the rows that stay
    // behind it, never those still to leave or come.
    const std::size_t n = all_rows_.size();
    int row = 0;  // rows in the list before all_rows_[i]
    // refresh_rows sizes listed_ and all_rows_ together, so this sum is the model's present
    // length.
    for (std::size_t i = 0; i < n; ++i) row += listed_[i];
    for (std::size_t i = n; i > 0;) {
        if (!listed_[i - 1]) {
            --i;
            continue;
        }
        if (members_.shows(i - 1)) {
            --row;
            --i;
            continue;
        }
        // With A to E listed and only A and D passing, E goes as model row 4, then B and C
        // together as rows 1 to 2.
        std::size_t first = i - 1;
        while (first > 0 && listed_[first - 1] && !members_.shows(first - 1)) --first;
        const int length = int(i - first);
        row -= length;
        rows_.remove_rows(row, row + length - 1);
        // The flags follow the model at once, since the second pass reads them to find its places.
        std::fill(listed_.begin() + std::ptrdiff_t(first), listed_.begin() + std::ptrdiff_t(i), char(0));
        i = first;
    }
    row = 0;
    for (std::size_t i = 0; i < n;) {
        if (listed_[i] || !members_.shows(i)) {
            row += listed_[i];
            ++i;
            continue;
        }
        // With A and D listed and the filter cleared, B and C come in together at row 1, then E at
        // row 4.
        std::size_t end = i + 1;
        while (end < n && !listed_[end] && members_.shows(end)) ++end;
        rows_.insert_rows(row, std::vector<MemberRow>(all_rows_.begin() + std::ptrdiff_t(i),
                                                      all_rows_.begin() + std::ptrdiff_t(end)));
        row += int(end - i);
        std::fill(listed_.begin() + std::ptrdiff_t(i), listed_.begin() + std::ptrdiff_t(end), char(1));
        i = end;
    }
}

void MembersShellPage::set_user_id(std::optional<std::string> id) {
    // Which row is the user's own, and so which may be removed, depends on this id; hence the full
    // rebuild.
    user_id_ = std::move(id);
    refresh_rows();
}

void MembersShellPage::set_window(QQuickWindow* window) {
    // Both need it: this page opens confirmations over the window, and the entity asks it whether
    // a failed removal may show a toast.
    window_ = window;
    members_.set_window(window);
}

void MembersShellPage::ask_remove(const QString& membership_id) { remove_clicks_.click(membership_id.toStdString()); }

void MembersShellPage::open_confirmation(page_openers::Confirmation confirmation) {
    if (!window_) return;
    // The confirm callback can outlive the page, so it holds the entity weakly and does nothing
    // once that is gone.
    QPointer<MembersPage> page(&members_);
    page_openers::open_confirmation(window_->contentItem(), confirmation, [page](const std::string& subject) {
        if (page) page->remove_member(subject);
    });
}

void register_members_page(std::shared_ptr<sdk::ApiClient> api) { register_pages(std::move(api)); }

}  // namespace project_pages
