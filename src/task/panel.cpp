#include "task/panel.h"

#include <algorithm>

#include <QDateTime>
#include <QGuiApplication>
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
#include "kit/layers.h"
#include "prefs.h"
#include "profile.h"
#include "qml_prepare.h"
#include "rich_text/model.h"
#include "rich_text/unicode.h"
#include "session.h"
#include "task/assignees.h"
#include "task/attribute_dialog.h"
#include "task/delete_confirm.h"

namespace task_panel {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

sdk::Instant now_instant() {
    const auto now = QDateTime::currentDateTimeUtc();
    return sdk::Instant::from_unix(now.toSecsSinceEpoch(), (now.toMSecsSinceEpoch() % 1000) * 1000000);
}

// {id, name, is_agent, working, avatar, status, tone}: status is "" for people. The avatar at
// `size` logical pixels (before the interface scale).
QVariantMap person_row(const sdk::UserBrief& user, const assignees::AgentActivity& activity,
                       const sdk::Instant& now, double size) {
    QVariantMap row;
    row.insert("id", text(user.id));
    row.insert("name", text(user.display_label()));
    row.insert("is_agent", user.is_agent);
    row.insert("working", activity.tag == assignees::ActivityTag::Working);
    row.insert("avatar", QVariant::fromValue(avatar::user_avatar(user, size * ui::scale())));
    const auto status = assignees::run_status(activity, now);
    row.insert("status", status ? text(status->text) : QString());
    row.insert("tone", status ? int(status->tone) : int(assignees::StatusTone::Muted));
    return row;
}

// The avatar rows of the menus (add and folded) are 20 px; the pills 22, the wide cards 28.
constexpr double menu_avatar = 20, pill_avatar = 22, card_avatar = 28;

QVariantMap person_row(const sdk::UserBrief& user) { return person_row(user, {}, {}, menu_avatar); }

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
    sdk::Json document = sdk::Json::object();
    for (const auto& [key, value] : *task.body_doc) document[key] = value;
    const auto blocks = rich_text::RichDocument::from_json(document);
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

qint64 until_next_day(const QDateTime& now) {
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), now.timeZone());
    return std::max<qint64>(1, now.msecsTo(midnight));
}

TaskPanel::TaskPanel(std::shared_ptr<sdk::ApiClient> api, sdk::Project project, std::vector<sdk::Column> columns,
                     std::string task_id, std::optional<sdk::Task> initial, task::TaskDetailOptions options,
                     QObject* parent)
    : QObject(parent),
      api_(api),
      project_(std::move(project)),
      columns_(std::move(columns)),
      task_id_(task_id),
      detail_(new task::TaskDetail(api, project_.slug, task_id, project_.id, std::move(initial), options, this)),
      attribute_rows_(attribute_roles()),
      candidate_rows_(attribute_roles()) {
    connect(detail_, &task::TaskDetail::changed, this, &TaskPanel::load_state_changed);
    connect(detail_, &task::TaskDetail::record_changed, this, [this] {
        profile::ScopedSpan span("task");
        sync_schedule();
        refresh_assignees();
        refresh_parts();
    });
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
    midnight_timer_.setSingleShot(true);
    connect(&midnight_timer_, &QTimer::timeout, this, [this] {
        refresh_parts();
        arm_midnight_timer();
    });
    arm_midnight_timer();
    columns_list_ = make_columns();
    parts_ = make_parts();
    attribute_rows_.reset(parts_.attributes);
    candidate_rows_.reset(parts_.attribute_candidates);
    sync_schedule();
    refresh_assignees();
}

TaskPanel::~TaskPanel() {
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
}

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

void TaskPanel::attach_keys(QObject* root) {
    if (!root) return;
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
    keys_root_ = root;
    kit::Keymap::instance().attach(root, &key_context_);
}

void TaskPanel::fill_status_menu(kit::PopupMenu* menu) {
    if (!menu) return;
    const auto& task = detail_->task();
    const std::string current = task ? task->column_id : std::string();
    QPointer<TaskPanel> self(this);
    for (const auto& column : columns_) {
        menu->add_action({.checked = !current.empty() && column.id == current,
                          .on_activate = [self, id = column.id] {
                              if (self) self->move_to_column(text(id));
                          },
                          .key = text(column.id),
                          .custom = status_option(column)});
    }
}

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

QString TaskPanel::short_id() const {
    const auto code_points = text(task_id_).toUcs4();
    const auto head = code_points.mid(0, 8);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(head.constData()), head.size());
}

QString TaskPanel::link() const {
    return text(session::api_base_url() + "/p/" + project_.slug + "/tasks/" + task_id_);
}

TaskPanel::RecordParts TaskPanel::make_parts() const {
    RecordParts parts;
    const auto& task = detail_->task();
    if (!task) {
        parts.dates_text = can_dates() ? text(i18n::translate("task.dates")) : QStringLiteral("—");
        return parts;
    }
    parts.title = text(task->title);
    parts.description = text(task->body);
    parts.description_empty = description_is_empty(*task);
    parts.priority = int(std::max<std::int64_t>(0, std::min<std::int64_t>(task->priority, 10)));
    bool done = false;
    for (const auto& column : columns_) {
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
    if (!can_dates()) parts.dates_text = label ? text(*label) : QStringLiteral("—");
    else if (!label) parts.dates_text = text(i18n::translate("task.dates"));
    else if (parts.overdue) parts.dates_text = text(i18n::translate_with("task.overdue", {{"label", *label}}));
    else parts.dates_text = text(*label);
    return parts;
}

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
    Q_EMIT record_changed();
}

QVariantList TaskPanel::make_columns() const {
    QVariantList out;
    for (const auto& column : columns_) {
        QVariantMap entry;
        entry.insert("id", text(column.id));
        entry.insert("name", text(column.name));
        entry.insert("color", text(column.color.value_or("")));
        entry.insert("is_done", column.is_done);
        out.append(entry);
    }
    return out;
}

QVariantList TaskPanel::ability_flags() const {
    return {can_edit_title(), can_edit_description(), can_comment(),         can_delete(), can_priority(),
            can_dates(),      can_attributes(),       can_manage_attributes(), can_assign(), can_move()};
}

bool TaskPanel::can(std::string_view ability) const { return abilities::has(project_.abilities, ability); }

void TaskPanel::set_project(sdk::Project project, std::vector<sdk::Column> columns) {
    // The board hands its state over on every change of its own: only what differs notifies.
    const auto abilities_before = ability_flags();
    project_ = std::move(project);
    columns_ = std::move(columns);
    auto columns_list = make_columns();
    const bool changed = columns_list != columns_list_ || ability_flags() != abilities_before;
    columns_list_ = std::move(columns_list);
    refresh_assignees();
    if (changed) Q_EMIT project_changed();
    refresh_parts();
}

void TaskPanel::take_board_state(sdk::Project project, std::vector<sdk::Column> columns,
                                 std::vector<sdk::UserBrief> member_users) {
    detail_->take_member_users(std::move(member_users));
    set_project(std::move(project), std::move(columns));
}

int TaskPanel::composer_mode() const {
    if (composer_.editing_comment) return 2;
    return composer_.replying_to ? 1 : 0;
}

QString TaskPanel::reply_name() const {
    if (!composer_.replying_to) return {};
    const auto& comment = *composer_.replying_to;
    if (comment.author) return text(comment.author->display_label());
    return text(comment.guest_name.value_or(""));
}

QString TaskPanel::reply_text() const { return composer_.replying_to ? text(composer_.replying_to->body) : QString(); }

bool TaskPanel::reply_has_author() const { return composer_.replying_to && composer_.replying_to->author; }

QVariant TaskPanel::reply_avatar() const {
    if (!reply_has_author()) return {};
    return QVariant::fromValue(avatar::user_avatar(*composer_.replying_to->author, 22.0 * ui::scale()));
}

void TaskPanel::set_composer_comment(std::optional<sdk::TaskComment> task::ComposerState::*field,
                                     const QString& comment_id) {
    const auto id = comment_id.toStdString();
    const auto& comments = detail_->comments();
    const auto found = std::find_if(comments.begin(), comments.end(), [&](const auto& c) { return c.id == id; });
    if (found == comments.end()) return;
    composer_.*field = *found;
    Q_EMIT composer_changed();
}

void TaskPanel::reply_to(const QString& comment_id) { set_composer_comment(&task::ComposerState::replying_to, comment_id); }

void TaskPanel::edit_comment(const QString& comment_id) {
    set_composer_comment(&task::ComposerState::editing_comment, comment_id);
}

void TaskPanel::cancel_reply() {
    const bool was_edit = composer_.editing_comment.has_value();
    if (!was_edit && !composer_.replying_to) return;
    composer_ = {};
    if (was_edit) Q_EMIT composer_cleared();
    Q_EMIT composer_changed();
}

void TaskPanel::set_description_status(task_zen::DescriptionStatus status) {
    description_status_ = std::move(status);
    Q_EMIT description_status_changed();
}

void TaskPanel::set_attach_handler(std::function<void(std::vector<uploads::FileSource>)> handler) {
    attach_handler_ = std::move(handler);
}

void TaskPanel::set_dial(std::optional<priority_dial::DialState> dial) {
    if (dial == dial_) return;
    dial_ = dial;
    Q_EMIT dial_changed();
}

void TaskPanel::open_dial(QPointF click, QSizeF window) {
    if (!detail_->has_task()) return;
    set_dial(priority_dial::DialState{priority_dial::clamp_center(click, window, ui::scale()), priority(), false});
}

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

void TaskPanel::release_dial() {
    if (dial_ && dial_->dragging) commit_priority(int(dial_->value));
}

void TaskPanel::close_dial() { set_dial(std::nullopt); }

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

void TaskPanel::escape() {
    if (dial_) close_dial();
    else Q_EMIT close_requested();
}

void TaskPanel::confirm_delete(QQuickItem* over) {
    auto* confirm = delete_confirm::confirm_delete(over, *detail_, project_.abilities, this);
    if (!confirm) return;
    connect(confirm, &delete_confirm::DeleteConfirm::delete_requested, this, &TaskPanel::delete_requested);
}

void TaskPanel::drop_urls(const QList<QUrl>& urls) {
    std::vector<uploads::FileSource> files;
    for (const auto& url : urls) {
        if (!url.isLocalFile()) continue;
        files.push_back(uploads::LocalFile{url.toLocalFile().toStdString()});
    }
    if (!files.empty()) attach_files(std::move(files));
}

void TaskPanel::attach_files(std::vector<uploads::FileSource> files) {
    QStringList names;
    for (const auto& file : files) {
        if (const auto* local = std::get_if<uploads::LocalFile>(&file)) names.append(text(local->path));
        else names.append(text(std::get<uploads::MemoryFile>(file).name));
    }
    Q_EMIT files_taken(names);
    if (attach_handler_) attach_handler_(std::move(files));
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

void TaskPanel::move_to_column(const QString& column_id) { Q_EMIT move_requested(column_id); }

void TaskPanel::copy_id() { clipboard::copy_with_toast(task_id_); }

void TaskPanel::copy_link() { clipboard::copy_with_toast(link().toStdString()); }

// The form lives with the panel: its dialog still reads it while it closes.
attribute_dialog::AttributeForm* TaskPanel::new_attribute_form() {
    auto* form = new attribute_dialog::AttributeForm(api_, project_.slug, std::nullopt, this);
    QPointer<TaskPanel> self(this);
    connect(form, &attribute_dialog::AttributeForm::saved, this, [self](const sdk::TaskType& type) {
        if (!self) return;
        self->detail_->apply_new_attribute(self->project_.task_types, type);
        self->refresh_parts();
    });
    return form;
}

void TaskPanel::enter_zen(bool is_comment) {
    if (zen_ || !detail_->has_task()) return;
    zen_ = new task_zen::TaskZen(this, is_comment, prefs::current().has_seen_zen_hint, now_instant(), this);
    connect(zen_, &task_zen::TaskZen::hint_dismissed, this, [] { prefs::mark_zen_hint_seen(); });
    Q_EMIT zen_changed();
}

void TaskPanel::leave_zen() {
    if (!zen_) return;
    auto* zen = zen_;
    zen_ = nullptr;
    Q_EMIT zen_changed();
    zen->deleteLater();
}

void TaskPanel::sync_schedule() {
    const auto& task = detail_->task();
    if (!task) return;
    schedule_.set_value(schedule::from_task(task->start_date, task->start_time, task->end_date, task->end_time));
}

void TaskPanel::refresh_assignees() {
    const auto& task = detail_->task();
    auto entries = assignees::entries(task ? task->assignees : std::nullopt, detail_->agent_runs());
    assignees::order(entries);
    const auto [shown, folded] = assignees::split(
        entries, layout() == PanelLayout::Wide ? entries.size() : std::size_t(assignee_limit(layout())));
    const auto now = now_instant();
    QVariantList shown_rows, folded_rows;
    const double shown_size = layout() == PanelLayout::Wide ? card_avatar : pill_avatar;
    for (const auto& entry : shown) shown_rows.append(person_row(entry.user, entry.activity, now, shown_size));
    for (std::size_t i = 0; i < folded.size(); ++i) {
        auto row = person_row(folded[i].user, folded[i].activity, now, menu_avatar);
        // The first three stand in the folded group's stack, at the pills' size.
        if (i < 3) row.insert("stack_avatar", QVariant::fromValue(avatar::stack_item(folded[i].user, pill_avatar * ui::scale())));
        folded_rows.append(row);
    }
    const auto candidates = assignees::unassigned_members(detail_->member_users(),
                                                          task ? task->assignees : std::nullopt);
    QVariantList agents, people;
    for (const auto& user : candidates.agents) agents.append(person_row(user));
    for (const auto& user : candidates.people) people.append(person_row(user));
    const int working = int(assignees::working_count(entries));
    // The strip: nothing while no task is held.
    const auto task_agents = task ? assignees::task_agents(detail_->member_users(), task->assignees, detail_->agent_runs())
                                  : std::vector<assignees::TaskAgent>{};
    QVariantList strip;
    for (std::size_t i = 0; i < task_agents.size() && i < std::size_t(header_agent_limit); ++i) {
        const auto& agent = task_agents[i];
        auto row = person_row(agent.user, assignees::activity_of(agent.user, agent.runs), now, pill_avatar);
        row.insert("active", agent.active);
        row.insert("run_id", agent.runs.empty() ? QString() : text(agent.runs.front().id));
        strip.append(row);
    }
    const int overflow = int(task_agents.size() > header_agent_limit ? task_agents.size() - header_agent_limit : 0);
    if (shown_rows == assignees_ && folded_rows == folded_ && agents == agent_candidates_ &&
        people == people_candidates_ && working == working_ && strip == header_agents_ && overflow == agents_overflow_)
        return;
    assignees_ = std::move(shown_rows);
    folded_ = std::move(folded_rows);
    agent_candidates_ = std::move(agents);
    people_candidates_ = std::move(people);
    working_ = working;
    header_agents_ = std::move(strip);
    agents_overflow_ = overflow;
    Q_EMIT assignees_changed();
}

}  // namespace task_panel
