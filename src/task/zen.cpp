/*
 * Turns the state of a task panel into properties for QML and passes the view's actions back to
 * that panel. Values are computed when read; the constructor ties the signals of the panel and its
 * editor to the notify signals, so that bindings read them again. The word count and save state
 * are kept as last told, so that typing signals only a real change. A process-wide host points to
 * the current object, and the destructor takes the object out of both host and keymap.
 */
#include "task/zen.h"

#include <QQmlEngine>
#include <QTimer>
#include <QVariantMap>

#include "board/card/schedule_text.h"
#include "color.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "prefs.h"
#include "rich_text/composition.h"
#include "rich_text/model.h"
#include "sdk/json_equal.h"
#include "session.h"
#include "task/description.h"
#include "task/panel.h"
#include "task/zen_parts.h"

namespace task_zen {

namespace {
// The X keycode of the full-stop key, whatever the layout makes of it.
constexpr quint32 period_scan_code = 60;

const kit::RecordRoles<PeerRow>& peer_roles() {
    static const kit::RecordRoles<PeerRow> roles = {
        kit::role("initials", &PeerRow::initials),
        kit::role<PeerRow>("peer_color", [](const PeerRow& row) { return QVariant(row.color); }),
    };
    return roles;
}
}  // namespace

TaskZen::TaskZen(task_panel::TaskPanel* panel, bool is_comment, bool hint_seen, sdk::Instant opened_at,
                 QObject* parent)
    : QObject(parent),
      panel_(panel),
      is_comment_(is_comment),
      hint_visible_(!hint_seen),
      opened_at_(opened_at),
      peers_(peer_roles()) {
    // The title, the counts and the dates follow the interface language.
    i18n::on_language_changed(this, [this] {
        Q_EMIT content_changed();
        Q_EMIT words_changed();
    });
    // Without a panel only the language is wired; the getters that need one then answer empty,
    // zero or false.
    if (!panel) return;
    refresh_peers();
    told_words_ = word_count();
    told_saving_ = saving();
    connect(panel, &task_panel::TaskPanel::record_changed, this, &TaskZen::content_changed);
    connect(panel, &task_panel::TaskPanel::status_changed, this, &TaskZen::content_changed);
    connect(panel->detail(), &task::TaskDetail::comments_changed, this, &TaskZen::content_changed);
    // Sent even when the save state is the same, as the peers may have changed; told_saving_ is
    // brought up to date first, so that text_moved does not tell it again.
    connect(panel, &task_panel::TaskPanel::description_status_changed, this, [this] {
        refresh_peers();
        told_saving_ = saving();
        Q_EMIT status_changed();
    });
    connect(panel, &task_panel::TaskPanel::composer_changed, this, &TaskZen::reply_changed);
    connect(panel, &task_panel::TaskPanel::text_editing_changed, this, &TaskZen::history_changed);
    auto* editor = panel->description_editor();
    seen_revision_ = editor->revision();
    connect(editor, &rich_text::RichEditor::updated, this, &TaskZen::history_changed);
    connect(editor, &rich_text::RichEditor::flags_changed, this, &TaskZen::history_changed);
    if (!is_comment) {
        // Every change of the document (a caret blink is none), and every answer of a save.
        connect(editor, &rich_text::RichEditor::updated, this, [this, editor] {
            if (editor->revision() == seen_revision_) return;
            seen_revision_ = editor->revision();
            text_moved();
        });
        // A save's answer can change the save state while the revision stays the same, so it goes
        // past the revision check above.
        connect(&panel->description_saver(), &task::DescriptionSaver::state_changed, this, &TaskZen::text_moved);
    }
}

// Computes both values anew and compares them with those last told: a letter added to the fifth
// word keeps the count at 5 and sends no words_changed. Each value is stored before its signal, so
// a slot that leads back here finds nothing new.
void TaskZen::text_moved() {
    if (const int words = word_count(); words != told_words_) {
        told_words_ = words;
        Q_EMIT words_changed();
    }
    if (const bool now = saving(); now != told_saving_) {
        told_saving_ = now;
        Q_EMIT status_changed();
    }
}

bool TaskZen::may_write() const {
    if (!panel_) return false;
    return is_comment_ ? panel_->can_comment() : panel_->can_edit_description();
}

// Two of the three conditions can change without an edit, which is why flags_changed and
// text_editing_changed lead to history_changed too.
bool TaskZen::undo_available() const {
    if (!panel_) return false;
    const auto& core = panel_->description_editor()->core();
    return core.editable && core.editing && !core.history.undo_stack().empty();
}

bool TaskZen::redo_available() const {
    if (!panel_) return false;
    const auto& core = panel_->description_editor()->core();
    return core.editable && core.editing && !core.history.redo_stack().empty();
}

void TaskZen::send() {
    if (panel_ && is_comment_) panel_->submit_comment();
}

void TaskZen::undo() {
    if (!panel_ || is_comment_) return;
    auto& core = panel_->description_editor()->core();
    // An open composition is ended before the history moves, so that the step does not run in the
    // middle of one; redo keeps the same order.
    rich_text::end_composition(core);
    core.undo();
}

void TaskZen::redo() {
    if (!panel_ || is_comment_) return;
    auto& core = panel_->description_editor()->core();
    rich_text::end_composition(core);
    core.redo();
}

// The host's QPointer is cleared only in ~QObject, so closed() can still match this object here
// and tell the views. The keymap was given the address of key_context_, a member about to go, so
// it has to be detached now.
TaskZen::~TaskZen() {
    ZenHost::global()->closed(this);
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
}

ZenHost* ZenHost::global() {
    static auto* host = new ZenHost;
    return host;
}

ZenHost* ZenHost::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine would own the singleton and delete it with itself, leaving
    // global() with a dangling pointer.
    QQmlEngine::setObjectOwnership(global(), QQmlEngine::CppOwnership);
    return global();
}

task_panel::TaskPanel* ZenHost::panel() const { return current_ ? current_->panel() : nullptr; }

// A second view takes the place of the first without closing it; when the first is destroyed
// later, closed() sees that it is not current and leaves the second alone.
void ZenHost::opened(TaskZen* zen) {
    if (current_ == zen) return;
    current_ = zen;
    Q_EMIT current_changed();
}

void ZenHost::closed(TaskZen* zen) {
    if (current_ != zen) return;
    current_ = nullptr;
    Q_EMIT current_changed();
}

void TaskZen::attach_keys(QObject* root) {
    if (!root) return;
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
    keys_root_ = root;
    kit::Keymap::instance().attach(root, &key_context_);
}

bool TaskZen::saving() const {
    if (!panel_ || is_comment_) return false;
    const auto& status = panel_->description_status();
    // Calling an empty std::function throws, so each is tested first; a live description without a
    // saving function counts as saved.
    if (status.live && status.live()) return status.saving && status.saving();
    // Otherwise the panel saves the text itself: saved only once the server holds what the
    // editor shows (a save waiting, on its way or failed leaves the baseline behind).
    const auto& core = panel_->description_editor()->core();
    return !sdk::json_equal(rich_text::RichDocument::to_json(core.document.blocks), core.baseline);
}

// The place, counted from 0, is the row's key, so two peers with the same name and colour stay two
// rows. Comment mode, or no peers function, empties the list.
void TaskZen::refresh_peers() {
    std::vector<PeerRow> rows;
    if (panel_ && !is_comment_) {
        const auto& status = panel_->description_status();
        if (status.peers) {
            int position = 0;
            for (const auto& peer : status.peers()) {
                rows.push_back({position++, QString::fromStdString(zen_parts::initials(peer.name)),
                                color::parse_hex(peer.color).value_or(QColor())});
            }
        }
    }
    peers_.replace(std::move(rows));
}

bool TaskZen::has_reply() const { return panel_ && is_comment_ && panel_->composer_mode() == 1; }

QString TaskZen::title() const {
    return QString::fromStdString(i18n::translate(is_comment_ ? "task.zen_comment_title" : "task.zen_description_title"));
}

QString TaskZen::subtitle() const {
    if (!panel_) return {};
    return QString::fromStdString(panel_->project().name + " · " + zen_parts::short_id(panel_->task_id().toStdString()));
}

QString TaskZen::context_text() const {
    if (!panel_ || !panel_->detail()->task()) return {};
    const auto& task = *panel_->detail()->task();
    // Only the parts that exist are added, so a task with a status and dates but no assignees gets
    // a single dot between them.
    QStringList parts;
    if (!panel_->status_name().isEmpty()) parts.append(panel_->status_name());
    if (const auto people = zen_parts::assignee_summary(task.assignees)) parts.append(QString::fromStdString(*people));
    const auto value = schedule::from_task(task.start_date, task.start_time, task.end_date, task.end_time);
    if (const auto dates = schedule::panel_label(value, QDate::currentDate())) parts.append(QString::fromStdString(*dates));
    return parts.join(QStringLiteral(" · "));
}

bool TaskZen::column_found() const { return panel_ && !panel_->status_id().isEmpty(); }

QColor TaskZen::column_color() const {
    if (!column_found()) return {};
    return color::parse_hex(panel_->status_color().toStdString()).value_or(QColor());
}

int TaskZen::new_comment_count() const {
    if (!panel_ || !is_comment_) return 0;
    // Left empty when there is no session, and the count then skips comments without an author.
    std::optional<std::string> me;
    if (auto* session = session::Session::global()) me = session->user_id();
    return int(zen_parts::new_comment_count(panel_->detail()->comments(), opened_at_, me));
}

QString TaskZen::new_comments_text() const {
    return QString::fromStdString(i18n::translate_plural("task.zen_new_comments", new_comment_count()));
}

int TaskZen::word_count() const {
    if (!panel_ || is_comment_) return 0;
    // The editor's document, as typed: its text blocks one line each.
    std::size_t count = 0;
    // Counting by line keeps a word from running across blocks: "one two" and "three" give 2 + 1 =
    // 3.
    for (const auto& line : rich_text::RichDocument::plain_lines(panel_->description_editor()->document().blocks))
        count += zen_parts::word_count(line);
    return int(count);
}

QString TaskZen::words_text() const {
    if (!panel_ || is_comment_) return {};
    return QString::fromStdString(i18n::translate_plural("task.zen_words", std::int64_t(word_count())));
}

void TaskZen::toggle_properties() {
    dismiss_hint();
    properties_open_ = !properties_open_;
    Q_EMIT changed();
}

void TaskZen::open_properties() {
    if (properties_open_) return;
    dismiss_hint();
    properties_open_ = true;
    Q_EMIT changed();
}

// The flag is cleared before the signals and is not set again, so hint_dismissed goes out at most
// once per object, whichever action comes first.
void TaskZen::dismiss_hint() {
    if (!hint_visible_) return;
    hint_visible_ = false;
    Q_EMIT hint_dismissed();
    Q_EMIT changed();
}

void TaskZen::leave() {
    dismiss_hint();
    // The lambda holds its own QPointer and not this, because the TaskZen may be gone by the next
    // turn. The panel is also the timer's context, so its destruction cancels the call.
    QPointer<task_panel::TaskPanel> panel = panel_;
    QTimer::singleShot(0, panel, [panel] {
        if (panel) panel->leave_zen();
    });
}

// Escape works in two steps: with the side panel open the first press closes it, the second
// leaves. The scan code keeps the shortcut on the full-stop key in layouts where that key gives
// another character.
bool TaskZen::handle_key(int key, quint32 native_scan_code, int modifiers) {
    if ((modifiers & Qt::ControlModifier) && (key == Qt::Key_Period || native_scan_code == period_scan_code)) {
        toggle_properties();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (properties_open_) {
            dismiss_hint();
            properties_open_ = false;
            Q_EMIT changed();
        } else {
            leave();
        }
        return true;
    }
    return false;
}

}  // namespace task_zen
