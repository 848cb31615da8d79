#pragma once

// The distraction-free view of an open task: its state (mode, side panel, first-run hint), the
// texts it shows and its keys. The task panel creates it and shows it over every page through
// the zen layer; leaving is always handed back to the panel, on the next turn of the loop.
//
//   panel->enter_zen(true);                   comment mode
//   TaskZenView.qml { zen: panel.zen }        the view, in the zen layer

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/keymap.h"
#include "kit/record_list_model.h"
#include "sdk/instant.h"

class QQmlEngine;
class QJSEngine;

namespace task_panel {
class TaskPanel;
}
Q_MOC_INCLUDE("task/panel.h")

namespace task_zen {

// Someone else in the shared description: a name and a colour text ("#rrggbb").
struct Peer {
    std::string name;
    std::string color;
};

// What the shared description tells the zen header. While `live` says it saves the text
// (writable and loaded), `saving` is its queue; otherwise the header compares the editor's text
// with what the server took last. Empty functions: not live, nobody else there.
struct DescriptionStatus {
    std::function<bool()> live;
    std::function<bool()> saving;
    std::function<std::vector<Peer>()> peers;
};

// One circle of the peers in the header, keyed by its place.
struct PeerRow {
    int position = 0;
    QString initials;
    QColor color;  // invalid when the peer's colour does not parse
    bool operator==(const PeerRow&) const = default;
};

class TaskZen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the task panel")
    Q_PROPERTY(bool is_comment READ is_comment CONSTANT)
    Q_PROPERTY(bool properties_open READ properties_open NOTIFY changed)
    Q_PROPERTY(bool hint_visible READ hint_visible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY content_changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY content_changed)
    Q_PROPERTY(QString context_text READ context_text NOTIFY content_changed)
    // The context row's dot: shown when the task's column is known, in its colour (invalid when
    // the column has none that parses).
    Q_PROPERTY(bool column_found READ column_found NOTIFY content_changed)
    Q_PROPERTY(QColor column_color READ column_color NOTIFY content_changed)
    Q_PROPERTY(int new_comment_count READ new_comment_count NOTIFY content_changed)
    Q_PROPERTY(QString new_comments_text READ new_comments_text NOTIFY content_changed)
    // Description mode: the words of the text as it is typed.
    Q_PROPERTY(QString words_text READ words_text NOTIFY words_changed)
    // Description mode: whether the text is still being saved (a save waiting, on its way or
    // failed), and the others writing in it (roles: initials, peer_color; the colour invalid
    // when it does not parse).
    Q_PROPERTY(bool saving READ saving NOTIFY status_changed)
    Q_PROPERTY(kit::RecordListModelBase* peers READ peer_model CONSTANT)
    // Comment mode, when the composer answers a comment.
    Q_PROPERTY(bool has_reply READ has_reply NOTIFY reply_changed)
    // The footer: whether the user may write what this mode writes (the toolbar and the history
    // buttons show only then), and whether the description's history has a step either way.
    Q_PROPERTY(bool may_write READ may_write NOTIFY history_changed)
    Q_PROPERTY(bool undo_available READ undo_available NOTIFY history_changed)
    Q_PROPERTY(bool redo_available READ redo_available NOTIFY history_changed)

public:
    // `hint_seen`: the preference has_seen_zen_hint as it is now.
    TaskZen(task_panel::TaskPanel* panel, bool is_comment, bool hint_seen, sdk::Instant opened_at,
            QObject* parent = nullptr);
    ~TaskZen() override;

    task_panel::TaskPanel* panel() const { return panel_; }
    const sdk::Instant& opened_at() const { return opened_at_; }
    bool is_comment() const { return is_comment_; }
    bool properties_open() const { return properties_open_; }
    bool hint_visible() const { return hint_visible_; }
    QString title() const;
    QString subtitle() const;
    QString context_text() const;
    bool column_found() const;
    QColor column_color() const;
    int new_comment_count() const;
    QString new_comments_text() const;
    int word_count() const;
    QString words_text() const;
    bool saving() const;
    kit::RecordListModelBase* peer_model() { return &peers_; }
    const std::vector<PeerRow>& peers() const { return peers_.records(); }
    bool has_reply() const;
    bool may_write() const;
    bool undo_available() const;
    bool redo_available() const;

    // The footer's send button (comment mode): the panel sends the composed comment.
    Q_INVOKABLE void send();
    // The footer's history buttons (description mode): one step of the description's history,
    // only while it is editable and editing.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

    // The header button and the side panel's close: the hint goes, the side panel flips.
    Q_INVOKABLE void toggle_properties();
    // The context row: opens the side panel; nothing while it is open.
    Q_INVOKABLE void open_properties();
    Q_INVOKABLE void dismiss_hint();
    // The exit pill and the new-comments button: the hint goes, then the panel leaves zen on
    // the next turn (not inside the click).
    Q_INVOKABLE void leave();
    // Ctrl+. (by key or key code; other modifiers not looked at) and Escape; whether the key
    // was taken.
    Q_INVOKABLE bool handle_key(int key, quint32 native_scan_code, int modifiers);
    // The view's root carries the key context "TaskZen" (detached when the zen goes).
    Q_INVOKABLE void attach_keys(QObject* root);
    const kit::KeyContext& key_context() const { return key_context_; }

Q_SIGNALS:
    void changed();
    void content_changed();
    void status_changed();
    void words_changed();
    void reply_changed();
    void history_changed();
    // The preference is to be set (the first dismissal only).
    void hint_dismissed();

private:
    void refresh_peers();
    // The description's text or what the server holds of it moved: the count and the save
    // state are told when they changed.
    void text_moved();

    QPointer<task_panel::TaskPanel> panel_;
    bool is_comment_;
    bool properties_open_ = false;
    bool hint_visible_;
    sdk::Instant opened_at_;
    kit::KeyContext key_context_{"TaskZen"};
    QPointer<QObject> keys_root_;
    kit::RecordListModel<PeerRow, &PeerRow::position> peers_;
    // What the view was last told, to tell it only of changes.
    uint64_t seen_revision_ = 0;
    int told_words_ = 0;
    bool told_saving_ = false;
};

// The distraction-free view open now (at most one in the program). The zen layer makes its view
// far from the panel that opened it, so the view reads the state and the panel from here.
class ZenHost final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(task_zen::TaskZen* current READ current NOTIFY current_changed)
    Q_PROPERTY(task_panel::TaskPanel* panel READ panel NOTIFY current_changed)
public:
    static ZenHost* global();
    static ZenHost* create(QQmlEngine*, QJSEngine*);
    TaskZen* current() const { return current_; }
    task_panel::TaskPanel* panel() const;
    // A zen view opened (it becomes the current one) or went (only the current one is dropped).
    void opened(TaskZen* zen);
    void closed(TaskZen* zen);
Q_SIGNALS:
    void current_changed();

private:
    ZenHost() = default;
    QPointer<TaskZen> current_;
};

}  // namespace task_zen
