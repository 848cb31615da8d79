/*
 * Holds a project's team list with the index that filters it, and sends member removals. A new
 * list goes through index_team, which rebuilds the folded search texts and then the pass flags, so
 * both vectors stay parallel to the team's members; a new filter redoes only the flags. A removal
 * edits the list first and sends the request afterwards, and a failed one gets the member back
 * only through another load. Loads are numbered, and an answer that a newer load has overtaken is
 * dropped.
 */
#include "project_pages/members_page.h"

#include <QQmlEngine>

#include <algorithm>

#include "bridge.h"
#include "view_failure.h"
#include "sdk/api/project_members.h"
#include "sdk/api/project_team.h"

namespace project_pages {

namespace {

// A member without the key matches nothing, not even an empty id.
bool is_membership(const sdk::MapOrList<sdk::Json>& member, const std::string& id) {
    const auto found = member.find("membership_id");
    if (found == member.end()) return false;
    // Only a text id names a membership: a number, or any other kind, is not one.
    const sdk::Json& value = found->second;
    return value.is_string() && value.get<std::string>() == id;
}

// The removal outlives the page: its failure is reported even when the page has gone.
QCoro::Task<> send_removal(QPointer<MembersPage> page, std::shared_ptr<sdk::ApiClient> api, std::string project,
                           std::string membership_id) {
    auto pending = bridge::spawn_network(&sdk::project_members::delete_, std::move(api), std::move(project),
                                         std::move(membership_id));
    auto result = co_await std::move(pending);
    // Success needs no further step, since remove_member took the member out before the request
    // went.
    if (result || QCoreApplication::closingDown()) co_return;
    // Only a page in sight tells of it: the toast, and a new load whose answer brings the member
    // back when the service still has them.
    const bool in_sight = bridge::alive(page) && page->shown();
    view_failure::Options options{.report = view_failure::Report::failure("remove a project member")};
    if (in_sight) {
        options.toast = view_failure::Toast::text("members.remove_failed");
        // The page is held weakly here too, as it may go between this check and the rollback.
        options.rollback = [page] {
            if (page) page->load();
        };
    }
    view_failure::handle(result.error(), std::move(options));
}

}  // namespace

QString member_search_text(const sdk::MapOrList<sdk::Json>& member) {
    const auto text = [&](const char* key) {
        const auto found = member.find(key);
        if (found == member.end() || !found->second.is_string()) return QString();
        return QString::fromStdString(found->second.get_ref<const std::string&>());
    };
    QString name = text("display_name");
    // A blank display name is not shown: the username or the address is, and both are below.
    if (name.trimmed().isEmpty()) name.clear();
    // The line breaks keep a filter from matching across two fields: "Ada L" with the username
    // "ada" gives "ada l", a break, "ada", so "lada" finds nothing.
    return (name + QLatin1Char('\n') + text("username") + QLatin1Char('\n') + text("email")).toCaseFolded();
}

QString fold_filter(const QString& filter) { return filter.trimmed().toCaseFolded(); }

// The search is case-sensitive, so both texts must come folded: member_search_text and fold_filter
// do that.
bool member_matches(const QString& search_text, const QString& folded_filter) {
    return folded_filter.isEmpty() || search_text.contains(folded_filter);
}

bool remove_from_team(sdk::ProjectTeamListResult& team, const std::string& membership_id) {
    const auto before = team.members.size();
    std::erase_if(team.members, [&](const auto& member) { return is_membership(member, membership_id); });
    return team.members.size() != before;
}

MembersPage::MembersPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)) {}

void MembersPage::load() {
    if (!api_) return;
    // Two quick calls take 1 and 2; answer 1 then finds 2 here and is dropped, even if it is a
    // failure.
    const std::uint64_t generation = ++load_generation_;
    // A list already shown stays while it reloads; otherwise (the first load, a retry) it loads.
    if (!load_.ready()) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_, project = project_] { return sdk::project_team::list(api, project); },
        [generation](MembersPage& self, sdk::Result<sdk::ProjectTeamListResult> result) {
            if (generation != self.load_generation_) return;
            if (result) {
                self.set_team(std::move(result.value()));
                return;
            }
            view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the project's members")});
            if (!self.load_.ready()) self.load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
            Q_EMIT self.changed();
        });
}

void MembersPage::set_team(sdk::ProjectTeamListResult team) {
    team_ = std::move(team);
    load_ = kit::LoadState::done();
    // The index comes before the signal, because listeners ask shows() by place in the new list.
    index_team();
    Q_EMIT changed();
}

void MembersPage::remove_member(const QString& membership_id) { remove_member(membership_id.toStdString()); }

void MembersPage::remove_member(const std::string& membership_id) {
    if (team_) {
        remove_from_team(*team_, membership_id);
        index_team();
        Q_EMIT changed();
    }
    if (api_) send_removal(this, api_, project_, membership_id);
}

void MembersPage::set_filter(const QString& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    const QString folded = fold_filter(filter);
    // Going from "ada" to "ada " changes the field's text but not the folded one, so the flags
    // stand and only the signal goes out.
    if (folded != folded_filter_) {
        folded_filter_ = folded;
        apply_filter();
    }
    Q_EMIT filter_changed();
}

void MembersPage::index_team() {
    // Without a list both vectors end up empty, and shows() is false for any index.
    search_texts_.clear();
    if (team_) {
        search_texts_.reserve(team_->members.size());
        for (const auto& member : team_->members) search_texts_.push_back(member_search_text(member));
    }
    apply_filter();
}

void MembersPage::apply_filter() {
    shown_.assign(search_texts_.size(), 0);
    for (std::size_t i = 0; i < search_texts_.size(); ++i) shown_[i] = member_matches(search_texts_[i], folded_filter_);
}

InvitePeople* MembersPage::new_invite() {
    auto* invite = new InvitePeople(api_, project_, this);
    // This keeps the QML engine's garbage collector from deleting an object that the page owns as
    // its parent.
    QQmlEngine::setObjectOwnership(invite, QQmlEngine::CppOwnership);
    return invite;
}

void MembersPage::drop_invite(InvitePeople* invite) {
    // Another page's state is left alone. The deletion waits for the event loop, so a handler
    // still using the object can finish first.
    if (invite && invite->parent() == this) invite->deleteLater();
}

}  // namespace project_pages
