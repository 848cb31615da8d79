/*
 * Turns a task's linked pull requests into display rows, a summary line and popup menus, and
 * passes the user's actions back to the task. The free functions format plain data;
 * PullRequestSection takes the list from the task's record, joins it by id with the status answers
 * in checks_, and replaces the whole row list on each rebuild. Rebuilds are driven by the task's
 * record_changed signal, by status answers, by a language change and by set_context. Actions run
 * the other way: callbacks in menus and forms call the update, unlink and merge operations,
 * guarded by QPointer because they may fire after the section is gone.
 */
#include "task/pull_request_rows.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

#include "board/card/card.h"
#include "clipboard.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "profile.h"
#include "task/model.h"

namespace pull_requests {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The function-local static is built on first use, so set_time_ago works however early it is
// called. Returning a reference lets the setter replace the hook in place; until then it is an
// empty function, which tests false in time_ago.
TimeAgo& time_ago_hook() {
    static TimeAgo hook;
    return hook;
}

// Tests for exactly Open, so an unrecognised state is not open here: its row is muted, offers
// neither merge nor mark, and goes to the finished group, although its label and icon are those of
// open.
bool is_open(const sdk::TaskPullRequest& pull_request) { return pull_request.state == sdk::PullRequestState::Open; }

// The card's icon for a state: open (and unknown) "git-pull-request", merged "git-merge", closed
// "git-pull-request-closed".
QString icon_of(sdk::PullRequestState state) { return board::pull_request_icon(state); }

int state_number(sdk::PullRequestState state) {
    switch (state.value()) {
    case sdk::PullRequestState::Open: return 0;
    case sdk::PullRequestState::Merged: return 1;
    case sdk::PullRequestState::Closed: return 2;
    default: return 3;
    }
}

// The strings are the names the view reads the fields by, so changing one means changing the view
// with it. Only the id differs from its member, as row_id, since `id` has a meaning of its own in
// QML.
const kit::RecordRoles<PullRequestRow>& row_roles() {
    static const kit::RecordRoles<PullRequestRow> roles = {
        kit::role("row_id", &PullRequestRow::id),
        kit::role("element_id", &PullRequestRow::element_id),
        kit::role("heading", &PullRequestRow::heading),
        kit::role("state", &PullRequestRow::state),
        kit::role("icon", &PullRequestRow::icon),
        kit::role("state_label", &PullRequestRow::state_label),
        kit::role("title", &PullRequestRow::title),
        kit::role("title_muted", &PullRequestRow::title_muted),
        kit::role("label", &PullRequestRow::label),
        kit::role("has_description", &PullRequestRow::has_description),
        kit::role("description", &PullRequestRow::description),
        kit::role("has_repository", &PullRequestRow::has_repository),
        kit::role("repository", &PullRequestRow::repository),
        kit::role("has_branch", &PullRequestRow::has_branch),
        kit::role("branch", &PullRequestRow::branch),
        kit::role("age", &PullRequestRow::age),
        kit::role("has_status", &PullRequestRow::has_status),
        kit::role("additions", &PullRequestRow::additions),
        kit::role("deletions", &PullRequestRow::deletions),
        kit::role("blocker", &PullRequestRow::blocker),
        kit::role("blocker_danger", &PullRequestRow::blocker_danger),
        kit::role("merge_offered", &PullRequestRow::merge_offered),
        kit::role("merge_enabled", &PullRequestRow::merge_enabled),
        kit::role("mark_offered", &PullRequestRow::mark_offered),
        kit::role("state_menu", &PullRequestRow::state_menu),
    };
    return roles;
}

}  // namespace

void set_time_ago(TimeAgo time_ago) { time_ago_hook() = std::move(time_ago); }

std::string time_ago(const sdk::Instant& then) {
    if (const auto& hook = time_ago_hook()) return hook(then);
    // The calendar day is taken in the system's zone, not in UTC: 23:30 UTC on 1 March gives 02.03
    // where the clock is one hour ahead.
    const auto local = QDateTime::fromSecsSinceEpoch(then.unix_seconds(), QTimeZone::systemTimeZone());
    return local.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
}

std::string state_label(sdk::PullRequestState state) {
    if (state == sdk::PullRequestState::Merged) return i18n::translate("task.pull_requests.merged");
    if (state == sdk::PullRequestState::Closed) return i18n::translate("task.pull_requests.closed");
    return i18n::translate("task.pull_requests.open");
}

// Fills every field but heading, which depends on the neighbouring rows and is set by rows(). The
// status pointer is read only during the call and its values are copied out, so it may point into
// a map that changes later.
PullRequestRow row(const sdk::TaskPullRequest& pull_request, const sdk::TaskPullRequestsStatusResult* status,
                   bool may_edit) {
    const bool open = is_open(pull_request);
    PullRequestRow out;
    out.id = pull_request.id;
    out.element_id = "pull-request-" + q(pull_request.id);
    out.state = state_number(pull_request.state);
    out.icon = icon_of(pull_request.state);
    out.state_label = q(state_label(pull_request.state));
    // The label stands in only when the title is absent; a title that is present but empty stays
    // empty.
    out.title = q(pull_request.title.value_or(pull_request.label));
    out.title_muted = !open;
    out.label = q(pull_request.label);
    // Each optional becomes a flag and a text, because a role holds a plain value. The flag keeps
    // a missing description apart from one that is present but empty, as both give the same text.
    out.has_description = pull_request.description.has_value();
    out.description = q(pull_request.description.value_or(""));
    out.has_repository = pull_request.repository.has_value();
    out.repository = q(pull_request.repository.value_or(""));
    out.has_branch = pull_request.head_branch.has_value();
    out.branch = q(pull_request.head_branch.value_or(""));
    // The same timestamp serves the merged, closed and updated phrases. Without updated_at the age
    // is an empty string and the phrase is still translated with it.
    const auto age = pull_request.updated_at ? time_ago(*pull_request.updated_at) : std::string();
    const char* phrase = pull_request.state == sdk::PullRequestState::Merged   ? "task.pull_requests.merged_at"
                         : pull_request.state == sdk::PullRequestState::Closed ? "task.pull_requests.closed_at"
                                                                               : "task.pull_requests.updated";
    out.age = q(i18n::translate_with(phrase, {{"age", age}}));
    // Merging is for synced pull requests and marking for those kept by hand, so a row never
    // offers both. The state menu does not require an open one: for an editor, an unsynced merged
    // row has neither button but keeps the menu, through which it can be set back to open.
    out.merge_offered = may_edit && pull_request.is_synced && open;
    out.mark_offered = may_edit && !pull_request.is_synced && open;
    out.state_menu = may_edit && !pull_request.is_synced;
    std::string blocker_key;
    // Before an answer arrives status is null: has_status stays false and no blocker is known, so
    // an offered merge is enabled until an answer says otherwise.
    if (status) {
        out.has_status = true;
        out.additions = q("+" + std::to_string(status->additions));
        out.deletions = q("\u2212" + std::to_string(status->deletions));
        // Only these three values block merging. Any other leaves the key empty, so a value not
        // listed here counts as mergeable.
        if (status->mergeable_state == "blocked") blocker_key = "task.pull_requests.blocked_blocked";
        else if (status->mergeable_state == "dirty") blocker_key = "task.pull_requests.blocked_dirty";
        else if (status->mergeable_state == "draft") blocker_key = "task.pull_requests.blocked_draft";
    }
    out.merge_enabled = out.merge_offered && blocker_key.empty();
    // A blocker is shown only where a merge is offered. The key can be non-empty only when status
    // was set, which is what makes reading status below valid without another null test.
    if (out.merge_offered && !blocker_key.empty()) {
        out.blocker = q(i18n::translate(blocker_key));
        out.blocker_danger = status->mergeable_state == "dirty";
    }
    return out;
}

// Splits the list in one pass and joins the two groups again, keeping the given order inside each.
// Open A, merged B, open C come out as A, C, B, with the headings on A and B.
std::vector<PullRequestRow> rows(const std::vector<sdk::TaskPullRequest>& list,
                                 const std::map<std::string, sdk::TaskPullRequestsStatusResult>& statuses, bool may_edit) {
    std::vector<PullRequestRow> attention, finished;
    for (const auto& pull_request : list) {
        const auto found = statuses.find(pull_request.id);
        auto built = row(pull_request, found == statuses.end() ? nullptr : &found->second, may_edit);
        (is_open(pull_request) ? attention : finished).push_back(std::move(built));
    }
    // With a single group there is nothing to tell apart, so no heading is set. This has to come
    // before the join below, which moves the finished rows out of their vector.
    if (!attention.empty() && !finished.empty()) {
        attention.front().heading = q(i18n::translate("task.pull_requests.group_attention"));
        finished.front().heading = q(i18n::translate("task.pull_requests.group_finished"));
    }
    attention.insert(attention.end(), std::make_move_iterator(finished.begin()), std::make_move_iterator(finished.end()));
    return attention;
}

std::string summary(const std::vector<sdk::TaskPullRequest>& list) {
    std::int64_t open = 0, merged = 0, closed = 0;
    for (const auto& pull_request : list) {
        if (pull_request.state == sdk::PullRequestState::Open) ++open;
        else if (pull_request.state == sdk::PullRequestState::Merged) ++merged;
        else ++closed;
    }
    std::string out;
    // Skips zero counts and writes the separator only once something precedes it, so 2 open, 0
    // merged and 1 closed give two parts with one separator between them.
    auto add = [&](const char* key, std::int64_t n) {
        if (n <= 0) return;
        if (!out.empty()) out += " · ";
        out += i18n::translate_with(key, {{"n", std::to_string(n)}});
    };
    add("task.pull_requests.summary_open", open);
    add("task.pull_requests.summary_merged", merged);
    add("task.pull_requests.summary_closed", closed);
    return out;
}

void state_menu(kit::PopupMenu& menu, sdk::PullRequestState current, std::function<void(sdk::PullRequestState)> choose) {
    for (auto value : {sdk::PullRequestState::Open, sdk::PullRequestState::Merged, sdk::PullRequestState::Closed}) {
        const sdk::PullRequestState state(value);
        // Each action holds its own copy of the callback and the state, as it runs after this
        // function has returned. The checked entry can be chosen too; update_pull_request ignores
        // a state the pull request already has.
        menu.add_action({.label = q(state_label(state)),
                         .icon = icon_of(state),
                         .checked = current == state,
                         .on_activate = [choose, state] { choose(state); }});
    }
}

// The scheme is compared in lower case, so its spelling does not matter. An address without a
// scheme is refused.
bool openable(const std::string& url) {
    const QUrl parsed(q(url));
    const auto scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void row_menu(kit::PopupMenu& menu, const std::optional<std::string>& url, bool may_edit,
              std::function<void(const std::string&)> open_url, std::function<void(const std::string&)> copy,
              std::function<void()> unlink) {
    bool any = false;
    if (url) {
        // Only web addresses go to the desktop: the service could send any scheme.
        if (openable(*url)) {
            menu.add_action({.label = q(i18n::translate("task.pull_requests.open_site")),
                             .icon = "external-link",
                             .on_activate = [open_url, address = *url] { open_url(address); }});
        }
        // Copying is offered for any address, including one that openable refuses, because it only
        // handles the text.
        menu.add_action({.label = q(i18n::translate("task.pull_requests.copy_link")),
                         .icon = "link-2",
                         .on_activate = [copy, address = *url] { copy(address); }});
        any = true;
    }
    if (may_edit) {
        // Without an address unlink is the first entry and needs no separator. With neither an
        // address nor the right to edit, the menu stays empty.
        if (any) menu.add_separator();
        menu.add_action({.label = q(i18n::translate("task.pull_requests.unlink")),
                         .icon = "trash",
                         .danger = true,
                         .on_activate = std::move(unlink)});
    }
}

// ---------------------------------------------------------------------------------------------
// The section

PullRequestSection::PullRequestSection(task::TaskDetail* detail, QObject* parent)
    : QObject(parent),
      detail_(detail),
      open_url_([](const std::string& url) { QDesktopServices::openUrl(QUrl(q(url))); }),
      rows_(row_roles()) {
    // A pull request linked later gets its status asked for here. The rebuild shows it at once
    // without a status, and the answer triggers another through the connection below.
    connect(detail, &task::TaskDetail::record_changed, this, [this] {
        if (detail_) check_pull_request(*detail_, checks_);
        rebuild();
    });
    connect(&checks_, &PullRequestChecks::changed, this, &PullRequestSection::rebuild);
    // The record may be loaded already, in which case no signal would start the first check. The
    // connection to changed is made beforehand, so an answer cannot arrive unheard. Here detail
    // must not be null; only later uses allow for its being gone.
    check_pull_request(*detail, checks_);
    // The texts made here (summary, headings, rows, progress) follow the interface language.
    i18n::on_language_changed(this, [this] { rebuild(); });
    rebuild();
}

// Until this is called both flags are false and the rows offer no editing. The rebuild is needed
// because the rows carry may_edit in their flags, and its changed signal also announces both
// properties.
void PullRequestSection::set_context(bool may_edit, bool synced) {
    may_edit_ = may_edit;
    synced_ = synced;
    rebuild();
}

// A missing detail, task or list leaves the list empty, which clears the rows. The signal comes
// last because shown and summary are read again on it and must already see the new values.
void PullRequestSection::rebuild() {
    profile::ScopedSpan span("pull requests");
    std::vector<sdk::TaskPullRequest> list;
    if (detail_ && detail_->task() && detail_->task()->pull_requests) list = *detail_->task()->pull_requests;
    // The qualified name is needed: inside the class, plain rows means the member accessor.
    rows_.replace(pull_requests::rows(list, checks_.pull_request_statuses, may_edit_));
    summary_ = q(summary(list));
    Q_EMIT changed();
}

// The pointer leads into the task's own list and holds only until that list changes, so callers
// copy what their callbacks need later.
const sdk::TaskPullRequest* PullRequestSection::find(const std::string& id) const {
    if (!detail_ || !detail_->task() || !detail_->task()->pull_requests) return nullptr;
    const auto& list = *detail_->task()->pull_requests;
    auto found = std::find_if(list.begin(), list.end(), [&](const sdk::TaskPullRequest& entry) { return entry.id == id; });
    return found == list.end() ? nullptr : &*found;
}

void PullRequestSection::fill_state_menu(kit::PopupMenu* menu, const QString& id) {
    const auto* pull_request = find(id.toStdString());
    if (!menu || !pull_request) return;
    QPointer<PullRequestSection> self(this);
    // Captures the id and not the found entry, since the list may be replaced while the menu is
    // open.
    state_menu(*menu, pull_request->state, [self, id = pull_request->id](sdk::PullRequestState state) {
        if (!self || !self->detail_) return;
        update_pull_request(*self->detail_, self->checks_, id, state);
    });
}

void PullRequestSection::fill_row_menu(kit::PopupMenu* menu, const QString& id) {
    const auto* pull_request = find(id.toStdString());
    if (!menu || !pull_request) return;
    QPointer<PullRequestSection> self(this);
    // The opener and the edit right are taken as they are now, so a later set_opener or
    // set_context does not alter a menu already filled.
    row_menu(*menu, pull_request->url, may_edit_, open_url_, [](const std::string& url) { clipboard::copy_with_toast(url); },
             [self, id = pull_request->id] {
                 if (!self || !self->detail_) return;
                 unlink_pull_request(*self->detail_, self->checks_, id);
             });
}

// Needs no lookup first, as update_pull_request does nothing for an unknown id or one already
// merged.
void PullRequestSection::mark_merged(const QString& id) {
    if (!detail_) return;
    update_pull_request(*detail_, checks_, id.toStdString(), sdk::PullRequestState::Merged);
}

pull_request_dialogs::MergeForm* PullRequestSection::merge_form(const QString& id) {
    const auto* pull_request = find(id.toStdString());
    if (!pull_request) return nullptr;
    QPointer<PullRequestSection> self(this);
    // The form may stay open while the record changes, so it and its callback each work on a copy
    // made when it was opened.
    auto copy = *pull_request;
    // The section is made the parent because drop_form deletes only its own children; a form never
    // dropped goes with the section.
    return new pull_request_dialogs::MergeForm(copy, [self, copy](sdk::MergeMethod method, bool delete_branch) {
        if (!self || !self->detail_) return;
        merge_pull_request(*self->detail_, self->checks_, copy, method, delete_branch);
    }, this);
}

pull_request_dialogs::LinkForm* PullRequestSection::link_form() {
    if (!detail_) return nullptr;
    // Collects the numbers of the synced pull requests already linked. Like synced_, they are a
    // snapshot from when the form opens.
    std::vector<std::int64_t> numbers;
    if (detail_->task() && detail_->task()->pull_requests)
        for (const auto& pull_request : *detail_->task()->pull_requests)
            if (pull_request.is_synced) numbers.push_back(pull_request.number);
    QPointer<task::TaskDetail> detail(detail_);
    return new pull_request_dialogs::LinkForm(detail_->api(), detail_->project_slug(), detail_->task_id(), synced_,
                                              std::move(numbers), [detail](const sdk::TaskPullRequest& linked) {
                                                  if (detail) detail->add_pull_request(linked);
                                              },
                                              this);
}

}  // namespace pull_requests
