#pragma once

// The two dialogs of the pull requests section: the merge confirmation (MergeForm: the method
// and whether to delete the head branch) and the link dialog (LinkForm: open pull requests of
// the repository picked from a list, or a pasted link with a title, a description and a state).
// Each form is the view-model of its dialog (MergeDialog.qml, LinkPullRequestDialog.qml).
//
//   auto* form = new MergeForm(pull_request, [](sdk::MergeMethod method, bool delete_branch) { … });
//   auto* form = new LinkForm(api, "acme", task_id, synced, linked_numbers, on_linked);

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "task/list_rows.h"

namespace pull_request_dialogs {

// The text of an input without white space at either end; nothing when nothing is left.
std::optional<std::string> input_text(const QString& text);

class MergeForm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pull requests section")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString confirm_label READ confirm_label CONSTANT)
    Q_PROPERTY(bool has_head_branch READ has_head_branch CONSTANT)
    Q_PROPERTY(QString delete_branch_label READ delete_branch_label CONSTANT)
    Q_PROPERTY(bool delete_branch READ delete_branch WRITE set_delete_branch NOTIFY changed)
    // 0 squash, 1 merge commit, 2 rebase: the options in the order they are listed.
    Q_PROPERTY(int method READ method_index WRITE set_method_index NOTIFY changed)

public:
    using Confirm = std::function<void(sdk::MergeMethod method, bool delete_branch)>;
    MergeForm(const sdk::TaskPullRequest& pull_request, Confirm on_confirm, QObject* parent = nullptr);

    QString title() const { return title_; }
    QString confirm_label() const { return confirm_label_; }
    bool has_head_branch() const { return head_branch_.has_value(); }
    QString delete_branch_label() const;
    bool delete_branch() const { return delete_branch_; }
    void set_delete_branch(bool on);
    int method_index() const { return method_index_; }
    void set_method_index(int index);
    sdk::MergeMethod method() const;

    // The option table: its element id, label and hint by index.
    Q_INVOKABLE QString option_id(int index) const;
    Q_INVOKABLE QString option_label(int index) const;
    Q_INVOKABLE QString option_hint(int index) const;
    // "merge-confirm": hands the choice over once; the dialog closes. A form confirmed or
    // dismissed hands nothing over again (the button still answers while the dialog fades).
    Q_INVOKABLE void confirm();
    // The dialog is closing, however it was closed: nothing is confirmed from now on.
    Q_INVOKABLE void dismiss() { done_ = true; }
    bool done() const { return done_; }

Q_SIGNALS:
    void changed();
    void close_requested();

private:
    std::string label_;
    std::optional<std::string> head_branch_;
    Confirm on_confirm_;
    bool delete_branch_ = false;
    bool done_ = false;
    int method_index_ = 0;
    QString title_;
    QString confirm_label_;
};

class LinkForm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pull requests section")
    Q_PROPERTY(bool synced READ synced CONSTANT)
    Q_PROPERTY(bool pick_mode READ pick_mode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // The repository's open pull requests: Idle in a project without a repository, else Loading
    // until their answer (a failed list shows as none).
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(kit::RecordListModelBase* candidates READ candidate_model CONSTANT)
    Q_PROPERTY(int state READ state_index WRITE set_state_index NOTIFY changed)
    Q_PROPERTY(bool can_submit READ can_submit NOTIFY changed)
    Q_PROPERTY(QString submit_label READ submit_label NOTIFY changed)
    Q_PROPERTY(QString mode_label READ mode_label NOTIFY changed)

public:
    using Linked = std::function<void(const sdk::TaskPullRequest&)>;
    // Starts loading the repository's open pull requests when `synced`.
    LinkForm(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task_id, bool synced,
             std::vector<std::int64_t> linked_numbers, Linked on_linked, QObject* parent = nullptr);

    bool synced() const { return synced_; }
    bool pick_mode() const { return pick_mode_; }
    bool busy() const { return busy_; }
    QString error() const { return QString::fromStdString(error_.value_or("")); }
    kit::LoadState load_state() const { return load_; }
    kit::RecordListModelBase* candidate_model() { return &candidate_rows_; }
    const std::vector<list_rows::CandidateRow>& candidate_rows() const { return candidate_rows_.records(); }
    int state_index() const;
    void set_state_index(int index);
    bool can_submit() const;
    QString submit_label() const;
    QString mode_label() const;
    const std::vector<std::int64_t>& selected() const { return selected_; }
    const std::vector<std::int64_t>& linked_numbers() const { return linked_numbers_; }

    // The state chips of link mode (open, merged, closed): their labels and icons by index.
    Q_INVOKABLE QString chip_label(int index) const;
    Q_INVOKABLE QString chip_icon(int index) const;

    // The inputs' texts, handed over as they change.
    Q_INVOKABLE void set_search(const QString& text);
    Q_INVOKABLE void set_url(const QString& text);
    Q_INVOKABLE void set_title(const QString& text) { title_ = text; }
    Q_INVOKABLE void set_description(const QString& text) { description_ = text; }
    // A candidate's check box was clicked.
    Q_INVOKABLE void toggle(double number);
    Q_INVOKABLE void switch_mode();
    // Sends one link request after another; the dialog closes when every one succeeded, and the
    // form then takes no further submit.
    Q_INVOKABLE void submit();
    // The dialog is closing, however it was closed: nothing more is submitted (a run under way
    // goes on).
    Q_INVOKABLE void dismiss();
    bool closed() const { return closed_; }

Q_SIGNALS:
    void changed();
    void close_requested();

private:
    QCoro::Task<> load_candidates();
    QCoro::Task<> run(std::vector<sdk::LinkPullRequestRequest> requests);
    void refilter();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::string task_id_;
    std::vector<std::int64_t> linked_numbers_;
    std::vector<std::int64_t> selected_;
    std::vector<sdk::ProjectPullRequestsListResult> candidates_;
    kit::LoadState load_;
    std::optional<std::string> error_;
    Linked on_linked_;
    bool synced_ = false;
    bool pick_mode_ = false;
    bool busy_ = false;
    bool closed_ = false;
    sdk::PullRequestState state_{sdk::PullRequestState::Open};
    QString search_, url_, title_, description_;
    kit::RecordListModel<list_rows::CandidateRow, &list_rows::CandidateRow::pick_id> candidate_rows_;
};

}  // namespace pull_request_dialogs
