/*
 * Holds the state behind two dialogs, one confirming a merge and one linking pull requests to a
 * task, and turns the user's input into a callback or into network requests. MergeForm works
 * without the network: its setters record choices and confirm() passes them to the owner's
 * callback. LinkForm loads candidates when synced, and refilter() rebuilds the visible rows from
 * the candidates, the search text, the selection and the linked numbers. submit() turns the
 * selection or the pasted link into requests, which run() sends one at a time. Both coroutines
 * check that the form still exists after each wait before touching its members.
 */
#include "task/pull_request_dialogs.h"

#include <algorithm>
#include <array>

#include "board/card/card.h"
#include "bridge.h"
#include "i18n.h"
#include "rich_text/unicode.h"
#include "sdk/api/task_pull_requests.h"
#include "sdk/field_error.h"
#include "task/activity_block.h"
#include "task/pull_request_rows.h"
#include "view_failure.h"

namespace pull_request_dialogs {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The position in the table is the index that the method property and the option functions use, so
// reordering the rows changes what a stored index means. Labels and hints are kept as keys and
// translated on each read.
struct MethodOption {
    const char* label_key;
    const char* hint_key;
    sdk::MergeMethod::Value value;
};
// Squash first: it is the one chosen until the user picks another.
constexpr std::array<MethodOption, 3> method_options{{
    {"task.pull_requests.method_squash", "task.pull_requests.method_squash_hint", sdk::MergeMethod::Squash},
    {"task.pull_requests.method_merge", "task.pull_requests.method_merge_hint", sdk::MergeMethod::Merge},
    {"task.pull_requests.method_rebase", "task.pull_requests.method_rebase_hint", sdk::MergeMethod::Rebase},
}};

// Maps a chip's index to its state and back: index 1 is Merged, and state_index() finds 1 again
// from Merged.
constexpr std::array<sdk::PullRequestState::Value, 3> chip_states{
    sdk::PullRequestState::Open, sdk::PullRequestState::Merged, sdk::PullRequestState::Closed};

std::string lower(std::string_view text) { return rich_text::unicode::to_lower(text); }

}  // namespace

// Inner white space stays: "  a b " gives "a b", while "   " gives nullopt, so an optional request
// field left blank is unset rather than sent as an empty string.
std::optional<std::string> input_text(const QString& text) {
    const auto utf8 = text.toStdString();
    const auto trimmed = rich_text::unicode::trim(utf8);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// ---------------------------------------------------------------------------------------------
// Merge

MergeForm::MergeForm(const sdk::TaskPullRequest& pull_request, Confirm on_confirm, QObject* parent)
    : QObject(parent),
      label_(pull_request.label),
      head_branch_(pull_request.head_branch),
      on_confirm_(std::move(on_confirm)),
      delete_branch_(pull_request.head_branch.has_value()),
      title_(q(i18n::translate_with("task.pull_requests.merge_title",
                                    {{"number", pull_request.label}, {"base", pull_request.base_branch.value_or("")}}))),
      confirm_label_(q(i18n::translate_with("task.pull_requests.merge_number", {{"number", pull_request.label}}))) {}

QString MergeForm::delete_branch_label() const {
    return q(i18n::translate_with("task.pull_requests.delete_branch", {{"branch", head_branch_.value_or("")}}));
}

// Accepts true even when the pull request has no head branch; confirm() combines the flag with the
// branch's presence, so the callback still receives false.
void MergeForm::set_delete_branch(bool on) {
    if (delete_branch_ == on) return;
    delete_branch_ = on;
    Q_EMIT changed();
}

// An index outside the table is ignored, which keeps method_index_ valid for method(), where it is
// used without a check.
void MergeForm::set_method_index(int index) {
    if (index < 0 || index >= int(method_options.size()) || index == method_index_) return;
    method_index_ = index;
    Q_EMIT changed();
}

sdk::MergeMethod MergeForm::method() const { return method_options[std::size_t(method_index_)].value; }

QString MergeForm::option_id(int index) const { return "merge-method-" + option_label(index); }

QString MergeForm::option_label(int index) const {
    if (index < 0 || index >= int(method_options.size())) return {};
    return q(i18n::translate(method_options[std::size_t(index)].label_key));
}

QString MergeForm::option_hint(int index) const {
    if (index < 0 || index >= int(method_options.size())) return {};
    return q(i18n::translate(method_options[std::size_t(index)].hint_key));
}

void MergeForm::confirm() {
    if (done_) return;
    // Set before the callback runs, so a confirm() made from inside it returns at once.
    done_ = true;
    // Only a branch the dialog offered can be deleted.
    if (on_confirm_) on_confirm_(method(), head_branch_.has_value() && delete_branch_);
    Q_EMIT close_requested();
}

// ---------------------------------------------------------------------------------------------
// Link

LinkForm::LinkForm(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id, bool synced,
                   std::vector<std::int64_t> linked_numbers, Linked on_linked, QObject* parent)
    : QObject(parent),
      api_(std::move(api)),
      project_(std::move(project)),
      task_id_(std::move(task_id)),
      linked_numbers_(std::move(linked_numbers)),
      on_linked_(std::move(on_linked)),
      synced_(synced),
      pick_mode_(synced),
      candidate_rows_({
          kit::role("pick_id", &list_rows::CandidateRow::pick_id),
          kit::role<list_rows::CandidateRow>("candidate",
                                             [](const list_rows::CandidateRow& row) { return QVariant::fromValue(row); }),
      }) {
    if (synced_) {
        // The loading state is in place before the request starts, so the first read of the form
        // already shows it.
        load_ = kit::LoadState::started();
        load_candidates();
    }
}

QCoro::Task<> LinkForm::load_candidates() {
    QPointer<LinkForm> self(this);
    auto pending = bridge::spawn_network(&sdk::project_pull_requests::list, api_, project_);
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    if (result) {
        candidates_ = std::move(*result);
        load_ = kit::LoadState::done();
    } else {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("list the repository's pull requests")});
        candidates_.clear();
        load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
    }
    // Rows are rebuilt before changed() goes out, so a listener sees the new load state together
    // with its rows. After a failure the candidates are empty, and so is the list.
    refilter();
    Q_EMIT changed();
}

// Each row carries its checked state from selected_, so the rows must be rebuilt after a selection
// change as well as after a new search. Filtering leaves selected_ alone: a checked candidate
// hidden by the search stays selected, is counted in the button's label and is sent.
void LinkForm::refilter() {
    std::vector<list_rows::CandidateRow> shown;
    // The form trims and lower-cases what was typed; the match takes that query as it is.
    const auto query = lower(rich_text::unicode::trim(search_.toStdString()));
    for (const auto& candidate : candidates_) {
        if (!pull_request_candidates::matches(linked_numbers_, query, candidate)) continue;
        shown.push_back(list_rows::candidate_row(candidate.title, candidate.head_branch, candidate.number, selected_));
    }
    candidate_rows_.replace(std::move(shown));
}

int LinkForm::state_index() const {
    for (std::size_t i = 0; i < chip_states.size(); ++i)
        if (state_ == chip_states[i]) return int(i);
    return 0;
}

void LinkForm::set_state_index(int index) {
    if (index < 0 || index >= int(chip_states.size()) || index == state_index()) return;
    state_ = chip_states[std::size_t(index)];
    Q_EMIT changed();
}

QString LinkForm::chip_label(int index) const {
    if (index < 0 || index >= int(chip_states.size())) return {};
    return q(pull_requests::state_label(chip_states[std::size_t(index)]));
}

QString LinkForm::chip_icon(int index) const {
    if (index < 0 || index >= int(chip_states.size())) return {};
    return board::pull_request_icon(chip_states[std::size_t(index)]);
}

// In link mode only the link is required; title and description may stay blank.
bool LinkForm::can_submit() const {
    if (busy_ || closed_) return false;
    if (pick_mode_) return !selected_.empty();
    return input_text(url_).has_value();
}

// With 0 or 1 selected the plain label is used; with 2 the counted one, with n = 2.
QString LinkForm::submit_label() const {
    if (pick_mode_ && selected_.size() >= 2)
        return q(i18n::translate_with("task.pull_requests.link_many", {{"n", std::to_string(selected_.size())}}));
    return q(i18n::translate("task.pull_requests.link"));
}

QString LinkForm::mode_label() const {
    return q(i18n::translate(pick_mode_ ? "task.pull_requests.paste_link" : "task.pull_requests.pick_from_list"));
}

void LinkForm::set_search(const QString& text) {
    search_ = text;
    refilter();
    Q_EMIT changed();
}

void LinkForm::set_url(const QString& text) {
    url_ = text;
    Q_EMIT changed();
}

void LinkForm::toggle(double number) {
    // Clicks work while a run sends: the run sends the list it was started with, and a number
    // leaves the selection as its link succeeds, so one on its way may be unchecked or checked
    // again meanwhile. A number already linked is never selected again.
    const auto value = static_cast<std::int64_t>(number);
    if (std::find(linked_numbers_.begin(), linked_numbers_.end(), value) != linked_numbers_.end()) return;
    const auto found = std::find(selected_.begin(), selected_.end(), value);
    // New numbers go to the end, so requests are sent in the order the boxes were checked.
    if (found != selected_.end()) selected_.erase(found);
    else selected_.push_back(value);
    refilter();
    Q_EMIT changed();
}

// Without a synced repository there is no list to pick from, so link mode stays. Switching keeps
// both the selection and the typed texts, and submit() uses only those of the current mode.
void LinkForm::switch_mode() {
    if (!synced_) return;
    pick_mode_ = !pick_mode_;
    Q_EMIT changed();
}

void LinkForm::dismiss() {
    if (closed_) return;
    closed_ = true;
    Q_EMIT changed();
}

void LinkForm::submit() {
    // Nothing linked already is sent again (the service would refuse it, and every run after).
    std::erase_if(selected_, [this](std::int64_t number) {
        return std::find(linked_numbers_.begin(), linked_numbers_.end(), number) != linked_numbers_.end();
    });
    if (!can_submit()) {
        // Emitted although nothing is sent, because the pruning above may have emptied the
        // selection and so changed the button.
        Q_EMIT changed();
        return;
    }
    // Set before run() starts, since can_submit() refuses while it is true; this keeps two runs
    // from overlapping.
    busy_ = true;
    error_.reset();
    Q_EMIT changed();
    std::vector<sdk::LinkPullRequestRequest> requests;
    if (pick_mode_) {
        for (auto number : selected_) requests.push_back({.number = number});
    } else {
        requests.push_back({.url = input_text(url_),
                            .title = input_text(title_),
                            .description = input_text(description_),
                            .state = state_});
    }
    run(std::move(requests));
}

// Takes the requests by value and copies the client, ids and callback, so successful sends
// continue to the next request even after the form is destroyed. The first failure ends the run:
// with 4, 7 and 9 selected and 7 refused, 4 is linked, 9 is not sent, and 7 and 9 stay selected.
QCoro::Task<> LinkForm::run(std::vector<sdk::LinkPullRequestRequest> requests) {
    QPointer<LinkForm> self(this);
    auto api = api_;
    auto project = project_;
    auto task_id = task_id_;
    auto on_linked = on_linked_;
    for (auto& request : requests) {
        auto pending = bridge::spawn_network(&sdk::task_pull_requests::link, api, project, task_id, request);
        auto result = co_await std::move(pending);
        if (!result) {
            // Reported before the check for the form, so a failure is handled even when the dialog
            // has gone.
            view_failure::handle(result.error(), {.report = view_failure::Report::api("link a pull request")});
            if (!bridge::alive(self)) co_return;
            self->error_ = sdk::first_field_error(result.error())
                               .value_or(i18n::translate("task.pull_requests.failed"));
            self->busy_ = false;
            self->refilter();
            Q_EMIT self->changed();
            co_return;
        }
        // Called for each success, not once at the end, so links made before a later failure still
        // reach the owner.
        if (on_linked) on_linked(*result);
        // A linked number leaves the selection at once: submitting again after a later failure
        // sends only what is still unlinked.
        if (request.number && bridge::alive(self)) {
            std::erase(self->selected_, *request.number);
            // Recorded as linked so that toggle() and submit() both reject the number from now on,
            // even if the user checked it again during the send.
            self->linked_numbers_.push_back(*request.number);
            self->refilter();
            Q_EMIT self->changed();
        }
    }
    if (!bridge::alive(self)) co_return;
    // Closed by its success: the link text is still there, but it has been sent.
    self->busy_ = false;
    self->closed_ = true;
    self->refilter();
    Q_EMIT self->changed();
    Q_EMIT self->close_requested();
}

}  // namespace pull_request_dialogs
