#pragma once

// The task panel: the view-model of one open task as the board's overlay shows it. It owns the
// task's TaskDetail, the schedule field and the priority dial's state, works out what the header
// and the properties show, and hands every change to the TaskDetail; it sends nothing itself.
//
//   auto* panel = new task_panel::TaskPanel(session->api(), project, columns, task_id, board_copy);
//   connect(panel, &TaskPanel::close_requested, host, &Host::close_panel);
//   TaskPanelView.qml { panel: panel }
//
// Parts notify on their own signals (record, dial, layout, abilities) so that an edit of the
// priority redraws the chip and not the activity.

#include <cstdint>

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "avatar.h"
#include "board/card/card.h"
#include "board/card/priority_dial.h"
#include "kit/keymap.h"
#include "kit/popup_menu.h"
#include "kit/record_list_model.h"
#include "rich_text/editor_view.h"
#include "rich_text/link_dialog.h"
#include "rich_text/toolbar.h"
#include "sdk/models/columns.h"
#include "sdk/models/project.h"
#include "sdk/models/tasks.h"
#include "task/activity_view.h"
#include "task/assignees.h"
#include "task/attachment_tiles.h"
#include "task/attachments.h"
#include "task/model.h"
#include "task/pull_request_rows.h"
#include "task/relations_view.h"
#include "task/attribute_dialog.h"
#include "task/description.h"
#include "task/panel_layout.h"
#include "task/shared_description.h"
#include "task/schedule_field.h"
#include "task/zen.h"
#include "uploads.h"

class QQuickItem;
Q_MOC_INCLUDE(<QQuickItem>)

namespace task_panel {

// One attribute chip of the panel, keyed by the attribute's id.
struct AttributeRow {
    std::string id;
    board::AttributeChip attribute;
    bool operator==(const AttributeRow&) const = default;
};

// One column of the panel's project, as the status chip and picker show it.
struct ColumnRow {
    std::string id;
    std::string name;
    std::string color;
    bool is_done = false;
    bool operator==(const ColumnRow&) const = default;
};

// One person or agent of the panel's lists (assignees, the folded ones, the add menu, the
// header's agents strip), keyed by the user's id. `status` is empty for people; `stack_avatar`
// is set for the folded assignees that stand in the stack; `active` is the strip's; `run_id` is
// the run a row's log opens (the strip's latest run, an assignee's active one).
struct PersonRow {
    std::string id;
    QString name;
    bool is_agent = false;
    bool working = false;
    avatar::PersonAvatar avatar;
    QString status;
    assignees::StatusTone tone = assignees::StatusTone::Muted;
    std::optional<avatar::PersonAvatar> stack_avatar;
    bool active = false;
    QString run_id;
    bool operator==(const PersonRow&) const = default;
};

class TaskPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task overlay")
    Q_PROPERTY(task::TaskDetail* detail READ detail CONSTANT)
    Q_PROPERTY(schedule::ScheduleField* schedule READ schedule CONSTANT)
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY load_state_changed)
    Q_PROPERTY(bool description_loaded READ description_loaded NOTIFY load_state_changed)
    Q_PROPERTY(double measured_width READ measured_width WRITE set_measured_width NOTIFY layout_changed)
    Q_PROPERTY(int layout READ layout_number NOTIFY layout_changed)
    Q_PROPERTY(bool full_width READ full_width WRITE set_full_width NOTIFY full_width_changed)
    // The task's own files (absent until the first load) and the Files section made of them.
    Q_PROPERTY(task::AttachmentList* files READ files CONSTANT)
    Q_PROPERTY(attachment_tiles::FilesSection* files_section READ files_section CONSTANT)
    // The task.
    Q_PROPERTY(bool has_task READ has_task NOTIFY record_changed)
    Q_PROPERTY(QString title READ title NOTIFY title_changed)
    Q_PROPERTY(QString task_id READ task_id CONSTANT)
    Q_PROPERTY(QString short_id READ short_id CONSTANT)
    Q_PROPERTY(QString link READ link CONSTANT)
    Q_PROPERTY(QString description_text READ description_text NOTIFY description_changed)
    // Only blank paragraphs, outside lists and quotes (or no text at all).
    Q_PROPERTY(bool description_empty READ description_empty NOTIFY description_changed)
    Q_PROPERTY(int priority READ priority NOTIFY priority_changed)
    // The task's column (empty id: none among the panel's columns), as the status chip shows it.
    Q_PROPERTY(QString status_name READ status_name NOTIFY status_changed)
    Q_PROPERTY(QString status_id READ status_id NOTIFY status_changed)
    Q_PROPERTY(QString status_color READ status_color NOTIFY status_changed)
    Q_PROPERTY(bool status_done READ status_done NOTIFY status_changed)
    // The pull-request summary (the zen properties show it): {icon, state, label, others};
    // empty without pull requests.
    Q_PROPERTY(QVariantMap pull_request_summary READ pull_request_summary NOTIFY record_changed)
    // The author line: the creator (empty name: none), when, and the parent task's title.
    Q_PROPERTY(QString author_name READ author_name NOTIFY author_changed)
    Q_PROPERTY(QVariant author_avatar READ author_avatar NOTIFY author_changed)
    Q_PROPERTY(QString created_text READ created_text NOTIFY author_changed)
    Q_PROPERTY(bool has_parent READ has_parent NOTIFY author_changed)
    Q_PROPERTY(QString parent_title READ parent_title NOTIFY author_changed)
    // The project's columns in order (roles: column_id, name, color, is_done).
    Q_PROPERTY(kit::RecordListModelBase* columns READ column_model CONSTANT)
    // The task's attributes and the project's others, one row each (role "attribute", an
    // attribute_chip): an edit inserts or removes the one row, the other chips stay.
    Q_PROPERTY(kit::RecordListModelBase* attributes READ attribute_rows CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* attribute_candidates READ candidate_rows CONSTANT)
    Q_PROPERTY(QString dates_text READ dates_text NOTIFY dates_changed)
    Q_PROPERTY(bool has_dates READ has_dates NOTIFY dates_changed)
    Q_PROPERTY(bool overdue READ overdue NOTIFY dates_changed)
    // The person lists, one row per user (roles: person_id, name, is_agent, working, avatar,
    // status, tone, stack_avatar, active, run_id); a change of one person updates that row.
    Q_PROPERTY(kit::RecordListModelBase* assignees READ assignee_model CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* folded_assignees READ folded_model CONSTANT)
    // The first three folded assignees as stack items, for the folded group's stack (roles:
    // person_id, avatar); a change of one of them updates that row.
    Q_PROPERTY(kit::RecordListModelBase* folded_stack READ folded_stack_model CONSTANT)
    Q_PROPERTY(int working_count READ working_count NOTIFY assignees_changed)
    Q_PROPERTY(kit::RecordListModelBase* agent_candidates READ agent_candidate_model CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* people_candidates READ people_candidate_model CONSTANT)
    // The header's agents strip: the first four agents, and how many more there are.
    Q_PROPERTY(kit::RecordListModelBase* header_agents READ header_agent_model CONSTANT)
    Q_PROPERTY(int agents_overflow READ agents_overflow NOTIFY assignees_changed)
    // The composer: 0 a new comment, 1 a reply, 2 an edit; the answered comment's author and text.
    Q_PROPERTY(int composer_mode READ composer_mode NOTIFY composer_changed)
    Q_PROPERTY(QString reply_name READ reply_name NOTIFY composer_changed)
    Q_PROPERTY(QString reply_text READ reply_text NOTIFY composer_changed)
    Q_PROPERTY(bool reply_has_author READ reply_has_author NOTIFY composer_changed)
    Q_PROPERTY(QVariant reply_avatar READ reply_avatar NOTIFY composer_changed)
    // A send or an edit of the composer's text waits for its answer (the composer is read-only).
    Q_PROPERTY(bool comment_sending READ comment_sending NOTIFY composer_changed)
    // What the user may do.
    Q_PROPERTY(bool can_edit_title READ can_edit_title NOTIFY project_changed)
    Q_PROPERTY(activity::ActivityView* activity READ activity CONSTANT)
    // The right to edit the description: the description block with its edit and zen buttons
    // shows by it, even while the shared document loads.
    Q_PROPERTY(bool may_edit_description READ may_edit_description NOTIFY project_changed)
    // The editors' own: the description also waits for its shared document to load (its text
    // would be replaced by the document's), so the buttons stay disabled until then.
    Q_PROPERTY(bool can_edit_description READ can_edit_description NOTIFY text_editing_changed)
    Q_PROPERTY(bool can_comment READ can_comment NOTIFY text_editing_changed)
    // Attaching files to the task (the Attach button, and with it the empty Files section): the
    // right to edit the description, whatever its editor is doing.
    Q_PROPERTY(bool can_attach READ can_attach NOTIFY project_changed)
    Q_PROPERTY(bool can_delete READ can_delete NOTIFY project_changed)
    Q_PROPERTY(bool can_priority READ can_priority NOTIFY project_changed)
    Q_PROPERTY(bool can_dates READ can_dates NOTIFY project_changed)
    Q_PROPERTY(bool can_attributes READ can_attributes NOTIFY project_changed)
    Q_PROPERTY(bool can_manage_attributes READ can_manage_attributes NOTIFY project_changed)
    Q_PROPERTY(bool can_assign READ can_assign NOTIFY project_changed)
    Q_PROPERTY(bool can_move READ can_move NOTIFY project_changed)
    // The priority dial.
    Q_PROPERTY(bool dial_open READ dial_open NOTIFY dial_changed)
    Q_PROPERTY(bool dial_dragging READ dial_dragging NOTIFY dial_changed)
    Q_PROPERTY(int dial_value READ dial_value NOTIFY dial_changed)
    Q_PROPERTY(QPointF dial_center READ dial_center NOTIFY dial_changed)
    // The distraction-free view while it is open.
    Q_PROPERTY(task_zen::TaskZen* zen READ zen NOTIFY zen_changed)
    // The description and the comment composer, each with its formatting toolbar (the
    // description's with the history buttons).
    Q_PROPERTY(rich_text::RichEditor* description_editor READ description_editor CONSTANT)
    Q_PROPERTY(rich_text::RichEditor* comment_editor READ comment_editor CONSTANT)
    Q_PROPERTY(rich_text::ToolbarState* description_tools READ description_tools CONSTANT)
    Q_PROPERTY(rich_text::ToolbarState* comment_tools READ comment_tools CONSTANT)
    // The relations blocks (children, order of work), made when first asked for.
    Q_PROPERTY(relations_view::RelationsSection* relations READ relations CONSTANT)
    // The pull requests section, made when first asked for.
    Q_PROPERTY(pull_requests::PullRequestSection* pull_requests READ pull_requests CONSTANT)

public:
    // The colour of an assignee's status line (role "tone" of the person lists).
    enum class Tone : std::int32_t {
        Green = int(assignees::StatusTone::Green),
        Muted = int(assignees::StatusTone::Muted),
        Danger = int(assignees::StatusTone::Danger),
    };
    Q_ENUM(Tone)

    TaskPanel(std::shared_ptr<sdk::ApiClient> api, sdk::Project project, std::vector<sdk::Column> columns,
              std::string task_id, std::optional<sdk::Task> initial, task::TaskDetailOptions options = {},
              QObject* parent = nullptr);
    ~TaskPanel() override;

    task::TaskDetail* detail() const { return detail_; }
    schedule::ScheduleField* schedule() { return &schedule_; }
    kit::LoadState load_state() const { return detail_->load_state(); }
    bool description_loaded() const { return detail_->is_loaded(); }
    double measured_width() const { return measured_width_; }
    void set_measured_width(double width);
    PanelLayout layout() const;
    int layout_number() const { return int(layout()); }
    bool full_width() const { return full_width_; }
    void set_full_width(bool on);

    bool has_task() const { return detail_->has_task(); }
    QString title() const { return parts_.title; }
    QString task_id() const { return QString::fromStdString(task_id_); }
    const std::shared_ptr<sdk::ApiClient>& api_client() const { return api_; }
    QString short_id() const;
    QString link() const;
    QString description_text() const { return parts_.description; }
    bool description_empty() const { return parts_.description_empty; }
    int priority() const { return parts_.priority; }
    QString status_name() const { return parts_.status; }
    QString status_id() const { return parts_.status_id; }
    QString status_color() const { return parts_.status_color; }
    bool status_done() const { return parts_.status_done; }
    QVariantMap pull_request_summary() const { return parts_.pull_request_summary; }
    QString author_name() const { return parts_.author_name; }
    QVariant author_avatar() const { return QVariant::fromValue(parts_.author_avatar); }
    QString created_text() const { return parts_.created_text; }
    bool has_parent() const { return parts_.has_parent; }
    QString parent_title() const { return parts_.parent_title; }
    kit::RecordListModelBase* column_model() { return &columns_; }
    const std::vector<ColumnRow>& columns() const { return columns_.records(); }
    kit::RecordListModelBase* attribute_rows() { return &attribute_rows_; }
    kit::RecordListModelBase* candidate_rows() { return &candidate_rows_; }
    const std::vector<AttributeRow>& attributes() const { return attribute_rows_.records(); }
    const std::vector<AttributeRow>& attribute_candidates() const { return candidate_rows_.records(); }
    QString dates_text() const { return parts_.dates_text; }
    bool has_dates() const { return parts_.has_dates; }
    bool overdue() const { return parts_.overdue; }
    kit::RecordListModelBase* assignee_model() { return &assignees_; }
    kit::RecordListModelBase* folded_model() { return &folded_; }
    kit::RecordListModelBase* folded_stack_model() { return &folded_stack_; }
    kit::RecordListModelBase* agent_candidate_model() { return &agent_candidates_; }
    kit::RecordListModelBase* people_candidate_model() { return &people_candidates_; }
    kit::RecordListModelBase* header_agent_model() { return &header_agents_; }
    const std::vector<PersonRow>& assignees() const { return assignees_.records(); }
    const std::vector<PersonRow>& folded_assignees() const { return folded_.records(); }
    const std::vector<PersonRow>& agent_candidates() const { return agent_candidates_.records(); }
    const std::vector<PersonRow>& people_candidates() const { return people_candidates_.records(); }
    const std::vector<PersonRow>& header_agents() const { return header_agents_.records(); }
    const std::vector<PersonRow>& folded_stack() const { return folded_stack_.records(); }
    int working_count() const { return working_; }
    int agents_overflow() const { return agents_overflow_; }

    // The composer's state: the comment views set it (reply, edit), the composer's submit takes
    // it (`task::submit_comment`); whoever changes it calls composer_updated().
    task::ComposerState& composer() { return composer_; }
    void composer_updated() { Q_EMIT composer_changed(); }
    int composer_mode() const;
    QString reply_name() const;
    QString reply_text() const;
    bool reply_has_author() const;
    QVariant reply_avatar() const;
    bool comment_sending() const { return composer_.sending; }
    // Answer or edit one of the task's comments (nothing for an id the task does not hold, or
    // while the composer's text is being sent). A reply drops an edit and empties the composer;
    // an edit drops a reply and fills the composer with the comment. Both focus the composer.
    Q_INVOKABLE void reply_to(const QString& comment_id);
    Q_INVOKABLE void edit_comment(const QString& comment_id);
    // The comment delete dialog over the panel's window; the comment goes only once confirmed.
    Q_INVOKABLE void confirm_delete_comment(const QString& comment_id);
    // The log of an agent run in a dialog over the panel's window, loaded at each opening.
    // The undo confirmation of a recorded change, over the panel.
    Q_INVOKABLE void confirm_revert(const QString& event_id);
    Q_INVOKABLE void open_run_log(const QString& run_id);
    // Stop (stop set) or run again one of the task's agent runs.
    Q_INVOKABLE void on_run_control(const QString& run_id, bool stop) { detail_->stop_or_restart_run(run_id, stop); }
    Q_INVOKABLE void wake_agent(const QString& agent_id) { detail_->wake_agent(agent_id); }
    // "cancel-reply": back to a new comment; the editor is emptied when it was an edit.
    Q_INVOKABLE void cancel_reply();

    // The zen header's save state and peers come from here; the description's owners set them
    // and call description_status_updated() when they change.
    void set_description_status(task_zen::DescriptionStatus status);
    const task_zen::DescriptionStatus& description_status() const { return description_status_; }
    void description_status_updated() { Q_EMIT description_status_changed(); }

    bool can(std::string_view ability) const;
    bool can_edit_title() const { return can("tasks_title"); }
    bool may_edit_description() const { return can("tasks_description"); }
    bool can_edit_description() const;
    bool can_comment() const;
    bool can_attach() const { return can("tasks_description"); }
    bool can_delete() const { return can("tasks_delete"); }
    bool can_priority() const { return can("tasks_priority"); }
    bool can_dates() const { return can("tasks_dates"); }
    bool can_attributes() const { return can("tasks_attributes"); }
    bool can_manage_attributes() const { return can("attributes_manage"); }
    bool can_assign() const { return can("tasks_assign"); }
    bool can_move() const { return can("tasks_move"); }

    const std::optional<priority_dial::DialState>& dial() const { return dial_; }
    bool dial_open() const { return dial_.has_value(); }
    bool dial_dragging() const { return dial_ && dial_->dragging; }
    int dial_value() const { return dial_ ? int(dial_->value) : 0; }
    QPointF dial_center() const { return dial_ ? dial_->center : QPointF(); }

    // The board refreshes the panel's copy of the project and its columns.
    void set_project(sdk::Project project, std::vector<sdk::Column> columns);
    // The board's state on every change of the board: its project, columns and member users
    // (the TaskDetail's observers hear nothing of the users; the panel redraws).
    void take_board_state(sdk::Project project, std::vector<sdk::Column> columns,
                          std::vector<sdk::UserBrief> member_users);
    const sdk::Project& project() const { return project_; }

    // The priority dial: opened at a click (clamped into the window), driven by the pointer,
    // committed on release.
    Q_INVOKABLE void open_dial(QPointF click, QSizeF window);
    Q_INVOKABLE void press_dial(QPointF pointer);
    Q_INVOKABLE void move_dial(QPointF pointer);
    Q_INVOKABLE void release_dial();
    Q_INVOKABLE void close_dial();
    // Sets the priority when the user may (nothing is sent for the held one); 0 closes the dial.
    Q_INVOKABLE void commit_priority(int value);
    // The clear button beside the chip: priority 0 is sent even when the task has none; the
    // dial is not touched.
    Q_INVOKABLE void clear_priority();

    // Keys that reach the panel itself (not an editor inside it).
    Q_INVOKABLE void escape();
    // Delete or Backspace on the panel itself, and the header's delete button: the delete dialog
    // over the window of `over` (nothing without a task or without "tasks_delete"). The host
    // hears delete_requested only once the user confirms, and never after the panel is gone.
    Q_INVOKABLE void confirm_delete(QQuickItem* over);
    // The task's files (panel_files.cpp). The list is loaded when the panel is made, after
    // every attached file, after a failed delete and when the realtime connection comes back.
    task::AttachmentList* files() { return &files_; }
    attachment_tiles::FilesSection* files_section() { return &files_section_; }
    void load_attachments();
    // Files dropped on the panel: the local paths that are regular files, in the order of the
    // drop. False when none was taken, so that the drop is refused.
    Q_INVOKABLE bool drop_urls(const QList<QUrl>& urls);
    void on_drop_files(const std::vector<std::string>& paths);
    // The Attach button's file dialog chose these (the same filter as a drop).
    Q_INVOKABLE void pick_files(const QList<QUrl>& urls);
    // Uploads and attaches the files one after another; a failed one is reported with a toast
    // and the next is tried. The list is reloaded after each success, never added to here.
    void attach_files(std::vector<uploads::FileSource> files);
    // Removes the attachment at once and asks the service; a refusal brings the list back.
    Q_INVOKABLE void delete_attachment(const QString& id);
    // A tile or file row was clicked: the viewer opens on that entry of the section's list.
    Q_INVOKABLE void open_attachment(int index);

    Q_INVOKABLE void retry();
    Q_INVOKABLE void commit_title(const QString& text);
    Q_INVOKABLE void toggle_attribute(const QString& id);
    Q_INVOKABLE void toggle_assignee(const QString& id);
    Q_INVOKABLE void move_to_column(const QString& column_id);
    // The status menu, built at each opening: every column of the panel's list in order, its
    // chip, the check mark on the task's column; choosing one (the current one too) asks the
    // host to move the task there. A panel gone by then does nothing.
    Q_INVOKABLE void fill_status_menu(kit::PopupMenu* menu);
    // The panel's root item carries the key context "TaskPanel" (kept until the panel goes).
    // `own_focus` is the panel's own focus item: Ctrl+V attaches the clipboard's pictures only
    // while it holds the keyboard (never while an editor or an input inside the panel does).
    Q_INVOKABLE void attach_keys(QObject* root, QQuickItem* own_focus = nullptr);
    const kit::KeyContext& key_context() const { return key_context_; }
    // Where "today" comes from: the local clock unless a test sets another. The overdue mark is
    // worked out again at every local midnight.
    void set_clock(std::function<QDateTime()> clock);
    int midnight_timer_interval() const { return midnight_timer_.isActive() ? midnight_timer_.interval() : -1; }
    Q_INVOKABLE void toggle_full_width() { Q_EMIT full_width_toggled(); }
    Q_INVOKABLE void close() { Q_EMIT close_requested(); }
    Q_INVOKABLE void copy_id();
    Q_INVOKABLE void copy_link();
    Q_INVOKABLE void open_task(const QString& id) { Q_EMIT open_task_requested(id); }
    // The child tasks' "on the board" button: the board singles out the task's children.
    Q_INVOKABLE void show_children_on_board() { Q_EMIT show_relatives_requested(false); }
    task_zen::TaskZen* zen() const { return zen_; }
    // The activity block of the task.
    activity::ActivityView* activity() const { return activity_; }
    // Opens the distraction-free view for the comment or the description (nothing when one is
    // open); leaving hands the focus back to the panel's own editor.
    Q_INVOKABLE void enter_zen(bool is_comment);
    Q_INVOKABLE void leave_zen();
    // Submit (secondary-Enter in the composer, the zen view's send control): the composer's
    // document goes out through task::submit_comment; the composer is read-only until the
    // answer, emptied (targets too) on success and left as it was on failure.
    Q_INVOKABLE void submit_comment();

    // The editors.
    rich_text::RichEditor* description_editor() { return &description_editor_; }
    rich_text::RichEditor* comment_editor() { return &comment_editor_; }
    rich_text::ToolbarState* description_tools() { return &description_tools_; }
    rich_text::ToolbarState* comment_tools() { return &comment_tools_; }
    task::DescriptionSaver& description_saver() { return description_saver_; }
    bool first_load_seen() const { return first_load_seen_; }

    // The description several people edit at once, made at the first loaded record when a user
    // is signed in (none before, or without a user).
    task::SharedDescription* shared_description() const { return shared_.get(); }
    // Where the signed-in user and the shared description's wiring come from (default: the
    // global session's user, the panel's client and its detail's hub). Set before the load.
    struct SharedSetup {
        std::function<std::optional<sdk::UserBrief>()> user;
        task::SharedDescription::Options options;
    };
    void set_shared_setup(SharedSetup setup) { shared_setup_ = std::move(setup); }
    // Pictures on the system clipboard (a paste into either editor, into the title, or Ctrl+V on
    // the panel itself) become the task's files when the user may edit the description;
    // otherwise a warning. False when the clipboard holds no picture (a text paste goes on).
    Q_INVOKABLE bool paste_images();
    // The view's link dialog closed: its form goes.
    Q_INVOKABLE void drop_link_form(rich_text::LinkForm* form) {
        if (form && form->parent() == this) form->deleteLater();
    }

    relations_view::RelationsSection* relations();
    pull_requests::PullRequestSection* pull_requests();
    const std::vector<sdk::Column>& project_columns() const { return project_columns_; }

    // The dialog of a new attribute; its save adds the attribute to the task.
    Q_INVOKABLE attribute_dialog::AttributeForm* new_attribute_form();

Q_SIGNALS:
    void load_state_changed();
    void layout_changed();
    void full_width_changed();
    // Any change of the task record; the parts below notify only when their own value changed,
    // so that an edit of the priority redraws the chip and nothing else.
    void record_changed();
    void title_changed();
    void description_changed();
    void priority_changed();
    void status_changed();
    void author_changed();
    void dates_changed();
    void assignees_changed();
    void project_changed();
    void dial_changed();
    void zen_changed();
    void composer_changed();
    // The comment editor is to be emptied (an edit was cancelled).
    void composer_cleared();
    // The composer is to take the keyboard (a reply or an edit started, a send ended).
    void composer_focus_requested();
    void description_status_changed();
    // The zen view is made (in the zen layer): the panel's view moves the editor into its box.
    void zen_view_ready(QQuickItem* box, QQuickItem* scroll);
    // can_edit_description or can_comment may have changed.
    void text_editing_changed();
    // An editor asks for its link dialog (Ctrl+K, the toolbar): the view shows the form, which
    // the panel owns; the view deletes it when the dialog closes.
    void link_dialog_requested(rich_text::LinkForm* form);
    // Events for the host.
    void close_requested();
    void move_requested(const QString& column_id);
    void full_width_toggled();
    void task_changed(const sdk::Task& task);
    // The user confirmed the delete dialog: the host deletes the task.
    void delete_requested();
    void open_task_requested(const QString& id);
    // Show the task's children (parent false) or its parent on the board.
    void show_relatives_requested(bool parent);
    // Files handed to the attachments (also when no handler is set), in order.
    void files_taken(const QStringList& names);
    // The viewer is to open on this entry of files_section()->viewer_list().
    void attachment_open_requested(int index);
    // The panel's last signal, at the start of its destruction: views drop what reads it.
    void released();

private:
    // What the view shows of the record, kept so that each part notifies only when it changed.
    struct RecordParts {
        QString title, description, status, status_id, status_color, dates_text;
        QString author_name, created_text, parent_title;
        avatar::PersonAvatar author_avatar;
        QVariantMap pull_request_summary;
        int priority = 0;
        std::vector<AttributeRow> attributes, attribute_candidates;
        bool has_dates = false, overdue = false, status_done = false, has_parent = false;
        bool description_empty = true;
    };
    RecordParts make_parts() const;
    void refresh_parts();
    std::vector<ColumnRow> make_columns() const;
    QVariantList ability_flags() const;
    void sync_schedule();
    void refresh_assignees();
    void set_dial(std::optional<priority_dial::DialState> dial);
    void arm_midnight_timer();

    std::shared_ptr<sdk::ApiClient> api_;
    sdk::Project project_;
    std::vector<sdk::Column> project_columns_;
    std::string task_id_;
    task::TaskDetail* detail_;
    schedule::ScheduleField schedule_;
    std::optional<priority_dial::DialState> dial_;
    double measured_width_ = 0;
    bool full_width_ = false;
    kit::RecordListModel<PersonRow> assignees_, folded_, agent_candidates_, people_candidates_, header_agents_;
    kit::RecordListModel<PersonRow> folded_stack_;  // the folded rows that have a stack item
    int working_ = 0;
    int agents_overflow_ = 0;
    task::ComposerState composer_;
    RecordParts parts_;
    kit::RecordListModel<AttributeRow> attribute_rows_;
    kit::RecordListModel<AttributeRow> candidate_rows_;
    kit::RecordListModel<ColumnRow> columns_;
    task_zen::DescriptionStatus description_status_;
    task_zen::TaskZen* zen_ = nullptr;
    activity::ActivityView* activity_ = nullptr;
    // The task's files (panel_files.cpp).
    void start_files(realtime::Realtime* hub);
    void refresh_files_section();
    QCoro::Task<> run_load_attachments(std::uint64_t generation);
    QCoro::Task<> run_attach(std::vector<uploads::FileSource> files);
    QCoro::Task<> run_delete_attachment(std::string id);
    task::AttachmentList files_;
    std::uint64_t files_generation_ = 0;  // of the newest load of the files: only its answer counts
    attachment_tiles::FilesSection files_section_;
    std::unique_ptr<task_editors::RealtimeGuard> files_live_;
    kit::KeyContext key_context_{"TaskPanel"};
    QPointer<QObject> keys_root_;
    QPointer<QQuickItem> own_focus_;
    std::function<QDateTime()> clock_;
    QTimer midnight_timer_;

    // The editors, their toolbars and the description's saver (declared after its editor: a
    // saver going with the panel sends what is still unsaved, reading the editor).
    void wire_editors();
    void bind_description();
    void start_shared_description();
    void on_shared_state_changed();
    void on_shared_excerpt(const QString& text);
    // Run as the panel goes: the shared description flushes, saves and leaves; a description it
    // never loaded is saved through the task model when it changed.
    void finish_description();
    // Once the description first turns editable: a text of this task whose save failed after
    // its panel had gone goes back into the editor, unsaved, and is saved as if just typed.
    void offer_description_draft();
    bool draft_offered_ = false;
    rich_text::RichEditor description_editor_{rich_text::TextSize::Normal, false, this};
    rich_text::RichEditor comment_editor_{rich_text::TextSize::Compact, true, this};
    rich_text::ToolbarState description_tools_{description_editor_.core(), true, this};
    rich_text::ToolbarState comment_tools_{comment_editor_.core(), false, this};
    SharedSetup shared_setup_;
    // Declared before the saver: the saver's check, run by its destructor, reads it.
    std::unique_ptr<task::SharedDescription> shared_;
    task::DescriptionSaver description_saver_{detail_, &description_editor_.core()};
    bool first_load_seen_ = false;
    relations_view::RelationsSection* relations_ = nullptr;
    pull_requests::PullRequestSection* pull_requests_ = nullptr;
};

// How long from `now` until the next local midnight, in milliseconds (at least 1).
qint64 until_next_day(const QDateTime& now);

}  // namespace task_panel
