#include "task/panel.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QVariantMap>

#include "abilities.h"
#include "appearance.h"
#include "avatar.h"
#include "board/card/card.h"
#include "i18n.h"
#include "kit/layers.h"
#include "prefs.h"
#include "profile.h"
#include "session.h"
#include "task/assignees.h"
#include "task/attribute_dialog.h"
#include "task/schedule_text.h"

namespace task_panel {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

QVariantMap person_row(const sdk::UserBrief& user, bool working) {
    QVariantMap row;
    row.insert("id", text(user.id));
    row.insert("name", text(user.display_label()));
    row.insert("is_agent", user.is_agent);
    row.insert("working", working);
    row.insert("avatar", QVariant::fromValue(avatar::user_avatar(user, 22.0 * ui::scale())));
    return row;
}

}  // namespace

void copy_with_toast(const QString& value) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(value);
    kit::Toasts::instance().show(kit::Toasts::Kind::Success, text(i18n::translate("task.copied")));
}

TaskPanel::TaskPanel(std::shared_ptr<sdk::ApiClient> api, sdk::Project project, std::vector<sdk::Column> columns,
                     std::string task_id, std::optional<sdk::Task> initial, task::TaskDetailOptions options,
                     QObject* parent)
    : QObject(parent),
      api_(api),
      project_(std::move(project)),
      columns_(std::move(columns)),
      task_id_(task_id),
      detail_(new task::TaskDetail(api, project_.slug, task_id, project_.id, std::move(initial), options, this)) {
    connect(detail_, &task::TaskDetail::changed, this, &TaskPanel::load_state_changed);
    connect(detail_, &task::TaskDetail::record_changed, this, [this] {
        profile::ScopedSpan span("task");
        sync_schedule();
        refresh_assignees();
        Q_EMIT record_changed();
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
    sync_schedule();
    refresh_assignees();
}

TaskPanel::~TaskPanel() = default;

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

QString TaskPanel::description_text() const {
    const auto& task = detail_->task();
    return task ? text(task->body) : QString();
}

int TaskPanel::priority() const {
    const auto& task = detail_->task();
    return task ? int(std::max<std::int64_t>(0, std::min<std::int64_t>(task->priority, 10))) : 0;
}

QString TaskPanel::status_name() const {
    const auto& task = detail_->task();
    if (!task) return {};
    for (const auto& column : columns_)
        if (column.id == task->column_id) return text(column.name);
    return {};
}

QVariantList TaskPanel::columns() const {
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

QVariantList TaskPanel::attributes() const {
    const auto& task = detail_->task();
    return task ? board::attribute_chips(task->attributes) : QVariantList();
}

QVariantList TaskPanel::attribute_candidates() const {
    QVariantList out;
    const auto& task = detail_->task();
    if (!task || !project_.task_types) return out;
    for (const auto& type : *project_.task_types) {
        const bool on_task = task->attributes && std::any_of(task->attributes->begin(), task->attributes->end(),
                                                             [&](const sdk::TaskType& t) { return t.id == type.id; });
        if (!on_task) out.append(QVariant::fromValue(board::AttributeChip::from(type)));
    }
    return out;
}

bool TaskPanel::has_dates() const {
    const auto& task = detail_->task();
    if (!task) return false;
    const auto value = schedule::from_task(task->start_date, task->start_time, task->end_date, task->end_time);
    return value.start_date || value.end_date;
}

bool TaskPanel::overdue() const {
    const auto& task = detail_->task();
    if (!task) return false;
    const auto value = schedule::from_task(task->start_date, task->start_time, task->end_date, task->end_time);
    bool done = false;
    for (const auto& column : columns_)
        if (column.id == task->column_id) done = column.is_done;
    return schedule::overdue(value, done, QDate::currentDate());
}

QString TaskPanel::dates_text() const {
    const auto& task = detail_->task();
    std::optional<std::string> label;
    if (task) {
        const auto value = schedule::from_task(task->start_date, task->start_time, task->end_date, task->end_time);
        label = schedule::dates_label(value, QDate::currentDate());
    }
    if (!can_dates()) return label ? text(*label) : QStringLiteral("—");
    if (!label) return text(i18n::translate("task.dates"));
    if (overdue()) return text(i18n::translate_with("task.overdue", {{"label", *label}}));
    return text(*label);
}

bool TaskPanel::can(std::string_view ability) const { return abilities::has(project_.abilities, ability); }

void TaskPanel::set_project(sdk::Project project, std::vector<sdk::Column> columns) {
    project_ = std::move(project);
    columns_ = std::move(columns);
    refresh_assignees();
    Q_EMIT project_changed();
    Q_EMIT record_changed();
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
    if (!can_priority()) return;
    commit_priority(0);
}

void TaskPanel::escape() {
    if (dial_) close_dial();
    else Q_EMIT close_requested();
}

void TaskPanel::delete_key() {
    if (!can_delete()) return;
    Q_EMIT delete_requested();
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

void TaskPanel::copy_id() { copy_with_toast(task_id()); }

void TaskPanel::copy_link() { copy_with_toast(link()); }

// The form lives with the panel: its dialog still reads it while it closes.
attribute_dialog::AttributeForm* TaskPanel::new_attribute_form() {
    auto* form = new attribute_dialog::AttributeForm(api_, project_.slug, std::nullopt, this);
    QPointer<TaskPanel> self(this);
    connect(form, &attribute_dialog::AttributeForm::saved, this, [self](const sdk::TaskType& type) {
        if (!self) return;
        self->detail_->apply_new_attribute(self->project_.task_types, type);
        Q_EMIT self->record_changed();
    });
    return form;
}

void TaskPanel::enter_zen(bool is_comment) {
    if (zen_ || !detail_->has_task()) return;
    const auto now = QDateTime::currentDateTimeUtc();
    zen_ = new task_zen::TaskZen(this, is_comment, prefs::current().has_seen_zen_hint,
                                 sdk::Instant::from_unix(now.toSecsSinceEpoch(), (now.toMSecsSinceEpoch() % 1000) * 1000000),
                                 this);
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
    QVariantList shown_rows, folded_rows;
    for (const auto& entry : shown)
        shown_rows.append(person_row(entry.user, entry.activity.tag == assignees::ActivityTag::Working));
    for (const auto& entry : folded)
        folded_rows.append(person_row(entry.user, entry.activity.tag == assignees::ActivityTag::Working));
    const auto candidates = assignees::unassigned_members(detail_->member_users(),
                                                          task ? task->assignees : std::nullopt);
    QVariantList agents, people;
    for (const auto& user : candidates.agents) agents.append(person_row(user, false));
    for (const auto& user : candidates.people) people.append(person_row(user, false));
    const int working = int(assignees::working_count(entries));
    if (shown_rows == assignees_ && folded_rows == folded_ && agents == agent_candidates_ &&
        people == people_candidates_ && working == working_)
        return;
    assignees_ = std::move(shown_rows);
    folded_ = std::move(folded_rows);
    agent_candidates_ = std::move(agents);
    people_candidates_ = std::move(people);
    working_ = working;
    Q_EMIT assignees_changed();
}

}  // namespace task_panel
