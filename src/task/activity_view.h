#pragma once

// The task's activity block: the view-model over the open task's timeline. It rebuilds the
// timeline from the TaskDetail whenever the task's comments, history or runs change, and hands
// the shown entries to QML as rows of one list model keyed by the entry's key (row changes, never
// a reset, so comment bodies and the scroll position survive a rebuild). What it keeps between
// rebuilds is view state only: the comment bodies' read-only editors, the comments that just
// arrived, the opened folds, the filter, the reading state (window, unread ids, pending reads)
// and the revealed stretches of hidden entries.
//
//   auto* activity = new activity::ActivityView(detail, project, members, panel);
//
// The user whose comments are their own (Edit, Delete, never unread) is the session's signed-in
// user as each rebuild finds it; set_user_id stands in for it where no session is installed.
//   connect(activity, &activity::ActivityView::reply_requested, panel, &TaskPanel::reply_to);

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/models/columns.h"
#include "sdk/models/project.h"
#include "task/activity_block.h"
#include "task/reading.h"
#include "task/timeline.h"

namespace rich_text {
class RichEditor;
}
namespace task {
class TaskDetail;
}

namespace activity {

// The rows of the list: one per shown entry, and the "New" divider.
enum class RowKind : std::uint8_t { NewDivider, Day, Thread, Agent, Automation, Changes, GitHub, Fold, Gap };

struct ActivityRow {
    std::string key;
    RowKind kind = RowKind::Day;
    QVariantMap entry;  // what the row's delegate draws
};

// The list of rows: rows keep their place and delegates from one rebuild to the next.
class ActivityModel : public kit::RecordListModel<ActivityRow, &ActivityRow::key> {
public:
    explicit ActivityModel(QObject* parent = nullptr);
};

// The kind an entry counts as for the filter and the counts.
ActivityFilter filter_kind(const TimelineItem& item);

// What the records of the open task give the timeline, before the view's own choices.
struct Assembly {
    std::vector<TimelineItem> items;                               // threads, runs, changes … in order
    std::unordered_map<std::string, sdk::AgentRun> result_runs;    // comment id -> the run it answers
};

// Result runs, runs placed in threads or alone, threads, automation runs, GitHub events and the
// change groups merged in by time.
Assembly assemble(const std::vector<sdk::TaskComment>& comments, const std::vector<sdk::AgentRun>& runs,
                  const std::vector<sdk::TasksAutomationRunsResult>& automations,
                  const std::vector<sdk::ActivityEvent>& history);

FilterCounts count_kinds(const std::vector<TimelineItem>& items);
// The entries of the chosen kind (all for All), in order.
std::vector<TimelineItem> filtered(std::vector<TimelineItem> items, ActivityFilter filter);
// More than two change groups in a row (not opened) become a fold and the last group.
std::vector<TimelineItem> folded(std::vector<TimelineItem> items, const std::set<std::string>& expanded_folds);
// A day divider before the first entry of each local date; a gap starts the dates anew.
std::vector<TimelineItem> with_day_dividers(std::vector<TimelineItem> items);

// The running time of a run as a clock text: "m:ss", from an hour on "h:mm:ss"; empty without a
// start; up to `now` without an end; never negative.
std::string elapsed_label(const std::optional<sdk::Instant>& start, const std::optional<sdk::Instant>& end,
                          const sdk::Instant& now);
// The label of a day divider: "task.today", "task.yesterday", else the weekday and the date in
// the interface's language ("MONDAY, MARCH 3" / "ПОНЕДЕЛЬНИК, 3 МАРТА"); upper case.
std::string day_label(const timeline::LocalDate& date, const timeline::LocalDate& today, std::string_view locale);
// "%H:%M" of the instant in the desktop's time zone.
std::string clock_time(const std::optional<sdk::Instant>& time);
// The latest instant a shift reaches: as far after 1970 as the minimum instant lies before it
// (its last nanosecond).
sdk::Instant latest_instant();
// Seconds added to an instant, clamped to the minimum instant and the latest one (an instant
// already beyond a bound is not moved across it).
sdk::Instant shifted(const sdk::Instant& instant, std::int64_t seconds);

// How far a comment that arrived at `seen` has grown into place at `now`: 0 to 1, eased out
// over 420 ms (1 ms in low vision); 0 while `now` is before `seen` (a clock that went back).
float arrival_progress(MonotonicTime seen, MonotonicTime now, bool low_vision);

// An agent run's status: the text key, the colour role ("green", "muted", "danger") and whether
// it counts as working.
struct RunStatus {
    std::string key;
    std::string color;
    bool working = false;
};
RunStatus run_status(const sdk::AgentRunStatus& status);
RunStatus automation_status(const std::string& status);

// What a GitHub event shows.
struct GitHubView {
    std::string login, sentence, reference, icon, icon_color;  // icon_color: "", "danger", "green", "primary"
    std::optional<std::string> title, chip, body, url;
    bool chip_danger = false;
};
GitHubView github_view(const sdk::ActivityEvent& event);

// A block of an agent's comment that waits for a person on the web: a request to run a command
// or for a permission, or an automation proposal.
struct ProposalRef {
    enum class Kind : std::uint8_t { Proposal = 0, Request = 1 };
    Kind kind = Kind::Proposal;
    std::string proposal_id;
    bool operator==(const ProposalRef&) const = default;
};
// The blocks of a comment's rich text, in document order (a node before the nodes inside it).
std::vector<ProposalRef> comment_proposals(const sdk::TaskComment& comment);
void collect_proposals(const sdk::Json& node, std::vector<ProposalRef>& found);

// One filter chip: the kind it shows, its name (in the element id) and its label with the count.
struct FilterChip {
    ActivityFilter kind = ActivityFilter::All;
    std::string name;
    std::string label;
    bool operator==(const FilterChip&) const = default;
};

class ActivityView final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel")
    Q_PROPERTY(kit::RecordListModelBase* model READ model CONSTANT)
    // Loading until the task is loaded in full; failed as the task's load failed.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    // The filter chips (roles: kind, name, label); none unless more than one kind is shown.
    Q_PROPERTY(kit::RecordListModelBase* chips READ chip_model CONSTANT)
    Q_PROPERTY(int filter READ filter_value NOTIFY changed)
    Q_PROPERTY(QString focus_key READ focus_key NOTIFY changed)
    // The clock the elapsed labels read: moves once a second while a run is active.
    Q_PROPERTY(double now READ now_ms NOTIFY now_changed)
    // Whether a comment is arriving (growing into place): frames are wanted while it is.
    Q_PROPERTY(bool arriving READ arriving NOTIFY arriving_changed)
    // Moves on every frame of an arrival: the arrival progress is read again.
    Q_PROPERTY(int arrival_frame READ arrival_frame NOTIFY arrival_frame_changed)
    // The timeline opened on an entry (the first unread one) that the view has not yet scrolled to.
    Q_PROPERTY(bool scroll_focus READ scroll_focus NOTIFY changed)

public:
    using MonotonicClock = std::function<MonotonicTime()>;
    using WallClock = std::function<sdk::Instant()>;

    ActivityView(task::TaskDetail* detail, sdk::Project project, std::vector<sdk::Column> columns,
                 QObject* parent = nullptr);
    ~ActivityView() override;

    kit::RecordListModelBase* model() { return &model_; }
    const ActivityModel& rows() const { return model_; }
    kit::LoadState load_state() const { return load_; }
    int total() const { return total_; }
    kit::RecordListModelBase* chip_model() { return &chips_; }
    const std::vector<FilterChip>& chips() const { return chips_.records(); }
    int filter_value() const { return int(filter_); }
    QString focus_key() const { return QString::fromStdString(focus_key_.value_or("")); }
    double now_ms() const;
    bool arriving() const { return !fresh_.empty(); }
    int arrival_frame() const { return arrival_frame_; }
    bool scroll_focus() const { return scroll_focus_; }
    const std::vector<TimelineItem>& shown() const { return shown_; }
    bool tick_running() const { return tick_.isActive(); }
    const reading::ReadingState& reading_state() const { return *reading_; }

    // The user id used while no session is installed; with one, its signed-in user counts.
    void set_user_id(std::optional<std::string> user_id);
    // The user the last rebuild took as the reader (the session's, else the one set).
    const std::optional<std::string>& user_id() const { return me_; }
    void set_project(sdk::Project project, std::vector<sdk::Column> columns);
    void set_members(std::vector<sdk::UserBrief> members);
    void set_clocks(MonotonicClock monotonic, WallClock wall);
    // Where the seen comments are reported (default: reading::flush_reads).
    void set_read_flush(std::function<void()> flush) { read_flush_ = std::move(flush); }

    // Builds the rows again from the task.
    Q_INVOKABLE void rebuild();
    // The same once the current event is handled: the task's notifications of one change (a
    // load notifies every part) make one rebuild.
    void rebuild_soon() { rebuild_timer_.start(); }

    Q_INVOKABLE void set_filter(int kind);
    Q_INVOKABLE void open_fold(const QString& key);
    // Reveals up to 20 hidden entries of a gap: its last ones above the focus entry, else its
    // first ones.
    Q_INVOKABLE void reveal_gap(const QString& key);
    // The same once the current event is handled (a probe inside the row it removes).
    Q_INVOKABLE void reveal_gap_soon(const QString& key);
    // Whether a gap reveals itself as it comes into view (its first entries, chevron down).
    Q_INVOKABLE bool reveals_on_view(const QString& key) const;
    // The arrival progress of a comment (arrival_progress at the view's clock); -1 when it is not
    // arriving.
    Q_INVOKABLE double arrival(const QString& comment_id) const;
    // One frame of the arrivals: their progress is read again.
    Q_INVOKABLE void frame();
    // The row of a key, -1 when none.
    Q_INVOKABLE int row_index(const QString& key) const { return model_.row_of(key.toStdString()); }
    // The view has scrolled to the focus entry.
    Q_INVOKABLE void focus_scrolled();
    // A comment counts as read: queued, and reported 800 ms after the first of a batch.
    Q_INVOKABLE void mark_comment_read(const QString& comment_id);
    // The status label of a run with its elapsed time at `now` (ms since the epoch).
    Q_INVOKABLE QString run_label(const QString& status_text, const QVariant& started, const QVariant& finished,
                                  double now) const;
    // Opens an http or https address in the browser; anything else is refused.
    Q_INVOKABLE bool open_url(const QString& url) const;
    // Opens the viewer over a comment's files (its tiles first, then the others) at that entry
    // of the list, in the window of `from`.
    Q_INVOKABLE void open_comment_file(QQuickItem* from, const QString& comment_id, int index);

    // Buttons of the entries; the panel answers them.
    Q_INVOKABLE void reply(const QString& comment_id) { Q_EMIT reply_requested(comment_id); }
    Q_INVOKABLE void edit(const QString& comment_id) { Q_EMIT edit_requested(comment_id); }
    Q_INVOKABLE void remove(const QString& comment_id) { Q_EMIT delete_requested(comment_id); }
    Q_INVOKABLE void open_log(const QString& run_id) { Q_EMIT run_log_requested(run_id); }
    Q_INVOKABLE void run_control(const QString& run_id, bool stop);
    // The undo control: asks the panel for the undo confirmation of a change (revert_requested).
    Q_INVOKABLE void revert(const QString& event_id) { Q_EMIT revert_requested(event_id); }

    // The editor of a comment's body (tests).
    rich_text::RichEditor* comment_editor(const std::string& comment_id) const;

Q_SIGNALS:
    void changed();
    void now_changed();
    void arriving_changed();
    void arrival_frame_changed();
    void reply_requested(const QString& comment_id);
    void edit_requested(const QString& comment_id);
    void delete_requested(const QString& comment_id);
    void run_log_requested(const QString& run_id);
    void revert_requested(const QString& event_id);

private:
    struct CommentBody {
        sdk::Json content;
        rich_text::RichEditor* editor = nullptr;
    };

    std::optional<std::string> current_user() const;
    void refresh_editors();
    void refresh_fresh();
    void schedule_tick();
    // Low vision as the appearance last applied it.
    static bool low_vision();
    std::vector<ActivityRow> make_rows(const std::vector<TimelineItem>& items, const Assembly& assembly) const;
    QVariantMap comment_entry(const sdk::TaskComment& comment, const sdk::AgentRun* run, bool reply) const;
    QVariantMap run_entry(const sdk::AgentRun& run) const;
    QVariantMap automation_entry(const sdk::TasksAutomationRunsResult& run) const;
    QVariantMap changes_entry(const TimelineItem::Changes& changes) const;
    QVariantMap github_entry(const sdk::ActivityEvent& event) const;
    QVariantMap gap_entry(const TimelineItem::Gap& gap, std::size_t position) const;
    bool can(std::string_view ability) const;
    // What the rows read of the project: its slug (links), column and attribute names, and
    // the abilities that offer Reply, Delete on others' comments, run controls and undo.
    struct ProjectInputs {
        std::string slug;
        Names columns;
        Names attributes;
        bool may_comment = false;
        bool may_delete_any = false;
        bool may_revert = false;
        bool operator==(const ProjectInputs&) const = default;
    };
    ProjectInputs project_inputs() const;

    QPointer<task::TaskDetail> detail_;
    // Set once a comment's picture asked the attachment cache for its preview: a finished
    // download then rebuilds the entries.
    mutable QMetaObject::Connection cache_watch_;
    sdk::Project project_;
    std::vector<sdk::Column> columns_;
    std::vector<sdk::UserBrief> members_;
    std::optional<std::string> user_id_;
    std::optional<std::string> me_;  // as the last rebuild read it
    ActivityModel model_;
    std::shared_ptr<reading::ReadingState> reading_ = std::make_shared<reading::ReadingState>();
    std::set<std::string> expanded_folds_;
    std::map<std::string, CommentBody> editors_;
    std::map<std::string, MonotonicTime> fresh_;
    std::optional<std::set<std::string>> known_comment_ids_;
    ActivityFilter filter_ = ActivityFilter::All;
    std::vector<TimelineItem> shown_;
    std::optional<std::string> focus_key_;
    kit::LoadState load_ = kit::LoadState::started();
    int total_ = 0;
    kit::RecordListModel<FilterChip, &FilterChip::kind> chips_;
    bool low_vision_ = false;  // as last seen, to notice a change
    double scale_ = 1.0;       // the interface scale, likewise
    int arrival_frame_ = 0;
    bool scroll_focus_ = false;
    MonotonicClock monotonic_;
    WallClock wall_;
    sdk::Instant now_;
    QTimer tick_;
    QTimer arrival_timer_;
    QTimer read_timer_;
    QTimer rebuild_timer_;
    std::function<void()> read_flush_;
};

}  // namespace activity
