#pragma once

// The project's history page: the filters the user chose (change types, people, period, search),
// the loaded commits with their paging, the feed built from them, the selection and the user's
// right to undo. Made by the shell for a project's history route; it loads the project (for the
// right to undo) and the first history page at once.
//
//   auto* page = new project_pages::HistoryPage(api, "atlas", navigate);
//   page->toggle_type("moves");        // reloads from the first page
//   page->load_more();                 // the next page, appended
//
// Only the answer of the newest reload, and pages asked for under it, are applied: an answer to
// an older search or filter that arrives late is dropped.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <QDateTime>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

#include "avatar.h"
#include "dropdown.h"
#include "kit/keymap.h"
#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "project_pages/history_feed.h"
#include "sdk/api/activity.h"
#include "sdk/result.h"
#include "shell/page.h"
#include "view_notice.h"

namespace sdk {
class ApiClient;
}

namespace project_pages {

// A rollback being prepared: its point and the events it would undo (empty until the preview
// answers).
struct RollbackPreview {
    sdk::ActivityEvent point;
    std::unordered_set<std::string> marked;
};

// One row of the flat feed list: a day heading, a session header, an item, or at the end the
// button of the next page.
struct HistoryRow {
    enum Kind : std::uint8_t { Day = 0, Session = 1, Item = 2, More = 3 };
    std::string id;  // "day:<date>", "session:<first item id>", the item's id, or "more"
    int kind = Item;
    std::string text;      // the day's heading, the session's actor, the item's title
    std::string scope;     // the session's subject
    std::string short_id;  // the session's task, shortened
    std::string time;      // the session's span or the item's time, "HH:mm"
    bool struck = false;   // the session's subject was deleted
    bool has_avatar = false;  // the session has an actor
    QVariant avatar = QVariant::fromValue(avatar::PersonAvatar{});  // the actor's, an empty one without
    // An item's description and looks.
    std::string detail;
    QVariant chips;  // a list of {text, background, foreground}, the colours absent for the default ones
    bool has_values = false;
    std::string old_value, new_value;
    std::string text_value;   // the description's new text, or its old one when the new is empty
    bool has_text = false;
    std::string reverted_by;  // "undone · name, time" when an event was undone
    std::string hash;
    std::string icon;         // asset path
    int tone = 0;             // history_feed::ChangeTone
    bool is_undo = false;     // the change undoes another
    bool first = false;       // the first and the last item of its session
    bool last = false;
    bool selected = false;
    bool marked = false;   // the rollback shown would undo it
    bool point = false;    // the rollback shown goes back to it
    bool undone = false;   // undone, with nothing left to undo
    bool dimmed = false;   // a rollback shows and the row is neither its point nor marked
    bool operator==(const HistoryRow&) const = default;
};

class HistoryPage final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's history route")
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString search READ search WRITE set_search NOTIFY changed)
    Q_PROPERTY(QStringList types READ types NOTIFY changed)
    Q_PROPERTY(int actor_count READ actor_count NOTIFY changed)
    Q_PROPERTY(QString period READ period NOTIFY changed)
    // The people filter's menu: the members of the project who are not agents, each ticked
    // while the feed shows their changes only; a choice toggles them.
    Q_PROPERTY(dropdown::MenuBuilder* people_menu READ people_menu CONSTANT)
    // The type filter's menu (every type, ticked while chosen; a choice toggles it) and the
    // period's (all time, a day, a week, a month, the current one ticked).
    Q_PROPERTY(dropdown::MenuBuilder* types_menu READ types_menu CONSTANT)
    Q_PROPERTY(dropdown::MenuBuilder* period_menu READ period_menu CONSTANT)
    // The first page's: failed only while no page came; a later failed reload keeps the feed.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    // A further page ("history-more") is on its way.
    Q_PROPERTY(bool paging READ paging NOTIFY changed)
    Q_PROPERTY(bool has_more READ has_more NOTIFY changed)
    Q_PROPERTY(bool can_revert READ can_revert NOTIFY changed)
    Q_PROPERTY(int change_count READ change_count NOTIFY changed)
    Q_PROPERTY(QString selection READ selection_text NOTIFY changed)
    Q_PROPERTY(bool filtered READ filtered NOTIFY changed)
    Q_PROPERTY(bool rollback_shown READ rollback_shown NOTIFY changed)
    Q_PROPERTY(bool rollback_counting READ rollback_counting NOTIFY changed)
    Q_PROPERTY(bool rollback_applying READ rollback_applying NOTIFY changed)
    Q_PROPERTY(int marked_count READ marked_count NOTIFY changed)
    Q_PROPERTY(QString rollback_task READ rollback_task NOTIFY changed)
    Q_PROPERTY(QString rollback_time READ rollback_time NOTIFY changed)
    Q_PROPERTY(QString rollback_hash READ rollback_hash NOTIFY changed)
    Q_PROPERTY(QVariantMap inspector READ inspector NOTIFY changed)
    Q_PROPERTY(avatar::PersonAvatar inspector_avatar READ inspector_avatar NOTIFY changed)

public:
    HistoryPage(std::shared_ptr<sdk::ApiClient> api, std::string slug, shell::NavigateToTask navigate,
                QObject* parent = nullptr);
    ~HistoryPage() override;

    // The six change types, in menu order.
    static const std::vector<std::string>& type_keys();

    const std::string& slug() const { return slug_; }
    QAbstractItemModel* rows() { return &rows_; }
    const std::vector<HistoryRow>& row_records() const { return rows_.records(); }
    const std::vector<history_feed::HistoryDay>& days() const { return days_; }
    const history_feed::HistoryLookups& lookups() const { return lookups_; }
    const std::optional<std::string>& selection() const { return selection_; }
    const history_feed::HistoryItem* selected_item() const;

    QString search() const { return search_; }
    QStringList types() const;
    int actor_count() const { return int(actors_.size()); }
    bool has_actor(const std::string& id) const { return actors_.count(id) != 0; }
    QString period() const { return QString::fromStdString(period_.value_or("")); }
    dropdown::MenuBuilder* people_menu() const { return people_menu_; }
    dropdown::MenuBuilder* types_menu() const { return types_menu_; }
    dropdown::MenuBuilder* period_menu() const { return period_menu_; }
    kit::LoadState load_state() const { return load_; }
    // The newest history request, of a first or a further page, is on its way. Unlike
    // load_state(), which stays ready while a shown feed reloads, this clears only with the
    // newest request's answer.
    bool loading() const { return request_pending_; }
    bool paging() const { return request_pending_ && newest_appends_; }
    bool has_more() const { return next_page_.has_value(); }
    bool can_revert() const { return can_revert_; }
    int change_count() const { return int(history_feed::item_count(days_)); }
    // Some filter is set (a search of spaces is none).
    bool filtered() const { return !types_.empty() || !actors_.empty() || period_ || !search_.trimmed().isEmpty(); }
    QString selection_text() const { return QString::fromStdString(selection_.value_or("")); }

    const std::optional<RollbackPreview>& rollback() const { return rollback_; }
    bool rollback_shown() const { return rollback_.has_value(); }
    bool rollback_counting() const { return rollback_counting_; }
    bool rollback_applying() const { return rollback_applying_; }
    int marked_count() const { return rollback_ ? int(rollback_->marked.size()) : 0; }
    QString rollback_task() const;
    QString rollback_time() const;
    QString rollback_hash() const;
    // The inspected item as the inspector shows it; empty without a selection in the feed.
    QVariantMap inspector() const;
    // The avatar of the inspected change's actor; an empty one without.
    avatar::PersonAvatar inspector_avatar() const;

    // Undo: nothing is sent without the right to undo or with nothing left to undo. A change
    // of one event, a batch of moves or of undos as one batch.
    void undo_selected(const history_feed::HistoryItem& item);
    Q_INVOKABLE void undo_selection();
    Q_INVOKABLE void undo_batch(const QString& batch_id);
    // The undo request; its answer becomes a toast ("Undo anyway", "Bring back") and a reload.
    void revert(sdk::activity::RevertTarget target, bool force, std::string success_text);
    // Asks what rolling the point's task back to it would undo, and shows the preview.
    void preview_rollback(const sdk::ActivityEvent& point);
    Q_INVOKABLE void preview_selection();
    Q_INVOKABLE void apply_rollback();
    Q_INVOKABLE void cancel_rollback();
    // The answer of a preview sent for the point `point_id`: taken only while that preview shows.
    void apply_preview(const std::string& point_id, sdk::Result<sdk::ActivityBatchesRevertResult> result);
    // The end of a rollback: the banner closes and the history reloads.
    void rollback_done();

    // Filters; each reloads from the first page (choosing the current period too).
    void set_search(const QString& text);
    Q_INVOKABLE void toggle_type(const QString& key);
    Q_INVOKABLE void toggle_actor(const QString& id);
    // "day", "week", "month", or empty for all time.
    Q_INVOKABLE void set_period(const QString& key);

    // GET /p/{slug}/history with the current filters; a page number asks for that page, whose
    // answer is appended.
    void reload(std::optional<std::int64_t> page = std::nullopt);
    // The next page ("history-more").
    Q_INVOKABLE void load_more();
    // Applies one history answer (the continuation of reload): `request` is the number reload
    // gave the request, `generation` that of the first-page reload it belongs to.
    void apply_history(sdk::Result<sdk::ProjectHistoryGetResult> result, bool append, std::uint64_t request,
                       std::uint64_t generation);

    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void move_selection(int delta);
    Q_INVOKABLE void open_selected_task();
    // A key press that reached the page's root item; whether an action of the page handled it.
    Q_INVOKABLE bool key_pressed(int key, int modifiers, quint32 scan_code, const QString& text);
    // The page's root item carries the key context "HistoryPage"; its actions run only while
    // the root itself holds the focus (not the search box inside it).
    Q_INVOKABLE void attach_keys(QQuickItem* root);
    const kit::KeyContext& key_context() const { return key_context_; }
    // The clock the day headings are read against ("Today", "Yesterday"); the system's by default.
    // The headings are worked out again at each of its midnights.
    void set_clock(std::function<QDateTime()> clock);

Q_SIGNALS:
    void changed();
    void focus_search();

private:
    void load_project();
    void listen_to_keys();
    bool holds_focus() const;
    // The rows of the loaded feed, described once per load; the states and the rollback's
    // filter are laid over them by rebuild_rows.
    void describe_rows();
    void rebuild_rows();
    void fill_people_menu(kit::PopupMenu& menu);
    void fill_types_menu(kit::PopupMenu& menu);
    void fill_period_menu(kit::PopupMenu& menu);
    // Describes the loaded rows again (a new day, another language).
    void refresh_texts();
    void arm_midnight();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string slug_;
    shell::NavigateToTask navigate_;
    QString search_;
    std::set<std::string> types_;
    std::set<std::string> actors_;
    std::optional<std::string> period_;
    std::optional<std::int64_t> next_page_;
    std::optional<std::vector<sdk::ProjectHistoryGetResultCommit>> commits_;
    std::vector<history_feed::HistoryDay> days_;
    std::vector<sdk::UserBrief> people_;
    history_feed::HistoryLookups lookups_;
    std::optional<std::string> selection_;
    std::optional<RollbackPreview> rollback_;
    bool rollback_counting_ = false;
    bool rollback_applying_ = false;
    kit::LoadState load_;
    bool request_pending_ = false;
    bool newest_appends_ = false;  // the newest request asks for a further page
    bool can_revert_ = false;
    std::uint64_t last_request_ = 0;     // the number of the newest request
    std::uint64_t generation_ = 0;       // the number of the newest first-page reload
    std::vector<HistoryRow> described_;                      // every row of the feed, without states
    std::vector<const history_feed::HistoryItem*> row_items_;  // the item of each described row, or null
    std::vector<std::string> row_subjects_;                  // the subject key of each row's session
    kit::RecordListModel<HistoryRow> rows_;
    dropdown::MenuBuilder* people_menu_;
    dropdown::MenuBuilder* types_menu_;
    dropdown::MenuBuilder* period_menu_;
    kit::KeyContext key_context_{"HistoryPage"};
    QPointer<QQuickItem> keys_root_;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    QTimer midnight_;
    QDate described_day_;  // the day the rows' headings were worked out on
};

// The key bindings of the history page's context; added to the application's keymap once.
void register_history_keys(kit::Keymap& keymap);

// The first eight characters of a task id, the whole id when shorter; never cut inside a
// character.
std::string short_task_id(std::string_view id);
// The label of a session's subject: the task's title, "deleted task", several tasks, columns or
// the project.
std::string session_label(const history_feed::HistorySession& session);
// "undone · name, time" for the first event of the item that was undone; empty when none was.
std::string reverted_by_text(const history_feed::HistoryItem& item);
// The times of a session's items as one text: "14:05", or "14:05–14:31" from oldest to newest.
std::string session_time(const history_feed::HistorySession& session);
// What the change inspector offers for an item.
struct InspectorActions {
    bool can_undo = false;          // "history-undo"
    std::string undo_label;         // its label key
    std::size_t commit_count = 0;   // undoable events of the item's commit ("history-undo-commit" when > 1)
    bool can_roll_back = false;     // "history-rollback"
    bool can_open = false;          // "history-open-task"
    bool undone = false;            // the title is struck through
};
InspectorActions inspector_actions(const history_feed::HistoryItem& item, bool can_revert);

// The toast of an undo's answer: its kind, text and follow-up ("anyway": "Undo anyway", "back":
// "Bring back" of the answer's batch, none).
struct UndoToast {
    view_notice::Kind kind = view_notice::Kind::Success;
    std::string text;
    enum Follow { None, Anyway, Back } follow = None;
};
UndoToast undo_toast(const sdk::ActivityBatchesRevertResult& answer, const std::string& success_text);

// A day heading: the date in the interface language, after "Today, " or "Yesterday, ".
std::string day_label(const QDate& date, const QDate& today);

// The page of a project-page route: the members and history pages; nullptr for the kinds the
// program does not have yet (the shell shows its placeholder).
shell::Page* open(const shell::ShellRoute& route, const shell::PageContext& context,
                  std::shared_ptr<sdk::ApiClient> api);
// Registers `open` for the project-page routes, on `api` or on the session's client.
void register_pages(std::shared_ptr<sdk::ApiClient> api = nullptr);

}  // namespace project_pages
