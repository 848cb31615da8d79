/*
 * Runs a project's history page: it asks for the change feed, shows it as one flat list of day,
 * session and item rows, and undoes changes or rolls a task back. Data goes from reload to
 * apply_history, which stores the commits and groups them into days, then to describe_rows for the
 * texts and rebuild_rows for selection and rollback marks. Described rows point into the days, so
 * each regrouping needs describe_rows before the next rebuild_rows. Undo and rollback requests run
 * in coroutines that hold the page weakly. The last functions choose the page for a project route
 * and register that with the shell.
 */
#include "project_pages/nav_items.h"
#include "project_pages/history.h"

#include <QVariantMap>

#include <algorithm>

#include "abilities.h"
#include "avatar.h"
#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/date_picker.h"
#include "kit/keymap.h"
#include "kit/layers.h"
#include "project_pages/attributes.h"
#include "project_pages/members_shell_page.h"
#include "project_pages/agents.h"
#include "project_pages/roles.h"
#include "report.h"
#include "sdk/api/project_history.h"
#include "sdk/api/projects.h"
#include "session.h"
#include "view_failure.h"
#include "view_notice.h"

namespace project_pages {

namespace {

// Hours and minutes on a 24-hour clock; session_time compares these strings, so two times within
// the same minute count as equal.
std::string hh_mm(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm")).toStdString(); }

using history_feed::HistoryItem;
using history_feed::HistoryItemKind;

// Binds each row field to the name the view reads it by. The names are a contract with QML: id and
// kind go out as row_id and row_kind, the rest under their own names, and a role renamed here
// alone leaves its binding in the view without a value.
kit::RecordRoles<HistoryRow> history_row_roles() {
    return {
        kit::role("row_id", &HistoryRow::id),
        kit::role("row_kind", &HistoryRow::kind),
        kit::role("text", &HistoryRow::text),
        kit::role("scope", &HistoryRow::scope),
        kit::role("short_id", &HistoryRow::short_id),
        kit::role("time", &HistoryRow::time),
        kit::role("struck", &HistoryRow::struck),
        kit::role("has_avatar", &HistoryRow::has_avatar),
        kit::role("avatar", &HistoryRow::avatar),
        kit::role("detail", &HistoryRow::detail),
        kit::role("chips", &HistoryRow::chips),
        kit::role("has_values", &HistoryRow::has_values),
        kit::role("old_value", &HistoryRow::old_value),
        kit::role("new_value", &HistoryRow::new_value),
        kit::role("text_value", &HistoryRow::text_value),
        kit::role("has_text", &HistoryRow::has_text),
        kit::role("reverted_by", &HistoryRow::reverted_by),
        kit::role("hash", &HistoryRow::hash),
        kit::role("icon", &HistoryRow::icon),
        kit::role("tone", &HistoryRow::tone),
        kit::role("is_undo", &HistoryRow::is_undo),
        kit::role("first", &HistoryRow::first),
        kit::role("last", &HistoryRow::last),
        kit::role("selected", &HistoryRow::selected),
        kit::role("marked", &HistoryRow::marked),
        kit::role("point", &HistoryRow::point),
        kit::role("undone", &HistoryRow::undone),
        kit::role("dimmed", &HistoryRow::dimmed),
    };
}

std::string trimmed(const QString& text) { return text.trimmed().toStdString(); }

// An undo request and its toast; the toast is shown even when the page has gone meanwhile, the
// reload only while it lives. Only a toast that waits for its button stays; the others hide
// themselves.
QCoro::Task<> send_revert(QPointer<HistoryPage> page, std::shared_ptr<sdk::ApiClient> api, std::string slug,
                          sdk::activity::RevertTarget target, bool force, std::string success_text) {
    // Every undo here is a real one; dry runs are sent by send_rollback.
    sdk::RevertRequest request;
    request.force = force;
    request.dry_run = false;
    // The target is copied, not moved, because the "undo anyway" button below sends the same
    // target again with force set.
    auto pending = bridge::spawn_network(&sdk::activity::revert, std::move(api), target, slug, std::move(request));
    auto result = co_await std::move(pending);
    // Once the application is closing, no toast is shown and no page is reloaded.
    if (QCoreApplication::closingDown()) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("undo a change from the history"),
                                              .toast = view_failure::Toast::display_text()});
    } else {
        // The follow-up decides the button: Anyway repeats the request with force, Back undoes the
        // batch that this undo itself created, None leaves the action empty.
        const UndoToast toast = undo_toast(result.value(), success_text);
        QString action_label;
        QString action_id;
        std::function<void()> action;
        if (toast.follow == UndoToast::Anyway) {
            action_label = QString::fromStdString(i18n::translate("history.revert_anyway"));
            action_id = QStringLiteral("history-revert-anyway");
            // The toast can outlive the page, so the button holds the weak pointer and does
            // nothing when the page is gone.
            action = [page, target, success_text] {
                if (page) page->revert(target, true, success_text);
            };
        } else if (toast.follow == UndoToast::Back) {
            action_label = QString::fromStdString(i18n::translate("history.bring_back"));
            action_id = QStringLiteral("history-bring-back");
            // Reading batch_id without a check relies on undo_toast, which answers Back only when
            // the result carries one. The id is copied because the result ends with this
            // coroutine.
            action = [page, batch = *result.value().batch_id] {
                if (page) page->revert({sdk::activity::RevertTarget::Kind::Batch, batch}, false, i18n::translate("history.brought_back"));
            };
        }
        // "Undo anyway" waits for the user; every other toast, "Bring back" too, hides itself.
        view_notice::Action button{action_label, std::move(action), action_id};
        if (toast.follow == UndoToast::Anyway)
            view_notice::show_text(toast.kind, QString::fromStdString(toast.text), std::move(button));
        else
            view_notice::show_for(toast.kind, QString::fromStdString(toast.text), std::move(button));
    }
    // The reload follows a failure as well as a success, so the list shows what the service holds
    // in either case.
    if (bridge::alive(page)) page->reload();
}

// One coroutine for both steps of a rollback. A dry run hands its answer, failed or not, to
// apply_preview and shows nothing itself; the real run shows its own toast and ends in
// rollback_done.
QCoro::Task<> send_rollback(QPointer<HistoryPage> page, std::shared_ptr<sdk::ApiClient> api, std::string slug,
                            std::string point, bool dry_run) {
    sdk::RevertRequest request;
    request.force = false;
    request.dry_run = dry_run;
    // The point is the id of one change. It is also kept for the dry run's answer, so that
    // apply_preview can tell which preview the answer belongs to.
    sdk::activity::RevertTarget target{sdk::activity::RevertTarget::Kind::Rollback, point};
    auto pending = bridge::spawn_network(&sdk::activity::revert, std::move(api), target, slug, std::move(request));
    auto result = co_await std::move(pending);
    if (QCoreApplication::closingDown()) co_return;
    if (dry_run) {
        // A preview has no meaning without its page, so unlike the real run it ends silently when
        // the page is gone.
        if (bridge::alive(page)) page->apply_preview(point, std::move(result));
        co_return;
    }
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("roll a task back from the history"),
                                              .toast = view_failure::Toast::display_text()});
    } else {
        const auto& answer = result.value();
        const QString text = QString::fromStdString(i18n::translate_plural("history.rolled_back", std::int64_t(answer.reverted.size())));
        view_notice::Action button;
        // Without a batch id there is nothing to bring back, and the toast goes out with an empty
        // button.
        if (answer.batch_id) {
            button = {QString::fromStdString(i18n::translate("history.bring_back")),
                      [page, batch = *answer.batch_id] {
                          if (page)
                              page->revert({sdk::activity::RevertTarget::Kind::Batch, batch}, false,
                                           i18n::translate("history.brought_back"));
                      },
                      QStringLiteral("history-bring-back")};
        }
        view_notice::show_for(view_notice::Kind::Success, text, std::move(button));
    }
    // Runs after a failure too: the preview closes and the feed reloads whatever the outcome was.
    if (bridge::alive(page)) page->rollback_done();
}

// The chips as QML reads them: text, and the background and text colours when the chip has its own.
QVariant chip_list(const std::vector<history_feed::ChangeChip>& chips) {
    // A chip without its own colours gets invalid variants, which QML reads as undefined, so the
    // view can tell them from a real colour.
    QVariantList list;
    for (const auto& chip : chips)
        list << QVariantMap{{QStringLiteral("text"), QString::fromStdString(chip.text)},
                            {QStringLiteral("background"), chip.colours ? QVariant(chip.colours->first) : QVariant()},
                            {QStringLiteral("foreground"), chip.colours ? QVariant(chip.colours->second) : QVariant()}};
    return list;
}

}  // namespace

// Only the first undone event of the item is described, even when several were undone, perhaps by
// different people. An undo without an actor is credited to the system, one without a time leaves
// the time blank, and an item with nothing undone gives an empty text.
std::string reverted_by_text(const history_feed::HistoryItem& item) {
    for (const auto& event : item.events) {
        if (!event.reverted_by) continue;
        const auto& by = *event.reverted_by;
        const std::string name = by.actor ? by.actor->display_label() : i18n::translate("history.system");
        const std::string time =
            by.created_at ? hh_mm(QDateTime::fromMSecsSinceEpoch(by.created_at->unix_milliseconds())) : std::string();
        return i18n::translate_with("history.reverted_by", {{"name", name}, {"time", time}});
    }
    return {};
}

// Decides what the inspector offers for an item. The item must have at least one event, since the
// first one stands for the whole item when the verb and the subject are looked at.
InspectorActions inspector_actions(const history_feed::HistoryItem& item, bool can_revert) {
    // An event can be undone when the service calls it revertible and nobody has undone it yet;
    // both counts below use this same test.
    auto undoable = [](const sdk::ActivityEvent& event) { return !event.reverted_by && event.is_revertible; };
    const auto& first = item.events.front();
    InspectorActions actions;
    const bool any_undoable = std::any_of(item.events.begin(), item.events.end(), undoable);
    actions.can_undo = can_revert && any_undoable;
    // These are translation keys, not texts. A batch move is checked first, so its label wins
    // whatever the verb of its first event is.
    actions.undo_label = item.kind == HistoryItemKind::BatchMove ? "history.undo_move"
                         : first.verb == "task_deleted"           ? "history.restore_task"
                                                                  : "history.undo";
    // Counts over the whole commit, not just this item: with three events of which one is already
    // undone the count is 2. Other kinds of item keep the count the struct starts with.
    if (item.kind == HistoryItemKind::Change)
        actions.commit_count = std::size_t(std::count_if(item.commit_events.begin(), item.commit_events.end(), undoable));
    // A missing deleted flag counts as not deleted.
    const bool task = first.subject_type == "task" && !first.subject_deleted.value_or(false);
    // A change that is itself an undo cannot serve as a rollback point; it can still be opened, as
    // the next line leaves that condition out.
    actions.can_roll_back = can_revert && item.kind == HistoryItemKind::Change && task && !first.reverts_event_id;
    actions.can_open = item.kind == HistoryItemKind::Change && task;
    // An item counts as undone only when nothing in it can be undone any more and at least one
    // event was undone. With one event undone and another still revertible it stays open.
    actions.undone = !any_undoable && std::any_of(item.events.begin(), item.events.end(),
                                                  [](const auto& event) { return event.reverted_by.has_value(); });
    return actions;
}

// Turns an undo's answer into a toast by what the two lists hold. Three reverted and one skipped
// gives the "partly" text with 3 and 1; none reverted and two skipped gives a warning; in the
// remaining cases the caller's success text is used, or a counted one when that is empty.
UndoToast undo_toast(const sdk::ActivityBatchesRevertResult& answer, const std::string& success_text) {
    const auto reverted = std::to_string(answer.reverted.size());
    const auto skipped = std::to_string(answer.skipped.size());
    // A partial undo ignores success_text, which would claim more than was done.
    if (!answer.reverted.empty() && !answer.skipped.empty())
        return {view_notice::Kind::Success,
                i18n::translate_with("history.reverted_partly", {{"reverted", reverted}, {"skipped", skipped}}),
                answer.batch_id ? UndoToast::Back : UndoToast::None};
    if (answer.reverted.empty() && !answer.skipped.empty()) {
        const std::string key = "history.reasons." + answer.skipped.front().reason;
        // A reason without a translation shows its key, so a reason the locale does not know still
        // produces a text.
        const auto reason = i18n::try_translate(i18n::current_locale(), key);
        // Every skipped entry is looked at here, though the text quotes only the first one's
        // reason. With the reasons "x" and "changed" the warning explains "x" and still offers to
        // undo anyway.
        const bool changed = std::any_of(answer.skipped.begin(), answer.skipped.end(),
                                         [](const auto& entry) { return entry.reason == "changed"; });
        return {view_notice::Kind::Warning, i18n::translate_with("history.not_reverted", {{"reason", reason ? *reason : key}}),
                changed ? UndoToast::Anyway : UndoToast::None};
    }
    // Answers with nothing skipped end here, one with both lists empty included; its counted text
    // is then the one for zero.
    std::string text = success_text.empty() ? i18n::translate_plural("history.reverted", std::int64_t(answer.reverted.size()))
                                            : success_text;
    return {view_notice::Kind::Success, std::move(text), answer.batch_id ? UndoToast::Back : UndoToast::None};
}

// Writes the day before the month for Russian and after it for other languages, then puts "Today"
// or "Yesterday" in front where it fits. Both dates come from the caller, so the page's own clock
// decides what today is.
std::string day_label(const QDate& date, const QDate& today) {
    const std::string locale = i18n::current_locale();
    // A prefix test, so "ru" and "ru-RU" both match.
    const bool russian = locale.rfind("ru", 0) == 0;
    const QString written = russian ? QStringLiteral("%1 %2").arg(date.day()).arg(kit::month_name_after_day(locale, date.month()))
                                    : QStringLiteral("%1 %2").arg(kit::month_name(locale, date.month())).arg(date.day());
    if (date == today) return i18n::translate("history.today") + ", " + written.toStdString();
    // Calendar arithmetic crosses month ends: with today on 1 March of a common year, 28 February
    // is yesterday.
    if (date == today.addDays(-1)) return i18n::translate("history.yesterday") + ", " + written.toStdString();
    return written.toStdString();
}

// The first eight characters of an id, counted as UTF-8 characters rather than bytes so that no
// character is cut in half. Eight two-byte letters give 16 bytes; an id of three characters comes
// back whole, and an empty one stays empty.
std::string short_task_id(std::string_view id) {
    std::size_t end = 0;
    for (int characters = 0; end < id.size() && characters < 8; ++characters) {
        ++end;
        // Continuation bytes belong to the character just begun.
        while (end < id.size() && (static_cast<unsigned char>(id[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(id.substr(0, end));
}

// Names what a session worked on, read from the prefix of its subject key. The two prefixes cannot
// be confused: "tasks:" has an "s" where "task:" has its colon.
std::string session_label(const history_feed::HistorySession& session) {
    const auto& key = session.subject_key;
    if (key.rfind("task:", 0) == 0)
        return session.lead_event.subject_label ? *session.lead_event.subject_label : i18n::translate("history.deleted_task");
    if (key.rfind("tasks:", 0) == 0) return i18n::translate("history.scope_tasks");
    if (session.lead_event.subject_type == "column") return i18n::translate("history.scope_columns");
    return i18n::translate("history.scope_project");
}

// Items are taken as newest first, so the range is written from the last item to the first: 09:45
// in front and 09:10 at the back give 09:10–09:45. The session must hold at least one item.
std::string session_time(const history_feed::HistorySession& session) {
    const std::string newest = hh_mm(session.items.front().time);
    const std::string oldest = hh_mm(session.items.back().time);
    if (newest == oldest) return newest;
    return oldest + "\u2013" + newest;
}

// The wire names of the change types. Their order is that of the menu and of types(), and
// toggle_type accepts nothing outside this list.
const std::vector<std::string>& HistoryPage::type_keys() {
    static const std::vector<std::string> keys{"moves", "edits", "created", "deleted", "comments", "columns"};
    return keys;
}

HistoryPage::HistoryPage(std::shared_ptr<sdk::ApiClient> api, std::string slug, shell::NavigateToTask navigate,
                         QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/ProjectPages/HistoryView.qml")), parent),
      api_(std::move(api)),
      slug_(std::move(slug)),
      navigate_(std::move(navigate)),
      rows_(history_row_roles()),
      people_menu_(new dropdown::MenuBuilder([this](kit::PopupMenu& menu) { fill_people_menu(menu); }, this)),
      types_menu_(new dropdown::MenuBuilder([this](kit::PopupMenu& menu) { fill_types_menu(menu); }, this)),
      period_menu_(new dropdown::MenuBuilder([this](kit::PopupMenu& menu) { fill_period_menu(menu); }, this)) {
    // The keymap is shared by all pages, so the bindings are added once per process, by the first
    // history page made.
    static const bool keys_bound = [] {
        register_history_keys(kit::Keymap::instance());
        return true;
    }();
    (void)keys_bound;
    listen_to_keys();
    // "Today" and "Yesterday" move at midnight, and every text follows the language.
    midnight_.setSingleShot(true);
    // A coarse timer may be off by five percent, which is three minutes on an hour's wait.
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&midnight_, &QTimer::timeout, this, [this] {
        // The timer also fires on days that have not changed, since it waits an hour at most; the
        // texts are rewritten only when the date differs from the one they were written for.
        if (clock_().date() != described_day_) refresh_texts();
        // A single-shot timer has to be started again after each run.
        arm_midnight();
    });
    // Calls the clock, so clock_ must already be callable when the constructor body runs.
    arm_midnight();
    i18n::on_language_changed(this, [this] { refresh_texts(); });
    // The two requests run side by side and neither waits for the other: the feed can show before
    // it is known whether this user may undo.
    load_project();
    reload();
}

void HistoryPage::set_clock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
    // The next midnight depends on the clock, so the running timer is set again, and the day
    // headings are then rewritten for the new today.
    arm_midnight();
    refresh_texts();
}

void HistoryPage::arm_midnight() {
    // At most an hour ahead, so that a suspended machine or a clock set anew is caught up with.
    constexpr qint64 hour_ms = 3600 * 1000;
    const QDateTime now = clock_();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // At 23:59:30 this waits 30,000 ms; at 10:00 the 50,400,000 ms to midnight are cut to
    // 3,600,000. The lower bound of 1 keeps the wait positive.
    midnight_.start(int(std::clamp<qint64>(now.msecsTo(midnight), 1, hour_ms)));
}

void HistoryPage::refresh_texts() {
    // Before the first answer there are no rows to rewrite.
    if (!commits_) return;
    // The texts have to be written first, because rebuild_rows only copies them.
    describe_rows();
    rebuild_rows();
    Q_EMIT changed();
}

HistoryPage::~HistoryPage() {
    // The keymap was handed a pointer to key_context_, a member that ends with this page, so the
    // item is detached before that.
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
}

// Binds keys to action names within the "HistoryPage" context. The names must match those in
// listen_to_keys, where the actions get their behaviour; a name changed on one side leaves its key
// without effect.
void register_history_keys(kit::Keymap& keymap) {
    // The shifted undo is bound beside the plain one; a press matches only the binding of its
    // own modifiers, so secondary-shift-z never runs the plain undo.
    keymap.bind({{"/", "history::Search", "HistoryPage"},
                 {"up", "history::SelectPrevious", "HistoryPage"},
                 {"down", "history::SelectNext", "HistoryPage"},
                 {"enter", "history::OpenTask", "HistoryPage"},
                 {"escape", "history::CancelRollback", "HistoryPage"},
                 {"secondary-shift-z", "history::RollBack", "HistoryPage"},
                 {"secondary-z", "history::Undo", "HistoryPage"}});
}

bool HistoryPage::holds_focus() const {
    // Without a view (a page driven by hand) the keys reach it only through key_pressed.
    if (!keys_root_) return true;
    const auto* window = keys_root_->window();
    // The focus has to be on the root itself. When a child such as a text field has it, the page's
    // keys stay out of the way, so that "/" or Enter can be typed there.
    return window && window->activeFocusItem() == keys_root_;
}

// Gives each action its behaviour. An action without focus on the page is passed on, as is one
// whose function returns false; the others count as handled even when there was nothing to do,
// such as moving the selection in an empty list.
void HistoryPage::listen_to_keys() {
    using kit::Dispatch;
    auto on = [this](const std::string& action, std::function<bool()> run) {
        key_context_.on(action, [this, run = std::move(run)] {
            if (!holds_focus()) return Dispatch::Propagate;
            return run() ? Dispatch::Handled : Dispatch::Propagate;
        });
    };
    on("history::Search", [this] {
        Q_EMIT focus_search();
        return true;
    });
    on("history::SelectPrevious", [this] {
        move_selection(-1);
        return true;
    });
    on("history::SelectNext", [this] {
        move_selection(+1);
        return true;
    });
    on("history::OpenTask", [this] {
        open_selected_task();
        return true;
    });
    on("history::CancelRollback", [this] {
        // Escape is used up only while a rollback shows; otherwise it travels on to whoever else
        // listens for it.
        if (!rollback_) return false;
        cancel_rollback();
        return true;
    });
    on("history::RollBack", [this] {
        preview_selection();
        return true;
    });
    on("history::Undo", [this] {
        undo_selection();
        return true;
    });
}

void HistoryPage::attach_keys(QQuickItem* root) {
    if (!root) return;
    // A view made anew for the same page replaces the old root, which must stop sending keys to
    // this context first.
    if (keys_root_) kit::Keymap::instance().detach(keys_root_);
    keys_root_ = root;
    kit::Keymap::instance().attach(root, &key_context_);
}

// The project is needed only for its "history_revert" ability, which unlocks undo and rollback.
void HistoryPage::load_project() {
    if (!api_) return;
    bridge::spawn_for(
        this, [api = api_, slug = slug_] { return sdk::projects::get(api, slug); },
        [](HistoryPage& self, sdk::Result<sdk::Project> result) {
            if (!result) {
                // A failure is reported without a toast and leaves can_revert_ as it was; the feed
                // itself is not affected.
                view_failure::handle(result.error(), {.report = view_failure::Report::failure("load the project for its history")});
                return;
            }
            self.can_revert_ = abilities::has(result.value().abilities, "history_revert");
            Q_EMIT self.changed();
        });
}

// Sends the current filters. Without a page number it asks for a fresh first page that replaces
// the list, with one for a further page that is appended. Both kinds take a new request number,
// but only a first page starts a new generation.
void HistoryPage::reload(std::optional<std::int64_t> page) {
    request_pending_ = true;
    newest_appends_ = page.has_value();
    // For example, a first page is request 1 of generation 1 and a further page request 2 of
    // generation 1. A filter change then makes request 3 and generation 3, so the late answer to
    // request 2 is dropped by apply_history instead of being added to the wrong list.
    const std::uint64_t request = ++last_request_;
    // A first-page reload starts a new generation: answers of older ones, and the further pages
    // asked for under them, no longer apply. The next page of the list shown belongs to its
    // filters: none is offered until the new first page answers with its own.
    if (!page) {
        generation_ = request;
        next_page_.reset();
        // A feed already shown stays while it reloads; otherwise (the first load, a retry) it loads.
        if (!load_.ready()) load_ = kit::LoadState::started();
    }
    const std::uint64_t generation = generation_;
    sdk::project_history::Filters filters;
    // An empty set means no filter, so it is left out of the request rather than sent as an empty
    // list; the actors below are treated the same way.
    if (!types_.empty()) {
        std::vector<sdk::ProjectHistoryGetType> types;
        for (const auto& key : types_) types.push_back(sdk::ProjectHistoryGetType::from_wire(key));
        filters.types = std::move(types);
    }
    if (!actors_.empty()) filters.actors = std::vector<std::string>(actors_.begin(), actors_.end());
    // Blanks around the search text are cut only for the request, and a search of nothing but
    // blanks is no filter.
    if (std::string search = trimmed(search_); !search.empty()) filters.search = std::move(search);
    if (period_) filters.period = sdk::ProjectHistoryGetPeriod::from_wire(*period_);
    filters.page = page;
    // Comes before the check for the client, so the view hears of the pending request even on a
    // page without one.
    Q_EMIT changed();
    if (!api_) return;
    bridge::spawn_for(
        this, [api = api_, slug = slug_, filters] { return sdk::project_history::get(api, slug, filters); },
        [append = page.has_value(), request, generation](HistoryPage& self, sdk::Result<sdk::ProjectHistoryGetResult> result) {
            self.apply_history(std::move(result), append, request, generation);
        });
}

// Does nothing when the last answer named no next page, or when a new first page is on its way and
// has cleared it.
void HistoryPage::load_more() {
    if (next_page_) reload(next_page_);
}

// Takes one answer into the page. The request number only ends the waiting state, while the
// generation decides whether the answer still belongs to the list shown.
void HistoryPage::apply_history(sdk::Result<sdk::ProjectHistoryGetResult> result, bool append, std::uint64_t request,
                                std::uint64_t generation) {
    // Only the newest request ends the waiting; an older answer that comes in between leaves it
    // on.
    if (request == last_request_) request_pending_ = false;
    // Comes before the check for failure, so an outdated request that failed is neither reported
    // nor shown.
    if (generation != generation_) {
        Q_EMIT changed();
        return;
    }
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load the project's history")});
        // A failed reload over a feed already shown keeps that feed; the page turns to its failed
        // state only when there is nothing to show. A failed further page changes neither.
        if (!append && !load_.ready()) load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
        // A first page that failed leaves no next page to offer under its filters.
        if (!append && commits_) rebuild_rows();
        Q_EMIT changed();
        return;
    }
    auto& page = result.value();
    lookups_ = history_feed::lookups_of(page);
    // The people menu is filled from the newest answer, without agents.
    people_.clear();
    for (const auto& member : page.members)
        if (!member.is_agent) people_.push_back(member);
    next_page_ = page.next_page;
    // Appending needs a list to append to; without one, even a further page becomes the list.
    if (commits_ && append) {
        commits_->insert(commits_->end(), std::make_move_iterator(page.commits.begin()),
                         std::make_move_iterator(page.commits.end()));
    } else {
        commits_ = std::move(page.commits);
    }
    load_ = kit::LoadState::done();
    // Regroups all commits held, not just the new ones. This replaces the items that row_items_
    // points to, so describe_rows must run before anything reads those pointers again.
    days_ = history_feed::build_days(*commits_);
    // The selection survives a reload while its item is still in the feed. Otherwise it moves to
    // the first item, or to none when the feed is empty.
    if (!selection_ || !history_feed::find_item(days_, *selection_)) {
        const auto ids = history_feed::item_ids(days_);
        selection_ = ids.empty() ? std::nullopt : std::optional<std::string>(ids.front());
    }
    describe_rows();
    rebuild_rows();
    Q_EMIT changed();
}

// Flattens the days into rows with finished texts, without selection or rollback marks. The three
// vectors run in parallel, index by index, which is why rows are added only through push. Item
// pointers lead into days_ and are null for headings.
void HistoryPage::describe_rows() {
    described_.clear();
    row_items_.clear();
    row_subjects_.clear();
    const QDate today = clock_().date();
    // Remembered so that the midnight timer can tell whether "Today" and "Yesterday" have moved
    // since.
    described_day_ = today;
    auto push = [&](HistoryRow row, const HistoryItem* item, const std::string& subject) {
        described_.push_back(std::move(row));
        row_items_.push_back(item);
        row_subjects_.push_back(subject);
    };
    for (const auto& day : days_) {
        // The prefixes keep headings apart from items in the list's ids. A session borrows its
        // first item's id, which would otherwise stand for two rows.
        push({.id = "day:" + day.date.toString(Qt::ISODate).toStdString(), .kind = HistoryRow::Day, .text = day_label(day.date, today)},
             nullptr, {});
        for (const auto& session : day.sessions) {
            const bool task = session.subject_key.rfind("task:", 0) == 0;
            push({.id = "session:" + session.items.front().id,
                  .kind = HistoryRow::Session,
                  .text = session.actor ? session.actor->display_label() : i18n::translate("history.system"),
                  .scope = session_label(session),
                  .short_id = task ? short_task_id(session.lead_event.subject_id) : std::string(),
                  .time = session_time(session),
                  .struck = session.lead_event.subject_deleted.value_or(false),
                  .has_avatar = session.actor.has_value(),
                  .avatar = QVariant::fromValue(session.actor ? avatar::user_avatar(*session.actor, 20) : avatar::PersonAvatar{})},
                 nullptr, session.subject_key);
            for (std::size_t i = 0; i < session.items.size(); ++i) {
                const HistoryItem& item = session.items[i];
                auto description = history_feed::describe(item, lookups_);
                HistoryRow row{.id = item.id, .kind = HistoryRow::Item, .text = std::move(description.title), .time = hh_mm(item.time)};
                row.detail = std::move(description.detail);
                row.chips = chip_list(description.chips);
                if (description.values) {
                    row.has_values = true;
                    row.old_value = std::move(description.values->first);
                    row.new_value = std::move(description.values->second);
                }
                if (description.text_values) {
                    row.has_text = true;
                    // The new text is shown, or the old one when the change emptied it.
                    row.text_value = description.text_values->second.empty() ? description.text_values->first
                                                                             : description.text_values->second;
                }
                row.reverted_by = reverted_by_text(item);
                row.hash = history_feed::short_hash(item.id);
                row.icon = history_feed::item_icon(item);
                row.tone = int(history_feed::change_tone(item));
                row.is_undo = item.events.front().reverts_event_id.has_value();
                // An item alone in its session is both first and last.
                row.first = i == 0;
                row.last = i + 1 == session.items.size();
                const bool any_undone = std::any_of(item.events.begin(), item.events.end(),
                                                    [](const auto& event) { return event.reverted_by.has_value(); });
                const bool open = std::any_of(item.events.begin(), item.events.end(),
                                              [](const auto& event) { return !event.reverted_by && event.is_revertible; });
                // The same rule as the inspector's: with one event undone and another still open
                // to undo, the row is not shown as undone.
                row.undone = any_undone && !open;
                push(std::move(row), &item, session.subject_key);
            }
        }
    }
}

// Copies the described rows and adds what depends on selection and rollback. Moving the selection
// therefore needs only this step and no text is written again. The described rows stay untouched,
// so cancelling a rollback brings every row back.
void HistoryPage::rebuild_rows() {
    std::vector<HistoryRow> rows;
    rows.reserve(described_.size());
    // While a rollback shows, only the sessions of its task stay (every day keeps its heading).
    const std::string kept = rollback_ ? "task:" + rollback_->point.subject_id : std::string();
    for (std::size_t i = 0; i < described_.size(); ++i) {
        const HistoryRow& described = described_[i];
        // Subjects are compared as full session keys, so a session over several tasks is hidden as
        // well, even when the rollback's task took part in it.
        if (rollback_ && described.kind != HistoryRow::Day && row_subjects_[i] != kept) continue;
        HistoryRow row = described;
        if (const HistoryItem* item = row_items_[i]) {
            row.selected = selection_ && *selection_ == item->id;
            if (rollback_) {
                // One marked event is enough to mark an item that groups several.
                row.marked = std::any_of(item->events.begin(), item->events.end(),
                                         [&](const auto& event) { return rollback_->marked.count(event.id) != 0; });
                row.point = item->kind == HistoryItemKind::Change && rollback_->point.id == item->id;
                // While the dry run is still counting, nothing is marked yet, so each item but the
                // point itself is dimmed.
                row.dimmed = !row.marked && !row.point;
            }
        }
        rows.push_back(std::move(row));
    }
    // The next page is offered at the list's end, not while a rollback shows, and not under the
    // empty text when this page brought no changes.
    if (next_page_ && !rollback_ && change_count() > 0) rows.push_back({.id = "more", .kind = HistoryRow::More});
    rows_.replace(std::move(rows));
}

// The pointer leads into days_ and is good only until the feed is regrouped; it is null without a
// selection.
const history_feed::HistoryItem* HistoryPage::selected_item() const {
    return selection_ ? history_feed::find_item(days_, *selection_) : nullptr;
}

// Walks the fixed key order rather than the set, so the list reads the same however the types were
// picked.
QStringList HistoryPage::types() const {
    QStringList list;
    for (const auto& key : type_keys())
        if (types_.count(key)) list << QString::fromStdString(key);
    return list;
}

void HistoryPage::fill_types_menu(kit::PopupMenu& menu) {
    // The entries may outlive the page, so they hold it weakly and do nothing once it is gone.
    QPointer<HistoryPage> self(this);
    for (const auto& key : type_keys()) {
        menu.add_action({.label = QString::fromStdString(i18n::translate("history.types." + key)),
                         .checked = types_.count(key) != 0,
                         .on_activate = [self, key = QString::fromStdString(key)] {
                             if (self) self->toggle_type(key);
                         },
                         .key = QString::fromStdString(key)});
    }
}

void HistoryPage::fill_period_menu(kit::PopupMenu& menu) {
    QPointer<HistoryPage> self(this);
    const std::string current = period_.value_or("all");
    for (std::string_view key : {"all", "day", "week", "month"}) {
        // "all" is passed on as an empty key, which set_period reads as no period.
        menu.add_action({.label = QString::fromStdString(i18n::translate("history.periods." + std::string(key))),
                         .checked = key == current,
                         .on_activate = [self, period = key == "all" ? QString() : QString::fromUtf8(key.data(), qsizetype(key.size()))] {
                             if (self) self->set_period(period);
                         },
                         .key = QString::fromUtf8(key.data(), qsizetype(key.size()))});
    }
}

void HistoryPage::fill_people_menu(kit::PopupMenu& menu) {
    QPointer<HistoryPage> self(this);
    for (const auto& person : people_) {
        menu.add_action({.label = QString::fromStdString(person.display_label()),
                         .checked = has_actor(person.id),
                         .on_activate = [self, id = QString::fromStdString(person.id)] {
                             if (self) self->toggle_actor(id);
                         },
                         .key = QString::fromStdString(person.id)});
    }
}

void HistoryPage::set_search(const QString& text) {
    // Setting the text already held sends no request, so the view may write the same value back
    // freely.
    if (text == search_) return;
    search_ = text;
    reload();
}

void HistoryPage::toggle_type(const QString& key) {
    const std::string k = key.toStdString();
    const auto& keys = type_keys();
    // A key outside the list is ignored, so that from_wire in reload sees known names only.
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) return;
    // Erasing reports how many entries went: 0 means the type was not chosen and is now added, 1
    // means it has just been taken out.
    if (!types_.erase(k)) types_.insert(k);
    reload();
}

void HistoryPage::toggle_actor(const QString& id) {
    const std::string u = id.toStdString();
    if (!actors_.erase(u)) actors_.insert(u);
    reload();
}

void HistoryPage::set_period(const QString& key) {
    const std::string k = key.toStdString();
    // Anything but the three known periods, "all" and the empty key included, clears the filter.
    period_ = (k == "day" || k == "week" || k == "month") ? std::optional<std::string>(k) : std::nullopt;
    reload();
}

void HistoryPage::select(const QString& id) {
    // An id that belongs to no item of the feed leaves the selection as it was.
    if (!history_feed::find_item(days_, id.toStdString())) return;
    selection_ = id.toStdString();
    rebuild_rows();
    Q_EMIT changed();
}

// Moves through the items in feed order, stepping over headings, and stops at both ends without
// wrapping. Without a valid selection either direction selects the first item.
void HistoryPage::move_selection(int delta) {
    const auto ids = history_feed::item_ids(days_);
    if (ids.empty()) return;
    auto at = selection_ ? std::find(ids.begin(), ids.end(), *selection_) : ids.end();
    std::string target;
    if (at == ids.end()) {
        target = ids.front();
    } else {
        // Signed arithmetic, because a step up from index 0 gives -1 before it is clamped to 0.
        // With five items, a step down from index 4 gives 5 and stays at 4.
        const auto index = std::clamp<std::ptrdiff_t>((at - ids.begin()) + delta, 0, std::ptrdiff_t(ids.size()) - 1);
        target = ids[std::size_t(index)];
    }
    selection_ = target;
    rebuild_rows();
    Q_EMIT changed();
}

void HistoryPage::open_selected_task() {
    const auto* item = selected_item();
    // Only a single change has one task to open, and a page may have been made without a way to
    // navigate.
    if (!item || item->kind != HistoryItemKind::Change || !navigate_) return;
    const auto& event = item->events.front();
    if (event.subject_type != "task" || event.subject_deleted.value_or(false)) return;
    navigate_(slug_, event.subject_id);
}

// Tries the press as it came first and only then without the modifiers the page does not look at.
// Alt+Down thus still moves the selection, unless the keymap has a binding for the exact press.
// True means that the press was used.
bool HistoryPage::key_pressed(int key, int modifiers, quint32 scan_code, const QString& text) {
    const auto& keymap = kit::Keymap::instance();
    kit::KeyPress press{key, Qt::KeyboardModifiers(modifiers), scan_code, text};
    if (keymap.dispatch(press, {&key_context_})) return true;
    // The page's keys look only at the modifiers they name: Alt and Meta never count, and Shift
    // counts only beside Z, where it tells the rollback from the undo.
    Qt::KeyboardModifiers ignored = Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;
    // Shift+Down counts as Down, but on Z the Shift is kept, since dropping it would turn a
    // rollback into an undo.
    if (key != Qt::Key_Z) ignored |= Qt::ShiftModifier;
    const Qt::KeyboardModifiers kept = press.modifiers & ~ignored;
    // Nothing was taken away, so a second try would only repeat the first.
    if (kept == press.modifiers) return false;
    press.modifiers = kept;
    return keymap.dispatch(press, {&key_context_});
}

// All that the inspector panel shows of the selected item, gathered into one map for QML; the map
// is empty without a selection. It is built anew on each call from the feed, the lookups and
// can_revert_.
QVariantMap HistoryPage::inspector() const {
    const auto* item = selected_item();
    if (!item) return {};
    const auto actions = inspector_actions(*item, can_revert_);
    const auto& first = item->events.front();
    QVariantList timeline;
    // The other changes of the same task are listed only when that task can be opened.
    if (actions.can_open) {
        history_feed::FeedPosition position;
        // The position carries the place reached in the feed from call to call, and the loop ends
        // when no further change of this task is found.
        while (auto change = history_feed::next_task_change(days_, position, first.subject_id)) {
            timeline << QVariantMap{{QStringLiteral("id"), QString::fromStdString(change->id)},
                                    {QStringLiteral("title"), QString::fromStdString(history_feed::describe(*change, lookups_).title)},
                                    {QStringLiteral("meta"), QString::fromStdString(history_feed::short_hash(change->id) + " \u00b7 " +
                                                                                    hh_mm(change->time))},
                                    {QStringLiteral("current"), change->id == item->id}};
        }
    }
    const std::string actor = first.actor ? first.actor->display_label() : i18n::translate("history.system");
    const auto description = history_feed::describe(*item, lookups_);
    // Old and new value as a list of two strings, or an invalid variant when there are none, so
    // the view can tell "no values" from two empty ones.
    auto pair = [](const std::optional<std::pair<std::string, std::string>>& values) {
        if (!values) return QVariant();
        return QVariant(QStringList{QString::fromStdString(values->first), QString::fromStdString(values->second)});
    };
    return {
        {QStringLiteral("id"), QString::fromStdString(item->id)},
        {QStringLiteral("batch_id"), QString::fromStdString(item->batch_id)},
        {QStringLiteral("title"), QString::fromStdString(description.title)},
        // The detail shows only without values of either kind.
        {QStringLiteral("detail"), description.values || description.text_values ? QString() : QString::fromStdString(description.detail)},
        {QStringLiteral("chips"), chip_list(description.chips)},
        {QStringLiteral("values"), pair(description.values)},
        {QStringLiteral("text_values"), pair(description.text_values)},
        {QStringLiteral("comment"), description.comment ? QVariant(QString::fromStdString(*description.comment)) : QVariant()},
        {QStringLiteral("icon"), QString::fromStdString(history_feed::item_icon(*item))},
        {QStringLiteral("tone"), int(history_feed::change_tone(*item))},
        {QStringLiteral("has_avatar"), first.actor.has_value()},
        {QStringLiteral("actor_name"), QString::fromStdString(actor)},
        {QStringLiteral("meta"), QString::fromStdString(actor + " \u00b7 ") + item->time.toString(QStringLiteral("dd.MM, HH:mm")) +
                                     QStringLiteral(" \u00b7")},
        {QStringLiteral("hash"), QString::fromStdString(history_feed::short_hash(item->id))},
        {QStringLiteral("task_id"), first.subject_type == "task" && first.subject_label
                                        ? QString::fromStdString(short_task_id(first.subject_id)) : QString()},
        {QStringLiteral("task_label"), QString::fromStdString(first.subject_label.value_or(""))},
        {QStringLiteral("can_undo"), actions.can_undo},
        {QStringLiteral("undo_label"), QString::fromStdString(actions.undo_label)},
        {QStringLiteral("commit_count"), qint64(actions.commit_count)},
        {QStringLiteral("can_undo_commit"), can_revert_ && actions.commit_count > 1},
        {QStringLiteral("can_roll_back"), actions.can_roll_back},
        {QStringLiteral("can_open"), actions.can_open},
        {QStringLiteral("undone"), actions.undone},
        {QStringLiteral("timeline"), timeline},
    };
}

// An empty avatar stands for both no selection and a change made by the system; has_avatar in the
// inspector's map tells whether there is a person.
avatar::PersonAvatar HistoryPage::inspector_avatar() const {
    const auto* item = selected_item();
    if (!item || !item->events.front().actor) return {};
    return avatar::user_avatar(*item->events.front().actor, 20);
}

QString HistoryPage::rollback_task() const {
    return rollback_ ? QString::fromStdString(rollback_->point.subject_label.value_or("")) : QString();
}

QString HistoryPage::rollback_time() const {
    // A change without a time gives an empty text.
    if (!rollback_ || !rollback_->point.created_at) return {};
    return QDateTime::fromMSecsSinceEpoch(rollback_->point.created_at->unix_milliseconds()).toString(QStringLiteral("HH:mm"));
}

QString HistoryPage::rollback_hash() const {
    return rollback_ ? QString::fromStdString(history_feed::short_hash(rollback_->point.id)) : QString();
}

// Chooses the request for the item's kind. A single change is undone by its event id, anything
// grouped by its batch id. Without the right to undo, or when every event is already undone or
// cannot be, nothing is sent.
void HistoryPage::undo_selected(const history_feed::HistoryItem& item) {
    if (!can_revert_) return;
    const bool any = std::any_of(item.events.begin(), item.events.end(),
                                 [](const auto& event) { return event.is_revertible && !event.reverted_by; });
    if (!any) return;
    using Kind = sdk::activity::RevertTarget::Kind;
    if (item.kind != HistoryItemKind::Change) {
        // The empty text lets undo_toast count the undone changes, as a batch may hold several.
        revert({Kind::Batch, item.batch_id}, false, {});
    } else if (item.events.front().verb == "task_deleted") {
        revert({Kind::Event, item.id}, false, i18n::translate("history.restored"));
    } else {
        revert({Kind::Event, item.id}, false,
               i18n::translate_with("history.reverted_change", {{"hash", history_feed::short_hash(item.id)}}));
    }
}

void HistoryPage::undo_selection() {
    if (const auto* item = selected_item()) {
        // The selected item lives in days_, which an answer may replace, so the undo works on a
        // copy of its own.
        const HistoryItem copy = *item;
        undo_selected(copy);
    }
}

void HistoryPage::undo_batch(const QString& batch_id) {
    revert({sdk::activity::RevertTarget::Kind::Batch, batch_id.toStdString()}, false, {});
}

// The one way out for all undos, the buttons of earlier toasts included. The coroutine takes the
// page as a weak pointer and its own copies of the client and the slug, so it does not depend on
// the page living on.
void HistoryPage::revert(sdk::activity::RevertTarget target, bool force, std::string success_text) {
    if (!api_) return;
    send_revert(this, api_, slug_, std::move(target), force, std::move(success_text));
}

// Starts a dry run for the point and shows the preview at once, still without marks; apply_preview
// fills them in. A preview already open is replaced, and its late answer no longer matches the
// point shown.
void HistoryPage::preview_rollback(const sdk::ActivityEvent& point) {
    if (!can_revert_ || !api_) return;
    send_rollback(this, api_, slug_, point.id, true);
    rollback_ = RollbackPreview{point, {}};
    // Tells the view that the number of affected changes is not known yet; a successful dry run
    // switches it off.
    rollback_counting_ = true;
    rollback_applying_ = false;
    rebuild_rows();
    Q_EMIT changed();
}

void HistoryPage::preview_selection() {
    // rollback_target returns null when the selection gives no point to roll back to, and then
    // nothing happens.
    if (const auto* item = history_feed::rollback_target(selected_item())) {
        const sdk::ActivityEvent point = item->events.front();
        preview_rollback(point);
    }
}

void HistoryPage::apply_preview(const std::string& point_id, sdk::Result<sdk::ActivityBatchesRevertResult> result) {
    // An answer for a point no longer shown (cancelled, or another preview since) is dropped.
    if (!rollback_ || rollback_->point.id != point_id) return;
    if (result) {
        // The ids that the dry run would undo, kept as a set because rebuild_rows looks up every
        // event of every row shown.
        rollback_->marked = std::unordered_set<std::string>(result.value().reverted.begin(), result.value().reverted.end());
        rollback_counting_ = false;
    } else {
        view_failure::handle(result.error(), {.report = view_failure::Report::failure("preview a rollback")});
        // A preview that failed is closed rather than left without marks, so it cannot be applied.
        rollback_.reset();
    }
    rebuild_rows();
    Q_EMIT changed();
}

// Sends the real rollback for the point previewed. The preview stays on screen while the request
// runs, and rollback_done closes it.
void HistoryPage::apply_rollback() {
    if (!rollback_ || !api_) return;
    rollback_applying_ = true;
    send_rollback(this, api_, slug_, rollback_->point.id, false);
    Q_EMIT changed();
}

// Drops only the preview and brings the full list back. A dry run still on its way is not stopped;
// its answer finds no preview and is ignored.
void HistoryPage::cancel_rollback() {
    if (!rollback_) return;
    rollback_.reset();
    rebuild_rows();
    Q_EMIT changed();
}

void HistoryPage::rollback_done() {
    rollback_.reset();
    // The full list returns from the rows already held, so the user does not look at the shortened
    // one until the reload answers.
    rebuild_rows();
    reload();
}

// Makes the page for a project route, or returns null when there is no client or the route names
// no page handled here. The attributes and history pages are given no parent, so the caller has to
// take charge of them.
shell::Page* open(const shell::ShellRoute& route, const shell::PageContext& context, std::shared_ptr<sdk::ApiClient> api) {
    if (!api) {
        // Looked up on each call, so a registration made without a client uses whatever session
        // exists when the page is opened.
        session::Session* session = session::Session::global();
        if (session) api = session->api();
    }
    if (!api) return nullptr;
    switch (route.page) {
        case shell::ProjectPageKind::Members:
            return new MembersShellPage(std::move(api), route.slug, context.window);
        case shell::ProjectPageKind::Attributes: {
            auto* page = new AttributesPage(std::move(api), route.slug);
            page->set_window(context.window);
            return page;
        }
        case shell::ProjectPageKind::History:
            return new HistoryPage(std::move(api), route.slug, context.navigate_to_task);
        case shell::ProjectPageKind::Agents:
            return new AgentsPage(std::move(api), route.slug, context.window);
        case shell::ProjectPageKind::Roles: {
            auto* page = new RolesPage(std::move(api), route.slug);
            page->set_window(context.window);
            return page;
        }
        default:
            return nullptr;
    }
}

// Hooks the project pages into the shell: the navigation entries and the factory for project
// routes. The factory keeps its own share of the client for as long as it stays registered; a null
// client makes open ask the session each time.
void register_pages(std::shared_ptr<sdk::ApiClient> api) {
    shell::set_project_nav(&nav_items);
    shell::register_page(shell::ShellRoute::ProjectPage, [api](const shell::ShellRoute& route, const shell::PageContext& context) {
        return open(route, context, api);
    });
}

}  // namespace project_pages
