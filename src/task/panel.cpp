/*
 * Turns one task's record, runs and members into display values and row lists for the views, and
 * passes the user's edits back to the task model. Model signals lead to refresh_parts and
 * refresh_assignees, which build fresh values, compare them with those held and then notify. Most
 * edits take the opposite path: a method checks the right, calls the model, and the new value
 * comes back through the model's signals. The description has two ways to be saved, the panel's
 * own saver and a shared document begun after the first load; the code settles at each stage which
 * of them has the text.
 */
#include "task/panel.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <tuple>

#include <QDateTime>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTimeZone>
#include <QVariantMap>

#include "abilities.h"
#include "appearance.h"
#include "avatar.h"
#include "board/card/schedule_text.h"
#include "clipboard.h"
#include "board/card/card.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "view_notice.h"
#include "prefs.h"
#include "profile.h"
#include "qml_prepare.h"
#include "rich_text/clipboard.h"
#include "rich_text/model.h"
#include "rich_text/unicode.h"
#include "sdk/json_equal.h"
#include "session.h"
#include "task/assignees.h"
#include "task/attribute_dialog.h"
#include "task/comment_actions.h"
#include "task/delete_confirm.h"
#include "task/description_binding.h"
#include "task/revert.h"
#include "task/run_log.h"

namespace task_panel {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// A copy of the task's comment with that id, if the task holds it.
std::optional<sdk::TaskComment> detail_comment(const task::TaskDetail& detail, const QString& comment_id) {
    const auto id = comment_id.toStdString();
    const auto& comments = detail.comments();
    const auto found = std::find_if(comments.begin(), comments.end(), [&](const auto& c) { return c.id == id; });
    if (found == comments.end()) return std::nullopt;
    // Returned by value, so the composer's reply or edit target stays whole when the task's
    // comment list is replaced later.
    return *found;
}

// Reads the clock once, so that the seconds and the fraction belong to the same moment. The
// millisecond remainder is scaled by a million: a clock at 1700000000123 ms gives 1700000000
// seconds and 123000000 for the fraction.
sdk::Instant now_instant() {
    const auto now = QDateTime::currentDateTimeUtc();
    return sdk::Instant::from_unix(now.toSecsSinceEpoch(), (now.toMSecsSinceEpoch() % 1000) * 1000000);
}

// A person row with the avatar at `size` logical pixels (before the interface scale).
PersonRow person_row(const sdk::UserBrief& user, const assignees::AgentActivity& activity, const sdk::Instant& now,
                     double size) {
    // Fills what holds for a person in any list. The stack avatar, the active flag and the run id
    // keep their defaults here; refresh_assignees sets them on the rows that need them. At an
    // interface scale of 1.5 a size of 20 asks for a 30 pixel avatar. Without a run status, text
    // and tone also stay at their defaults.
    PersonRow row;
    row.id = user.id;
    row.name = text(user.display_label());
    row.is_agent = user.is_agent;
    row.working = activity.tag == assignees::ActivityTag::Working;
    row.avatar = avatar::user_avatar(user, size * ui::scale());
    if (const auto status = assignees::run_status(activity, now)) {
        row.status = text(status->text);
        row.tone = status->tone;
    }
    return row;
}

// The avatar rows of the menus (add and folded) are 20 px; the pills 22, the wide cards 28.
constexpr double menu_avatar = 20, pill_avatar = 22, card_avatar = 28;

// For candidates who are people: no run is looked up for them, so the activity and the instant are
// default values.
PersonRow person_row(const sdk::UserBrief& user) { return person_row(user, {}, {}, menu_avatar); }

QVariant avatar_value(const avatar::PersonAvatar& avatar) { return QVariant::fromValue(avatar); }

// One table, built on first use and shared by the assignee, folded, candidate and header lists. A
// row without a stack avatar yields an invalid QVariant, which QML sees as undefined, so a
// delegate has to test for it.
const kit::RecordRoles<PersonRow>& person_roles() {
    static const kit::RecordRoles<PersonRow> roles = {
        kit::role("person_id", &PersonRow::id),
        kit::role("name", &PersonRow::name),
        kit::role("is_agent", &PersonRow::is_agent),
        kit::role("working", &PersonRow::working),
        kit::role<PersonRow>("avatar", [](const PersonRow& row) { return avatar_value(row.avatar); }),
        kit::role("status", &PersonRow::status),
        kit::role<PersonRow>("tone", [](const PersonRow& row) { return TaskPanel::Tone(row.tone); }),
        kit::role<PersonRow>("stack_avatar",
                             [](const PersonRow& row) { return row.stack_avatar ? avatar_value(*row.stack_avatar) : QVariant(); }),
        kit::role("active", &PersonRow::active),
        kit::role("run_id", &PersonRow::run_id),
    };
    return roles;
}

// The folded group's stack: only the stack item of each of its rows.
const kit::RecordRoles<PersonRow>& stack_roles() {
    // The role is named "avatar" as in person_roles but reads stack_avatar, so a delegate written
    // for one list shows the other picture in this one.
    static const kit::RecordRoles<PersonRow> roles = {
        kit::role("person_id", &PersonRow::id),
        kit::role<PersonRow>("avatar",
                             [](const PersonRow& row) { return row.stack_avatar ? avatar_value(*row.stack_avatar) : QVariant(); }),
    };
    return roles;
}

const kit::RecordRoles<ColumnRow>& column_roles() {
    static const kit::RecordRoles<ColumnRow> roles = {
        kit::role("column_id", &ColumnRow::id),
        kit::role("name", &ColumnRow::name),
        kit::role("color", &ColumnRow::color),
        kit::role("is_done", &ColumnRow::is_done),
    };
    return roles;
}

// The chip travels as one value under a single role, so a new field in it needs no new role here.
const kit::RecordRoles<AttributeRow>& attribute_roles() {
    static const kit::RecordRoles<AttributeRow> roles = {
        kit::role("attribute_id", &AttributeRow::id),
        kit::role<AttributeRow>("attribute", [](const AttributeRow& row) { return QVariant::fromValue(row.attribute); }),
    };
    return roles;
}

AttributeRow attribute_row(const sdk::TaskType& type) { return {type.id, board::AttributeChip::from(type)}; }

// A description counts as empty when its document holds only paragraphs outside lists and
// quotes, each blank after trimming white space; without a document, when the text is blank.
bool description_is_empty(const sdk::Task& task) {
    if (!task.body_doc) return rich_text::unicode::trim(task.body).empty();
    // The record keeps the document's top-level entries as key and value pairs; they are put back
    // into one JSON object because the parser takes a whole document.
    sdk::Json document = sdk::Json::object();
    for (const auto& [key, value] : *task.body_doc) document[key] = value;
    const auto blocks = rich_text::RichDocument::from_json(document);
    // A document without blocks counts as empty too, since all_of is true for an empty range. A
    // lone bullet with no text counts as content, because its block has a list value.
    return std::all_of(blocks.begin(), blocks.end(), [](const rich_text::Block& block) {
        return block.kind == rich_text::BlockKind::Paragraph && block.list.empty() &&
               rich_text::unicode::trim(block.text).empty();
    });
}

// The column chip of a status menu entry, with the entries' id prefix.
kit::MenuRowItem status_option(const sdk::Column& column) {
    return {qml_plugins::view_url("ColorChip", "Task"),
            {{"column_id", text(column.id)},
             {"name", text(column.name)},
             {"color_text", text(column.color.value_or(""))},
             {"is_done", column.is_done},
             {"id_prefix", QStringLiteral("task-status-option")}}};
}

}  // namespace

namespace {

// Absent abilities give an empty object rather than null, so the code that receives the record
// gets an object either way.
sdk::Json ability_record(const std::optional<abilities::Abilities>& abilities) {
    auto record = sdk::Json::object();
    if (abilities)
        for (const auto& [name, value] : *abilities) record[name] = value;
    return record;
}

}  // namespace

namespace {
// The keymap is one instance for the process while panels come and go, so the binding is added
// once for all of them. It merely ties the key to an action name; what the action does is set by
// each panel's own key context.
void bind_panel_keys() {
    static std::once_flag once;
    std::call_once(once, [] { kit::Keymap::instance().bind({{"secondary-v", "task_panel::PasteImages", "TaskPanel"}}); });
}
}  // namespace

// Milliseconds from now to the start of the next date in the time zone of the given time. At
// 23:59:30 this is 30000. On a day when the clocks change it follows the real length of the day,
// 23 or 25 hours. The floor of 1 keeps a timer interval positive.
qint64 until_next_day(const QDateTime& now) {
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), now.timeZone());
    return std::max<qint64>(1, now.msecsTo(midnight));
}

// The project is moved into project_ first and detail_ then reads the slug and id from that
// member, so project_ must stay declared before detail_ in the class: members are initialised in
// order of declaration, not in the order written here. The body connects the model's signals,
// fills the lists once, and sets up the editors near the end, because binding them uses most of
// what comes before.
TaskPanel::TaskPanel(std::shared_ptr<sdk::ApiClient> api, sdk::Project project, std::vector<sdk::Column> columns,
                     std::string task_id, std::optional<sdk::Task> initial, task::TaskDetailOptions options,
                     QObject* parent)
    : QObject(parent),
      api_(api),
      project_(std::move(project)),
      project_columns_(std::move(columns)),
      task_id_(task_id),
      detail_(new task::TaskDetail(api, project_.slug, task_id, project_.id, std::move(initial), options, this)),
      assignees_(person_roles()),
      folded_(person_roles()),
      agent_candidates_(person_roles()),
      people_candidates_(person_roles()),
      header_agents_(person_roles()),
      folded_stack_(stack_roles()),
      attribute_rows_(attribute_roles()),
      candidate_rows_(attribute_roles()),
      columns_(column_roles()) {
    connect(detail_, &task::TaskDetail::changed, this, &TaskPanel::load_state_changed);
    activity_ = new activity::ActivityView(detail_, project_, project_columns_, this);
    // Without a session or a signed-in user, the activity view is simply given no user id.
    if (auto* session = session::Session::global()) {
        if (const auto user = session->user()) activity_->set_user_id(user->id);
    }
    connect(activity_, &activity::ActivityView::reply_requested, this, &TaskPanel::reply_to);
    connect(activity_, &activity::ActivityView::edit_requested, this, &TaskPanel::edit_comment);
    connect(activity_, &activity::ActivityView::delete_requested, this, &TaskPanel::confirm_delete_comment);
    connect(activity_, &activity::ActivityView::run_log_requested, this, &TaskPanel::open_run_log);
    connect(activity_, &activity::ActivityView::revert_requested, this, &TaskPanel::confirm_revert);
    // The parts come last because refresh_parts ends by emitting record_changed: whoever listens
    // to it then finds the schedule and the assignees already brought up to date.
    connect(detail_, &task::TaskDetail::record_changed, this, [this] {
        profile::ScopedSpan span("task");
        sync_schedule();
        refresh_assignees();
        refresh_parts();
    });
    // Runs and members feed the people lists and nothing in RecordParts, so the parts are not
    // rebuilt for them.
    connect(detail_, &task::TaskDetail::runs_changed, this, &TaskPanel::refresh_assignees);
    connect(detail_, &task::TaskDetail::members_changed, this, &TaskPanel::refresh_assignees);
    connect(detail_, &task::TaskDetail::task_changed, this, &TaskPanel::task_changed);
    connect(detail_, &task::TaskDetail::task_deleted, this, &TaskPanel::close_requested);
    connect(detail_, &task::TaskDetail::notice_raised, this, [](task::TaskDetailNotice notice) {
        task::show_notice(notice);
    });
    connect(&schedule_, &schedule::ScheduleField::edited, this, [this](const schedule::Schedule& value) {
        detail_->set_schedule(value);
    });
    // The texts made here (dates, assignees' lines) follow the interface language.
    i18n::on_language_changed(this, [this] {
        refresh_assignees();
        refresh_parts();
    });
    bind_panel_keys();
    // Covers the paste key when the focus is on the panel itself. With the focus elsewhere the key
    // is passed on; the two editors report a picture paste through their own event, handled in
    // wire_editors. Once the panel has the focus the key counts as handled even if the clipboard
    // held no picture.
    key_context_.on("task_panel::PasteImages", [this] {
        if (!own_focus_ || !own_focus_->hasActiveFocus()) return kit::Dispatch::Propagate;
        paste_images();
        return kit::Dispatch::Handled;
    });
    // Single shot and armed anew after each firing, since the time to the next midnight is not a
    // fixed interval. The refresh is needed because the date text and the overdue mark depend on
    // the current day even when the record stands still.
    midnight_timer_.setSingleShot(true);
    connect(&midnight_timer_, &QTimer::timeout, this, [this] {
        refresh_parts();
        arm_midnight_timer();
    });
    arm_midnight_timer();
    // The first fill goes straight into the members without the change signals of refresh_parts.
    // parts_ must be built before the attribute lists, which are copied from it.
    columns_.reset(make_columns());
    parts_ = make_parts();
    attribute_rows_.reset(parts_.attributes);
    candidate_rows_.reset(parts_.attribute_candidates);
    sync_schedule();
    refresh_assignees();
    // Must stand before wire_editors: that call binds the description, and when the task is
    // already loaded the binding starts the shared description, which copies these options.
    shared_setup_.options.hub = options.hub;
    wire_editors();
    start_files(options.hub);
}

// The order matters. The release signal goes out while the members are still whole, so a listener
// can read the panel. Then the description is handed to whoever saves it. Last, the keymap lets go
// of the root, because it holds the address of key_context_, a member about to be destroyed.
TaskPanel::~TaskPanel() {
    Q_EMIT released();
    finish_description();
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
}

// An empty function brings back the system clock. The timer is armed again because the next
// midnight may have moved with the clock. The run lines of the assignees do not use this clock:
// they take the system time from now_instant.
void TaskPanel::set_clock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
    arm_midnight_timer();
    refresh_parts();
}

void TaskPanel::arm_midnight_timer() {
    const auto now = clock_ ? clock_() : QDateTime::currentDateTime();
    // A moment past midnight, so that the new day has begun when the timer fires.
    midnight_timer_.start(int(std::min<qint64>(until_next_day(now) + 50, 24 * 3600 * 1000 + 50)));
}

// A null root leaves the earlier attachment in place. Otherwise the old root is detached first, so
// that the key context does not stay attached to two roots. The root is also kept as the item over
// which the comment, revert and run log dialogs open.
void TaskPanel::attach_keys(QObject* root, QQuickItem* own_focus) {
    if (!root) return;
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
    keys_root_ = root;
    own_focus_ = own_focus;
    kit::Keymap::instance().attach(root, &key_context_);
}

// Lists the project's columns in their order, the current one included and checked. Without a
// task, or when the task has no column id, no entry is checked.
void TaskPanel::fill_status_menu(kit::PopupMenu* menu) {
    if (!menu) return;
    const auto& task = detail_->task();
    const std::string current = task ? task->column_id : std::string();
    // The menu may outlive the panel, so its actions test this pointer. They also copy the column
    // id, because the column list can be replaced while the menu is open.
    QPointer<TaskPanel> self(this);
    for (const auto& column : project_columns_) {
        menu->add_action({.checked = !current.empty() && column.id == current,
                          .on_activate = [self, id = column.id] {
                              if (self) self->move_to_column(text(id));
                          },
                          .key = text(column.id),
                          .custom = status_option(column)});
    }
}

// A resize sends many widths, but the rows depend on the layout class alone. The class is
// therefore read before and after storing the width, and nothing is rebuilt while it stays the
// same. The rows are refreshed before the signal, so views that react to the new layout find the
// matching split and avatar sizes.
void TaskPanel::set_measured_width(double width) {
    if (width == measured_width_) return;
    const auto before = layout();
    measured_width_ = width;
    if (layout() == before) return;
    refresh_assignees();
    Q_EMIT layout_changed();
}

PanelLayout TaskPanel::layout() const { return layout_class(measured_width_, ui::scale()); }

void TaskPanel::set_full_width(bool on) {
    if (on == full_width_) return;
    full_width_ = on;
    Q_EMIT full_width_changed();
}

// The first eight characters counted as code points, so the cut cannot fall inside a surrogate
// pair: "3f2a91c4-77d0" gives "3f2a91c4". A shorter id comes back whole.
QString TaskPanel::short_id() const {
    const auto code_points = text(task_id_).toUcs4();
    const auto head = code_points.mid(0, 8);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(head.constData()), head.size());
}

QString TaskPanel::link() const {
    return text(session::api_base_url() + "/p/" + project_.slug + "/tasks/" + task_id_);
}

// Builds a complete snapshot from the task, the project and the clock without changing the panel;
// refresh_parts compares it with the held one. A field that is not set here keeps its default,
// which is how a value that has gone from the record is cleared.
TaskPanel::RecordParts TaskPanel::make_parts() const {
    RecordParts parts;
    const auto& task = detail_->task();
    if (!task) {
        // With no task held, the date text is the one part that is filled: the prompt for a user
        // who may set dates, a dash for others.
        parts.dates_text = can_dates() ? text(i18n::translate("task.dates")) : QStringLiteral("—");
        return parts;
    }
    parts.title = text(task->title);
    parts.description = text(task->body);
    parts.description_empty = description_is_empty(*task);
    // Kept within 0 to 10: 14 becomes 10 and -3 becomes 0. The limits are applied to the 64-bit
    // value, before the narrowing to int, so that a huge number cannot wrap into the range.
    parts.priority = int(std::max<std::int64_t>(0, std::min<std::int64_t>(task->priority, 10)));
    bool done = false;
    for (const auto& column : project_columns_) {
        // An empty column id matches nothing, not even a column whose own id is empty. When no
        // column matches, the status fields stay at their defaults and the task counts as not done
        // in the overdue check below.
        if (task->column_id.empty() || column.id != task->column_id) continue;
        parts.status = text(column.name);
        parts.status_id = text(column.id);
        parts.status_color = text(column.color.value_or(""));
        parts.status_done = column.is_done;
        done = column.is_done;
        break;
    }
    if (task->creator) {
        parts.author_name = text(task->creator->display_label());
        parts.author_avatar = avatar::user_avatar(*task->creator, 16.0 * ui::scale());
    }
    if (task->created_at) {
        // The instant is read as UTC and shown in the user's zone, so the date can differ too:
        // 22:30 UTC reads as 00:30 of the next day two hours further east.
        const auto local = QDateTime::fromMSecsSinceEpoch(task->created_at->unix_milliseconds(), Qt::UTC).toLocalTime();
        parts.created_text = local.toString(QStringLiteral("dd.MM.yyyy, HH:mm"));
    }
    if (task->pull_requests) {
        if (const auto summary = board::pull_request_summary(*task->pull_requests)) {
            parts.pull_request_summary = {{"icon", board::pull_request_icon(summary->state)},
                                          {"state", int(summary->state.value())},
                                          {"label", text(summary->label)},
                                          {"others", int(summary->others)}};
        }
    }
    if (task->parent) {
        parts.has_parent = true;
        parts.parent_title = text(task->parent->title);
    }
    if (task->attributes)
        for (const auto& type : *task->attributes) parts.attributes.push_back(attribute_row(type));
    if (project_.task_types) {
        for (const auto& type : *project_.task_types) {
            // Candidates are the project's attributes that the task does not carry, matched by id
            // and in the project's order: with A, B and C in the project and B on the task, A and
            // C remain.
            const bool on_task = task->attributes && std::any_of(task->attributes->begin(), task->attributes->end(),
                                                                 [&](const sdk::TaskType& t) { return t.id == type.id; });
            if (!on_task) parts.attribute_candidates.push_back(attribute_row(type));
        }
    }
    const auto value = schedule::from_task(task->start_date, task->start_time, task->end_date, task->end_time);
    const auto today = (clock_ ? clock_() : QDateTime::currentDateTime()).date();
    parts.has_dates = value.start_date || value.end_date;
    parts.overdue = schedule::overdue(value, done, today);
    const auto label = schedule::dates_label(value, today);
    // The right decides first. A user who may not set dates sees the plain label or a dash, even
    // for an overdue task, whose flag is set all the same. A user who may sees the prompt without
    // dates, the overdue phrase around the label, or the label alone.
    if (!can_dates()) parts.dates_text = label ? text(*label) : QStringLiteral("—");
    else if (!label) parts.dates_text = text(i18n::translate("task.dates"));
    else if (parts.overdue) parts.dates_text = text(i18n::translate_with("task.overdue", {{"label", *label}}));
    else parts.dates_text = text(*label);
    return parts;
}

// Compares the new snapshot with the held one group by group, one flag for each signal, so a view
// is not told about a value that stayed the same. A new field in RecordParts must join one of
// these comparisons if its view listens to the group's signal rather than to record_changed.
void TaskPanel::refresh_parts() {
    auto next = make_parts();
    const bool title = next.title != parts_.title;
    const bool description = next.description != parts_.description || next.description_empty != parts_.description_empty;
    const bool priority = next.priority != parts_.priority;
    const bool status = next.status != parts_.status || next.status_id != parts_.status_id ||
                        next.status_color != parts_.status_color || next.status_done != parts_.status_done;
    const bool author = next.author_name != parts_.author_name || next.author_avatar != parts_.author_avatar ||
                        next.created_text != parts_.created_text || next.has_parent != parts_.has_parent ||
                        next.parent_title != parts_.parent_title;
    const bool attributes = next.attributes != parts_.attributes || next.attribute_candidates != parts_.attribute_candidates;
    const bool dates = next.dates_text != parts_.dates_text || next.has_dates != parts_.has_dates ||
                       next.overdue != parts_.overdue;
    // The flags above need the old values, so the snapshot is stored after them. It is stored, and
    // the rows replaced, before the first signal, so that a slot reading any part gets the new
    // state.
    parts_ = std::move(next);
    if (attributes) {
        attribute_rows_.replace(parts_.attributes);
        candidate_rows_.replace(parts_.attribute_candidates);
    }
    if (title) Q_EMIT title_changed();
    if (description) Q_EMIT description_changed();
    if (priority) Q_EMIT priority_changed();
    if (status) Q_EMIT status_changed();
    if (author) Q_EMIT author_changed();
    if (dates) Q_EMIT dates_changed();
    // Sent even when no group differs. The pull request summary is in none of the comparisons and
    // attributes have no signal of their own here, so this is the one that covers them.
    Q_EMIT record_changed();
}

std::vector<ColumnRow> TaskPanel::make_columns() const {
    std::vector<ColumnRow> out;
    out.reserve(project_columns_.size());
    for (const auto& column : project_columns_)
        out.push_back({column.id, column.name, column.color.value_or(""), column.is_done});
    return out;
}

// Besides serving the views, this list is what set_project compares to see whether rights have
// changed. A right missing here could change without project_changed being sent on its account.
QVariantList TaskPanel::ability_flags() const {
    return {can_edit_title(), can_edit_description(), can_comment(),         can_delete(), can_priority(),
            can_dates(),      can_attributes(),       can_manage_attributes(), can_assign(), can_move(),
            can_attach()};
}

bool TaskPanel::can(std::string_view ability) const { return abilities::has(project_.abilities, ability); }

// The shared document takes part in the answer, so it can change while the project stays as it is.
// That is why text_editing_changed is also sent when the shared document starts or changes state.
// Comments have no such document and pass null below.
bool TaskPanel::can_edit_description() const {
    return task_abilities::text_edit_allowed(project_.abilities, false, shared_.get());
}

bool TaskPanel::can_comment() const { return task_abilities::text_edit_allowed(project_.abilities, true, nullptr); }

void TaskPanel::set_project(sdk::Project project, std::vector<sdk::Column> columns) {
    // The board hands its state over on every change of its own: only what differs notifies.
    // The relations and pull-request sections read the sync flag and the right to create tasks.
    const auto inputs = [this] {
        // The tuple holds values, not references, so the copy taken before the project is replaced
        // still shows the old state afterwards.
        return std::tuple{ability_flags(), project_.pull_requests_synced.value_or(false), can("tasks_create")};
    };
    const auto before = inputs();
    project_ = std::move(project);
    project_columns_ = std::move(columns);
    auto columns_list = make_columns();
    const bool changed = columns_list != columns_.records() || inputs() != before;
    columns_.replace(std::move(columns_list));
    // Runs before project_changed, so slots of that signal already see the current people rows.
    refresh_assignees();
    // The activity compares what its rows read (attribute names, more abilities) itself.
    activity_->set_project(project_, project_columns_);
    if (changed) Q_EMIT project_changed();
    // Needed even when nothing counted as changed above: the project's attribute list is not among
    // the compared inputs, yet the candidates are built from it. refresh_parts makes its own
    // comparison.
    refresh_parts();
}

// The members go in first, because set_project refreshes the assignees and takes the candidates
// from the model's member list.
void TaskPanel::take_board_state(sdk::Project project, std::vector<sdk::Column> columns,
                                 std::vector<sdk::UserBrief> member_users) {
    detail_->take_member_users(std::move(member_users));
    set_project(std::move(project), std::move(columns));
}

// 0 is a new comment, 1 a reply and 2 an edit. The two targets exclude each other: reply_to drops
// an edit and edit_comment drops a reply.
int TaskPanel::composer_mode() const {
    if (composer_.editing_comment) return 2;
    return composer_.replying_to ? 1 : 0;
}

// The author's label when there is an author, otherwise the guest name, and an empty string when
// neither is there or no reply is open.
QString TaskPanel::reply_name() const {
    if (!composer_.replying_to) return {};
    const auto& comment = *composer_.replying_to;
    if (comment.author) return text(comment.author->display_label());
    return text(comment.guest_name.value_or(""));
}

QString TaskPanel::reply_text() const { return composer_.replying_to ? text(composer_.replying_to->body) : QString(); }

bool TaskPanel::reply_has_author() const { return composer_.replying_to && composer_.replying_to->author; }

QVariant TaskPanel::reply_avatar() const {
    // Without an author an empty avatar, which views keep hidden (reply_has_author).
    if (!reply_has_author()) return QVariant::fromValue(avatar::PersonAvatar{});
    return QVariant::fromValue(avatar::user_avatar(*composer_.replying_to->author, 22.0 * ui::scale()));
}

// Ignored while a comment is being sent, so the target cannot change under a request that is still
// waiting for its answer.
void TaskPanel::reply_to(const QString& comment_id) {
    if (composer_.sending) return;
    const auto comment = detail_comment(*detail_, comment_id);
    if (!comment) return;
    composer_.replying_to = *comment;
    // Coming from an edit, the composer holds the old comment's text, which must not be sent as
    // the reply, so it is cleared. A draft of a new comment stays and becomes the reply. The
    // exchange empties the edit before the signal goes out, so a slot does not see both targets.
    if (std::exchange(composer_.editing_comment, std::nullopt)) Q_EMIT composer_cleared();
    Q_EMIT composer_focus_requested();
    Q_EMIT composer_changed();
}

// Replaces whatever stands in the composer, a draft included, with the comment's content. The rich
// document is passed when the comment has one, and the plain body goes along in both cases. Like a
// reply, it is refused during sending.
void TaskPanel::edit_comment(const QString& comment_id) {
    if (composer_.sending) return;
    const auto comment = detail_comment(*detail_, comment_id);
    if (!comment) return;
    composer_.replying_to.reset();
    std::optional<sdk::Json> document;
    if (comment->body_doc) {
        document = sdk::Json::object();
        for (const auto& [key, value] : *comment->body_doc) (*document)[key] = value;
    }
    comment_editor_.set_content(document, comment->body);
    comment_tools_.refresh();
    composer_.editing_comment = *comment;
    Q_EMIT composer_focus_requested();
    Q_EMIT composer_changed();
}

// The dialog needs an item to open over and takes the root given to attach_keys. Before that call,
// or when the root is not a QQuickItem, the request does nothing. The revert and run log dialogs
// below follow the same rule.
void TaskPanel::confirm_delete_comment(const QString& comment_id) {
    auto* over = qobject_cast<QQuickItem*>(keys_root_.data());
    if (!over) return;
    comment_actions::confirm_delete(over, detail_, comment_id.toStdString());
}

void TaskPanel::confirm_revert(const QString& event_id) {
    // Over the panel, not the change's row: the row may be rebuilt or folded while it is open.
    auto* over = qobject_cast<QQuickItem*>(keys_root_.data());
    if (!over) return;
    activity::open_revert_dialog(over, detail_, event_id.toStdString());
}

void TaskPanel::open_run_log(const QString& run_id) {
    auto* over = qobject_cast<QQuickItem*>(keys_root_.data());
    if (!over) return;
    run_log::open_dialog(over, project_.slug, run_id.toStdString(), api_);
}

// Leaving a reply drops the target but keeps the typed text, which is the user's own and turns
// into a draft of a new comment. Leaving an edit clears the text as well, because it belongs to
// the comment that was being edited.
void TaskPanel::cancel_reply() {
    if (composer_.sending) return;
    const bool was_edit = composer_.editing_comment.has_value();
    if (!was_edit && !composer_.replying_to) return;
    composer_ = {};
    if (was_edit) Q_EMIT composer_cleared();
    Q_EMIT composer_changed();
}

// Notifies on each call without comparing, since the status consists of callables, which have no
// useful equality.
void TaskPanel::set_description_status(task_zen::DescriptionStatus status) {
    description_status_ = std::move(status);
    Q_EMIT description_status_changed();
}

void TaskPanel::set_dial(std::optional<priority_dial::DialState> dial) {
    if (dial == dial_) return;
    dial_ = dial;
    Q_EMIT dial_changed();
}

// The dial starts from the held priority and not in a drag, so releasing the pointer straight away
// commits nothing. The centre is worked out from the click, the window size and the interface
// scale.
void TaskPanel::open_dial(QPointF click, QSizeF window) {
    if (!detail_->has_task()) return;
    set_dial(priority_dial::DialState{priority_dial::clamp_center(click, window, ui::scale()), priority(), false});
}

// press works on the dial in place, so it gets a copy. The copy is kept when press reports a
// change and thrown away otherwise; move_dial does the same.
void TaskPanel::press_dial(QPointF pointer) {
    auto dial = dial_;
    if (priority_dial::press(dial, pointer)) {
        dial_ = dial;
        Q_EMIT dial_changed();
    }
}

void TaskPanel::move_dial(QPointF pointer) {
    auto dial = dial_;
    if (priority_dial::move(dial, pointer, false)) {
        dial_ = dial;
        Q_EMIT dial_changed();
    }
}

// A release counts when a drag is under way. commit_priority then ends the drag, so a second
// release does not send the value again.
void TaskPanel::release_dial() {
    if (dial_ && dial_->dragging) commit_priority(int(dial_->value));
}

void TaskPanel::close_dial() { set_dial(std::nullopt); }

// The open dial shows the value at once, ahead of the model's answer. A value of 7 leaves the dial
// open at 7 with the drag ended; 0 closes it. The model is told in both cases, also when no dial
// is open.
void TaskPanel::commit_priority(int value) {
    if (!can_priority()) return;
    if (dial_) {
        auto dial = *dial_;
        dial.dragging = false;
        dial.value = value;
        set_dial(value == 0 ? std::nullopt : std::optional(dial));
    }
    detail_->set_priority(value);
}

void TaskPanel::clear_priority() {
    // Sent whatever the held priority is, and the dial is left as it stands.
    if (!can_priority()) return;
    detail_->clear_priority();
}

// One press undoes one layer: an open dial closes first and the panel stays, and the next press
// can ask for the panel itself to close.
void TaskPanel::escape() {
    if (dial_) {
        close_dial();
        return;
    }
    // Escape in a composer holding a draft only leaves the composer: nothing keeps a comment's
    // text once the panel goes, so closing would lose it.
    if (comment_editor_.focused() && !task::composer_is_empty(comment_editor_.core().document)) return;
    Q_EMIT close_requested();
}

// No pointer comes back when no confirmation was opened. After the user confirms, the panel does
// not delete anything itself: it passes the request on as its own signal for the owner to carry
// out.
void TaskPanel::confirm_delete(QQuickItem* over) {
    auto* confirm = delete_confirm::confirm_delete(over, *detail_, project_.abilities, this);
    if (!confirm) return;
    connect(confirm, &delete_confirm::DeleteConfirm::delete_requested, this, &TaskPanel::delete_requested);
}

void TaskPanel::retry() { detail_->reload(); }

void TaskPanel::commit_title(const QString& value) {
    if (!can_edit_title()) return;
    detail_->commit_title(value);
}

void TaskPanel::toggle_attribute(const QString& id) {
    if (!can_attributes()) return;
    detail_->toggle_attribute(project_.task_types, id.toStdString());
}

void TaskPanel::toggle_assignee(const QString& id) {
    if (!can_assign()) return;
    detail_->toggle_assignee(id.toStdString());
}

// Asks the owner to make the move and changes nothing here. The shown status follows when the
// task's record comes back with the new column.
void TaskPanel::move_to_column(const QString& column_id) { Q_EMIT move_requested(column_id); }

void TaskPanel::copy_id() { clipboard::copy_with_toast(task_id_); }

void TaskPanel::copy_link() { clipboard::copy_with_toast(link().toStdString()); }

// The form is the panel's until its dialog closes and releases it (a save under way keeps it
// until the answer, which still adds the attribute while the panel lives).
attribute_dialog::AttributeForm* TaskPanel::new_attribute_form() {
    auto* form = new attribute_dialog::AttributeForm(api_, project_.slug, std::nullopt, this);
    QPointer<TaskPanel> self(this);
    connect(form, &attribute_dialog::AttributeForm::saved, this, [self](const sdk::TaskType& type) {
        if (!self) return;
        // This path does not go through set_project, so what that method would do has to be done
        // here: the activity gets the project again for its attribute names, and the parts are
        // rebuilt to show the new attribute.
        self->detail_->apply_new_attribute(self->project_.task_types, type);
        self->activity_->set_project(self->project_, self->project_columns_);
        self->refresh_parts();
    });
    return form;
}

// One zen view at a time, and none before the task has loaded. zen_ is set before the host and the
// views are told, so a slot that asks for it finds it.
void TaskPanel::enter_zen(bool is_comment) {
    if (zen_ || !detail_->has_task()) return;
    zen_ = new task_zen::TaskZen(this, is_comment, prefs::current().has_seen_zen_hint, now_instant(), this);
    connect(zen_, &task_zen::TaskZen::hint_dismissed, this, [] { prefs::mark_zen_hint_seen(); });
    task_zen::ZenHost::global()->opened(zen_);
    Q_EMIT zen_changed();
}

void TaskPanel::leave_zen() {
    if (!zen_) return;
    // The member is cleared before the signal, so views see that zen mode is over and a nested
    // call returns at the first check. The local pointer keeps the object in reach for the steps
    // that follow.
    auto* zen = zen_;
    zen_ = nullptr;
    // The view puts the editor back in the panel on this signal (and the zen view goes).
    Q_EMIT zen_changed();
    task_zen::ZenHost::global()->closed(zen);
    // The keyboard goes back to the panel's own editor of that mode, in editing mode when the
    // user may write there.
    auto& core = (zen->is_comment() ? comment_editor_ : description_editor_).core();
    if (core.editable) core.start_editing();
    else if (core.on_request_focus) core.on_request_focus();
    // Deleted later rather than at once: its mode was still read just above, and this call may
    // itself come from one of its signal handlers or from a view that is still using it.
    zen->deleteLater();
}

// Without a task the field keeps its value, so a schedule is not wiped by a moment with no record.
void TaskPanel::sync_schedule() {
    const auto& task = detail_->task();
    if (!task) return;
    schedule_.set_value(schedule::from_task(task->start_date, task->start_time, task->end_date, task->end_time));
}

// Rebuilds all the lists of people in one go: shown and folded assignees, the candidates of the
// menu, and the header strip of agents. It works on local rows and touches the members only at the
// end, once something is known to differ.
void TaskPanel::refresh_assignees() {
    const auto& task = detail_->task();
    auto entries = assignees::entries(task ? task->assignees : std::nullopt, detail_->agent_runs());
    assignees::order(entries);
    // In the wide layout the limit equals the number of entries, so none has to fold. The other
    // layouts take their limit from assignee_limit, and the rest goes to the folded group.
    const auto [shown, folded] = assignees::split(
        entries, layout() == PanelLayout::Wide ? entries.size() : std::size_t(assignee_limit(layout())));
    // One instant for the whole refresh, so the running times in different rows are measured
    // against the same moment.
    const auto now = now_instant();
    std::vector<PersonRow> shown_rows, folded_rows;
    const double shown_size = layout() == PanelLayout::Wide ? card_avatar : pill_avatar;
    for (const auto& entry : shown) {
        auto row = person_row(entry.user, entry.activity, now, shown_size);
        // The row's log control opens the agent's first pending or running run.
        if (const auto* run = assignees::active_run(entry.user.id, detail_->agent_runs())) row.run_id = text(run->id);
        shown_rows.push_back(std::move(row));
    }
    // With five folded assignees, rows 0, 1 and 2 get a stack avatar and rows 3 and 4 do not. That
    // mark is what selects the rows of folded_stack_ further down.
    for (std::size_t i = 0; i < folded.size(); ++i) {
        auto row = person_row(folded[i].user, folded[i].activity, now, menu_avatar);
        // The first three stand in the folded group's stack, at the pills' size.
        if (i < 3) row.stack_avatar = avatar::stack_item(folded[i].user, pill_avatar * ui::scale());
        folded_rows.push_back(std::move(row));
    }
    const auto candidates = assignees::unassigned_members(detail_->member_users(),
                                                          task ? task->assignees : std::nullopt);
    std::vector<PersonRow> agents, people;
    // An agent candidate shows what it is doing in this task (running, queued, done …).
    for (const auto& user : candidates.agents)
        agents.push_back(person_row(user, assignees::activity_of(user, detail_->agent_runs()), now, menu_avatar));
    for (const auto& user : candidates.people) people.push_back(person_row(user));
    const int working = int(assignees::working_count(entries));
    // The strip: nothing while no task is held.
    const auto task_agents = task ? assignees::task_agents(detail_->member_users(), task->assignees, detail_->agent_runs())
                                  : std::vector<assignees::TaskAgent>{};
    std::vector<PersonRow> strip;
    // The strip stops at header_agent_limit and the rest is given as a number: with a limit of 5,
    // seven agents would make five rows and an overflow of 2.
    for (std::size_t i = 0; i < task_agents.size() && i < std::size_t(header_agent_limit); ++i) {
        const auto& agent = task_agents[i];
        // The agent's own runs are used here, not the whole run list of the task as for the
        // candidates. The first of them is the one the row's log control opens.
        auto row = person_row(agent.user, assignees::activity_of(agent.user, agent.runs), now, pill_avatar);
        row.active = agent.active;
        if (!agent.runs.empty()) row.run_id = text(agent.runs.front().id);
        strip.push_back(std::move(row));
    }
    // The sizes are compared before subtracting because they are unsigned: three agents against a
    // limit of five would otherwise wrap to a huge number instead of giving 0.
    const int overflow = int(task_agents.size() > header_agent_limit ? task_agents.size() - header_agent_limit : 0);
    // Runs, members, layout, language and project changes all lead here, often with the same
    // outcome, so equal rows end the call without a signal. The stack is not compared, since it is
    // derived from the folded rows, which are.
    if (shown_rows == assignees_.records() && folded_rows == folded_.records() && agents == agent_candidates_.records() &&
        people == people_candidates_.records() && working == working_ && strip == header_agents_.records() &&
        overflow == agents_overflow_)
        return;
    // Each list tells its views only which rows changed.
    assignees_.replace(std::move(shown_rows));
    // Copied out of the folded rows, so it has to happen before they are moved into their own
    // list.
    std::vector<PersonRow> stack;
    for (const auto& row : folded_rows)
        if (row.stack_avatar) stack.push_back(row);
    folded_stack_.replace(std::move(stack));
    folded_.replace(std::move(folded_rows));
    agent_candidates_.replace(std::move(agents));
    people_candidates_.replace(std::move(people));
    header_agents_.replace(std::move(strip));
    working_ = working;
    agents_overflow_ = overflow;
    Q_EMIT assignees_changed();
}

// ---------------------------------------------------------------------------------------------
// The editors

void TaskPanel::wire_editors() {
    using rich_text::RichEditorEvent;
    // The description shows the record until the user starts editing it; the composer is
    // always editing.
    description_editor_.set_has_editing_mode(true);
    description_editor_.set_placeholder(QString::fromStdString(i18n::translate("task.description_placeholder")));
    comment_editor_.set_placeholder(QString::fromStdString(i18n::translate("task.comment_placeholder")));
    for (auto* editor : {&description_editor_, &comment_editor_}) {
        // Shared by both editors: the form works on the editor that asked, and the view is asked
        // to show it. When no form can be made, no signal goes out.
        editor->core().on_open_link_dialog = [this, editor](const std::optional<std::string>&) {
            if (auto* form = rich_text::LinkForm::open(editor->core(), this)) Q_EMIT link_dialog_requested(form);
        };
    }
    connect(&description_editor_, &rich_text::RichEditor::editor_event, this, [this](RichEditorEvent event) {
        // A picture paste becomes a file upload and leaves the text alone, so neither the saver
        // nor the tools hear of it. Other events go to the saver first.
        if (event == RichEditorEvent::PasteImages) {
            paste_images();
            return;
        }
        description_saver_.on_event(event);
        description_tools_.refresh();
    });
    connect(&comment_editor_, &rich_text::RichEditor::editor_event, this, [this](RichEditorEvent event) {
        switch (event) {
        case RichEditorEvent::Submit:
            submit_comment();
            break;
        case RichEditorEvent::PasteImages:
            paste_images();
            return;
        default:
            break;
        }
        comment_tools_.refresh();
    });
    // reply_to and cancel_reply do not touch the editor themselves. They send this signal when the
    // text of an edited comment has to go, and the emptying is done here.
    connect(this, &TaskPanel::composer_cleared, this, [this] {
        comment_editor_.set_content(std::nullopt, {});
        comment_tools_.refresh();
    });
    // Both a new load state and new rights can change what the description editor shows or allows,
    // so both lead to the same binding, which can be run again at any time.
    connect(detail_, &task::TaskDetail::changed, this, &TaskPanel::bind_description);
    connect(this, &TaskPanel::project_changed, this, &TaskPanel::bind_description);
    // Connected after bind_description on purpose: Qt calls slots in the order they were
    // connected, so views hear of the new right after the editors have been set to match it.
    connect(this, &TaskPanel::project_changed, this, &TaskPanel::text_editing_changed);
    // While the shared description holds a loaded document it broadcasts and saves every edit;
    // a PATCH of the whole description beside it would overwrite what the others typed.
    description_saver_.set_shared_live(
        [this] { return shared_ && shared_->load_state() == task::LoadState::Loaded; });
    // The model may already hold a task given at construction, in which case waiting for its next
    // signal would leave the editor empty.
    bind_description();
}

void TaskPanel::bind_description() {
    // The binding sets first_load_seen_ itself, so the old value is kept to spot the single change
    // from false to true.
    const bool seen_before = first_load_seen_;
    description_editor::bind(*detail_, project_.abilities, description_editor_, comment_editor_, first_load_seen_,
                             shared_.get());
    // The shared description starts once, on that change. Starting it makes the editor read-only,
    // so the offer just below returns early and is repeated when the shared document changes
    // state. With no signed-in user nothing is started, and the draft can be offered in this same
    // call.
    if (first_load_seen_ && !seen_before) start_shared_description();
    offer_description_draft();
    description_tools_.refresh();
}

void TaskPanel::offer_description_draft() {
    // Until then the editor shows what is still loading: the shared document would replace it.
    if (draft_offered_ || !first_load_seen_ || !description_editor_.editable()) return;
    // Set before the draft is looked up, so there is one offer per panel whether or not a draft
    // exists, and the events raised below cannot bring a second one.
    draft_offered_ = true;
    auto draft = description::drafts::take(description::drafts::current_user(), project_.slug, task_id_);
    auto& core = description_editor_.core();
    // Three documents decide: the draft, the base it was typed on, and the baseline now in the
    // editor. Draft B on base A is restored while the baseline is still A. If the baseline is B
    // already, nothing is left to do and the call ends silently. If it has become C, the draft is
    // dropped with a warning.
    if (!draft || sdk::json_equal(draft->document, core.baseline)) return;
    // Someone changed the description since the draft was typed: putting it back would replace
    // their text unseen.
    if (!sdk::json_equal(draft->base, core.baseline)) {
        view_notice::show(view_notice::Kind::Warning, "task.description_draft_dropped");
        return;
    }
    // The baseline stays what the server holds, so the text counts as unsaved.
    const sdk::Json baseline = core.baseline;
    description_editor_.set_content(draft->document, {});
    core.baseline = baseline;
    // Raised by hand so that the restored text goes through the same handling as typing does, the
    // saver and the tools included.
    if (core.on_event) core.on_event(rich_text::RichEditorEvent::Changed);
    view_notice::show(view_notice::Kind::Info, "task.description_draft_restored");
}

void TaskPanel::start_shared_description() {
    // A lookup already present in the setup is kept; the default asks the global session each time
    // it is called.
    if (!shared_setup_.user) {
        shared_setup_.user = []() -> std::optional<sdk::UserBrief> {
            auto* session = session::Session::global();
            return session ? session->user() : std::nullopt;
        };
    }
    const auto user = shared_setup_.user();
    // Without a user there is no one to show as a peer, so shared_ stays null and the panel's
    // saver alone looks after the description.
    if (!user) return;
    // The local user as the others' cursors show it.
    sdk::Json record = sdk::Json::object();
    record["id"] = user->id;
    record["name"] = user->display_label();
    record["color"] = avatar::user_color_hex(*user);
    auto options = shared_setup_.options;
    if (!options.api) options.api = api_;
    // An earlier shared description goes before the new one is made, since both would work on the
    // same description_editor_.
    shared_.reset();
    shared_ = std::make_unique<task::SharedDescription>(project_.id, project_.slug, task_id_, &description_editor_,
                                                        can("tasks_description"), std::move(record),
                                                        std::move(options));
    connect(shared_.get(), &task::SharedDescription::state_changed, this, &TaskPanel::on_shared_state_changed);
    connect(shared_.get(), &task::SharedDescription::excerpt, this, &TaskPanel::on_shared_excerpt);
    connect(shared_.get(), &task::SharedDescription::sync_status_changed, this, &TaskPanel::description_status_updated);
    connect(shared_.get(), &task::SharedDescription::state_changed, this, &TaskPanel::description_status_updated);
    connect(shared_.get(), &task::SharedDescription::peers_changed, this, &TaskPanel::description_status_updated);
    connect(shared_.get(), &task::SharedDescription::content_replaced, this, [this] { description_tools_.refresh(); });
    // The status functions below hold this raw pointer, so they are valid just as long as shared_
    // owns the object. finish_description therefore empties the status before it gives the object
    // away.
    auto* shared = shared_.get();
    set_description_status({
        // Until it has loaded (or when the user may not write), the panel's saver has the text.
        .live = [shared] { return shared->writable() && shared->load_state() == task::LoadState::Loaded; },
        .saving = [shared] { return shared->saving(); },
        .peers =
            [shared] {
                std::vector<task_zen::Peer> peers;
                for (const auto& peer : shared->peers()) peers.push_back({peer.name, peer.color});
                return peers;
            },
    });
    // Read-only until the shared document has loaded (its state change opens it again).
    description_editor_.set_editable(false);
    Q_EMIT text_editing_changed();
}

void TaskPanel::on_shared_state_changed() {
    // Comes before the draft offer, which returns at once while the editor is read-only.
    description_editor_.set_editable(first_load_seen_ && can_edit_description());
    offer_description_draft();
    description_tools_.refresh();
    Q_EMIT text_editing_changed();
}

// Puts the new excerpt into a copy of the task and hands the whole copy back, so the other fields
// stay as they were. Within this method the parameter hides the text() helper.
void TaskPanel::on_shared_excerpt(const QString& text) {
    if (!detail_->has_task()) return;
    sdk::Task task = *detail_->task();
    task.excerpt = text.toStdString();
    detail_->set_task(std::move(task));
}

void TaskPanel::finish_description() {
    // The saver's check must not reach back into the panel while its members go.
    if (!shared_) {
        description_saver_.set_shared_live({});
        return;
    }
    // Asked now, because the object is moved away at the end and the choice of saver depends on
    // the answer.
    const bool loaded = shared_->load_state() == task::LoadState::Loaded;
    // The zen view may still ask for the status: it no longer comes from the entity.
    description_status_ = {};
    // Loaded: the shared description saves what was typed, the saves still queued included.
    // Otherwise the saver, going with the panel, sends a changed description through the task
    // model.
    description_saver_.set_shared_live(loaded ? std::function<bool()>([] { return true; }) : std::function<bool()>());
    task::SharedDescription::close_and_release(std::move(shared_));
}

void TaskPanel::submit_comment() {
    QPointer<TaskPanel> self(this);
    // The answer can arrive after the panel has gone, hence the guarded pointer. The editor opens
    // again whatever the outcome; after a failure the text and the reply or edit target remain, so
    // the user can send again.
    const bool submitted = task::submit_comment(*detail_, composer_, comment_editor_.core().document, [self](bool ok) {
        if (!self) return;
        self->comment_editor_.set_editable(true);
        if (ok) {
            // Sent: start afresh (no history into the sent text).
            self->composer_.editing_comment.reset();
            self->composer_.replying_to.reset();
            self->comment_editor_.set_content(std::nullopt, {});
        }
        self->comment_tools_.refresh();
        Q_EMIT self->composer_focus_requested();
        self->composer_updated();
    });
    // Nothing was sent, so no answer will come to unlock the editor; it must stay as it is.
    if (!submitted) return;
    // What was typed stays, read-only, until the answer.
    comment_editor_.set_editable(false);
    comment_tools_.refresh();
    composer_updated();
}

// False when the clipboard has nothing to read; otherwise the result of the clipboard helper,
// which gets the rights, a way to show messages and a way to attach files. The attaching callback
// checks that the panel still lives, and moves names and bytes so that large pictures are not
// copied.
bool TaskPanel::paste_images() {
    rich_text::clipboard::SystemClipboard clipboard;
    const auto item = clipboard.read();
    if (!item) return false;
    QPointer<TaskPanel> self(this);
    rich_text::clipboard::PictureTarget target{
        .abilities = ability_record(project_.abilities),
        .toast =
            [](bool warning, const std::string& message) {
                view_notice::show_text(warning ? view_notice::Kind::Warning : view_notice::Kind::Info,
                                       QString::fromStdString(message));
            },
        .attach_files =
            [self](std::vector<rich_text::clipboard::PictureFile> pictures) {
                if (!self) return;
                std::vector<uploads::FileSource> files;
                for (auto& picture : pictures)
                    files.emplace_back(uploads::MemoryFile{std::move(picture.name), std::move(picture.bytes)});
                self->attach_files(std::move(files));
            },
    };
    return rich_text::clipboard::paste_images(item->entries, target, QDateTime::currentDateTime());
}

// Made on first request and owned by the panel; later calls return the same section.
relations_view::RelationsSection* TaskPanel::relations() {
    if (relations_) return relations_;
    relations_ = new relations_view::RelationsSection(api_, detail_->project_slug(), task_id_, {}, this);
    connect(relations_, &relations_view::RelationsSection::open_task_requested, this, &TaskPanel::open_task_requested);
    connect(relations_, &relations_view::RelationsSection::children_on_board_requested, this,
            &TaskPanel::show_children_on_board);
    // Called once by hand, since the project may not change for a long time, and then on each
    // project_changed. The connection uses the section as its receiver, so it ends with the
    // section. The rights and columns passed here are among the things set_project compares.
    auto follow = [this] { relations_->set_context(project_columns_, can_dates(), can("tasks_create")); };
    connect(this, &TaskPanel::project_changed, relations_, follow);
    follow();
    return relations_;
}

pull_requests::PullRequestSection* TaskPanel::pull_requests() {
    if (pull_requests_) return pull_requests_;
    pull_requests_ = new pull_requests::PullRequestSection(detail_, this);
    // The same pattern as for the relations: one direct call, then one for each project change.
    // The sync flag counts as false while the project does not state it, the same reading as in
    // set_project.
    auto follow = [this] {
        pull_requests_->set_context(can_attributes(), project_.pull_requests_synced.value_or(false));
    };
    connect(this, &TaskPanel::project_changed, pull_requests_, follow);
    follow();
    return pull_requests_;
}

}  // namespace task_panel
