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
#include "sdk/models/columns.h"
#include "sdk/models/project.h"
#include "sdk/models/tasks.h"
#include "task/model.h"
#include "task/attribute_dialog.h"
#include "task/panel_layout.h"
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

class TaskPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task overlay")
    Q_PROPERTY(task::TaskDetail* detail READ detail CONSTANT)
    Q_PROPERTY(schedule::ScheduleField* schedule READ schedule CONSTANT)
    Q_PROPERTY(int load_state READ load_state NOTIFY load_state_changed)
    Q_PROPERTY(bool description_loaded READ description_loaded NOTIFY load_state_changed)
    Q_PROPERTY(double measured_width READ measured_width WRITE set_measured_width NOTIFY layout_changed)
    Q_PROPERTY(int layout READ layout_number NOTIFY layout_changed)
    Q_PROPERTY(bool full_width READ full_width WRITE set_full_width NOTIFY full_width_changed)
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
    Q_PROPERTY(QVariantList columns READ columns NOTIFY project_changed)
    // The task's attributes and the project's others, one row each (role "attribute", an
    // attribute_chip): an edit inserts or removes the one row, the other chips stay.
    Q_PROPERTY(kit::RecordListModelBase* attributes READ attribute_rows CONSTANT)
    Q_PROPERTY(kit::RecordListModelBase* attribute_candidates READ candidate_rows CONSTANT)
    Q_PROPERTY(QString dates_text READ dates_text NOTIFY dates_changed)
    Q_PROPERTY(bool has_dates READ has_dates NOTIFY dates_changed)
    Q_PROPERTY(bool overdue READ overdue NOTIFY dates_changed)
    Q_PROPERTY(QVariantList assignees READ assignees NOTIFY assignees_changed)
    Q_PROPERTY(QVariantList folded_assignees READ folded_assignees NOTIFY assignees_changed)
    Q_PROPERTY(int working_count READ working_count NOTIFY assignees_changed)
    Q_PROPERTY(QVariantList agent_candidates READ agent_candidates NOTIFY assignees_changed)
    Q_PROPERTY(QVariantList people_candidates READ people_candidates NOTIFY assignees_changed)
    // The header's agents strip: the first four agents, and how many more there are.
    Q_PROPERTY(QVariantList header_agents READ header_agents NOTIFY assignees_changed)
    Q_PROPERTY(int agents_overflow READ agents_overflow NOTIFY assignees_changed)
    // The composer: 0 a new comment, 1 a reply, 2 an edit; the answered comment's author and text.
    Q_PROPERTY(int composer_mode READ composer_mode NOTIFY composer_changed)
    Q_PROPERTY(QString reply_name READ reply_name NOTIFY composer_changed)
    Q_PROPERTY(QString reply_text READ reply_text NOTIFY composer_changed)
    Q_PROPERTY(bool reply_has_author READ reply_has_author NOTIFY composer_changed)
    Q_PROPERTY(QVariant reply_avatar READ reply_avatar NOTIFY composer_changed)
    // What the user may do.
    Q_PROPERTY(bool can_edit_title READ can_edit_title NOTIFY project_changed)
    Q_PROPERTY(bool can_edit_description READ can_edit_description NOTIFY project_changed)
    Q_PROPERTY(bool can_comment READ can_comment NOTIFY project_changed)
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

public:
    TaskPanel(std::shared_ptr<sdk::ApiClient> api, sdk::Project project, std::vector<sdk::Column> columns,
              std::string task_id, std::optional<sdk::Task> initial, task::TaskDetailOptions options = {},
              QObject* parent = nullptr);
    ~TaskPanel() override;

    task::TaskDetail* detail() const { return detail_; }
    schedule::ScheduleField* schedule() { return &schedule_; }
    int load_state() const { return int(detail_->load_state()); }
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
    QVariantList columns() const { return columns_list_; }
    kit::RecordListModelBase* attribute_rows() { return &attribute_rows_; }
    kit::RecordListModelBase* candidate_rows() { return &candidate_rows_; }
    const std::vector<AttributeRow>& attributes() const { return attribute_rows_.records(); }
    const std::vector<AttributeRow>& attribute_candidates() const { return candidate_rows_.records(); }
    QString dates_text() const { return parts_.dates_text; }
    bool has_dates() const { return parts_.has_dates; }
    bool overdue() const { return parts_.overdue; }
    QVariantList assignees() const { return assignees_; }
    QVariantList folded_assignees() const { return folded_; }
    int working_count() const { return working_; }
    QVariantList agent_candidates() const { return agent_candidates_; }
    QVariantList people_candidates() const { return people_candidates_; }
    QVariantList header_agents() const { return header_agents_; }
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
    // Answer or edit one of the task's comments (nothing for an id the task does not hold).
    Q_INVOKABLE void reply_to(const QString& comment_id);
    Q_INVOKABLE void edit_comment(const QString& comment_id);
    // "cancel-reply": back to a new comment; the editor is emptied when it was an edit.
    Q_INVOKABLE void cancel_reply();

    // The zen header's save state and peers come from here; the description's owners set them
    // and call description_status_updated() when they change.
    void set_description_status(task_zen::DescriptionStatus status);
    const task_zen::DescriptionStatus& description_status() const { return description_status_; }
    void description_status_updated() { Q_EMIT description_status_changed(); }

    bool can(std::string_view ability) const;
    bool can_edit_title() const { return can("tasks_title"); }
    bool can_edit_description() const { return can("tasks_description"); }
    bool can_comment() const { return can("comments_create"); }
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
    // Where the files the panel takes go, until the attachments list takes them itself.
    void set_attach_handler(std::function<void(std::vector<uploads::FileSource>)> handler);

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
    // Files dropped on the panel: local paths only, in the order of the drop.
    Q_INVOKABLE void drop_urls(const QList<QUrl>& urls);
    void attach_files(std::vector<uploads::FileSource> files);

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
    Q_INVOKABLE void attach_keys(QObject* root);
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
    task_zen::TaskZen* zen() const { return zen_; }
    // Opens the distraction-free view for the comment or the description (nothing when one is
    // open); leaving hands the focus back to the panel's own editor.
    Q_INVOKABLE void enter_zen(bool is_comment);
    Q_INVOKABLE void leave_zen();
    // The send control of the zen view: the composer's submit, once the comment editor is there.
    void set_comment_sender(std::function<void()> send) { comment_sender_ = std::move(send); }
    Q_INVOKABLE void submit_comment() {
        if (comment_sender_) comment_sender_();
    }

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
    void description_status_changed();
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
    // The comment with that id into the composer's reply or edit field (nothing when unknown).
    void set_composer_comment(std::optional<sdk::TaskComment> task::ComposerState::*field, const QString& comment_id);
    QVariantList make_columns() const;
    QVariantList ability_flags() const;
    void sync_schedule();
    void refresh_assignees();
    void set_dial(std::optional<priority_dial::DialState> dial);
    void arm_midnight_timer();

    std::shared_ptr<sdk::ApiClient> api_;
    sdk::Project project_;
    std::vector<sdk::Column> columns_;
    std::string task_id_;
    task::TaskDetail* detail_;
    schedule::ScheduleField schedule_;
    std::optional<priority_dial::DialState> dial_;
    double measured_width_ = 0;
    bool full_width_ = false;
    QVariantList assignees_, folded_, agent_candidates_, people_candidates_, header_agents_;
    int working_ = 0;
    int agents_overflow_ = 0;
    task::ComposerState composer_;
    RecordParts parts_;
    kit::RecordListModel<AttributeRow> attribute_rows_;
    kit::RecordListModel<AttributeRow> candidate_rows_;
    QVariantList columns_list_;
    task_zen::DescriptionStatus description_status_;
    task_zen::TaskZen* zen_ = nullptr;
    std::function<void(std::vector<uploads::FileSource>)> attach_handler_;
    std::function<void()> comment_sender_;
    kit::KeyContext key_context_{"TaskPanel"};
    QPointer<QObject> keys_root_;
    std::function<QDateTime()> clock_;
    QTimer midnight_timer_;
};

// How long from `now` until the next local midnight, in milliseconds (at least 1).
qint64 until_next_day(const QDateTime& now);

}  // namespace task_panel
