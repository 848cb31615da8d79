#pragma once

// The rich-text editor of a text field: RichEditor is the QObject over one EditorCore that owners
// create, configure and listen to (events, content in and out, focus and editing mode, the caret
// blink); RichTextArea is the Quick item that shows it, one BlockItem per block, and feeds it keys,
// the input method and the pointer.

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/keymap.h"
#include "kit/record_list_model.h"
#include "rich_text/block_view.h"
#include "rich_text/editor.h"

namespace rich_text {

// The timer behind the caret blink; tests put a hand-driven one in its place.
class BlinkClock {
public:
    virtual ~BlinkClock() = default;
    // Calls `tick` once after `interval`, replacing any pending call.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

inline constexpr std::chrono::milliseconds blink_interval{530};

class RichEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editable READ editable WRITE set_editable NOTIFY flags_changed)
    Q_PROPERTY(bool editing READ editing NOTIFY flags_changed)
    Q_PROPERTY(bool has_editing_mode READ has_editing_mode WRITE set_has_editing_mode NOTIFY flags_changed)
    Q_PROPERTY(bool focused READ focused NOTIFY flags_changed)
    Q_PROPERTY(bool distraction_free READ distraction_free NOTIFY flags_changed)
    Q_PROPERTY(bool hide_embedded READ hide_embedded WRITE set_hide_embedded NOTIFY flags_changed)
    Q_PROPERTY(int text_size READ text_size_value WRITE set_text_size_value NOTIFY flags_changed)
    Q_PROPERTY(QString placeholder READ placeholder WRITE set_placeholder NOTIFY flags_changed)
    Q_PROPERTY(bool caret_visible READ caret_visible NOTIFY updated)
    Q_PROPERTY(bool over_link READ over_link NOTIFY updated)
    Q_PROPERTY(int mention_index READ mention_index NOTIFY updated)
    Q_PROPERTY(QAbstractItemModel* mention_candidates READ mention_model CONSTANT)
    Q_PROPERTY(QQuickItem* scroll_handle READ scroll_handle WRITE set_scroll_handle NOTIFY scroll_handle_changed)

public:
    // A normal-size, editable editor (what QML makes).
    explicit RichEditor(QObject* parent = nullptr);
    RichEditor(TextSize size, bool editable, QObject* parent = nullptr);
    ~RichEditor() override;

    EditorCore& core() { return core_; }
    const EditorCore& core() const { return core_; }
    const RichDocument& document() const { return core_.document; }

    // Content: replaces the document, clears history and composition, sets the baseline; no
    // event.
    void set_content(const std::optional<Json>& json, const std::string& markdown);
    Json commit_baseline() { return core_.commit_baseline(); }
    const Json& baseline() const { return core_.baseline; }
    // Whether the content differs from the baseline.
    bool unsaved() const { return RichDocument::to_json(core_.document.blocks) != core_.baseline; }

    bool editable() const { return core_.editable; }
    void set_editable(bool editable);
    bool editing() const { return core_.editing; }
    bool has_editing_mode() const { return core_.has_view_mode; }
    // Gives the editor a separate editing mode and leaves it (the description's set-up).
    void set_has_editing_mode(bool on);
    bool focused() const { return core_.focused; }
    bool distraction_free() const { return core_.editing_pinned; }
    bool hide_embedded() const { return hide_embedded_; }
    void set_hide_embedded(bool hide);
    TextSize text_size() const { return text_size_; }
    // Large while distraction-free, else the size given.
    TextSize effective_text_size() const { return core_.editing_pinned ? TextSize::Large : text_size_; }
    int text_size_value() const { return int(text_size_); }
    void set_text_size_value(int size);
    QString placeholder() const { return placeholder_; }
    void set_placeholder(const QString& text);
    bool caret_visible() const { return caret_visible_; }
    bool over_link() const { return core_.link_hovered; }
    int mention_index() const;
    QAbstractItemModel* mention_model() { return &candidates_; }
    const std::vector<MentionCandidate>& candidates() const { return candidate_list_; }

    void set_mention_people(std::vector<MentionCandidate> people);
    void set_remote_cursors(std::vector<RemoteCursor> cursors);
    const std::vector<RemoteCursor>& remote_cursors() const { return remote_cursors_; }

    QQuickItem* scroll_handle() const { return scroll_handle_; }
    void set_scroll_handle(QQuickItem* flickable);
    // Set by every after-change; the item takes it once the caret can be placed.
    bool scroll_request() const { return scroll_request_; }
    bool take_scroll_request() { return std::exchange(scroll_request_, false); }
    // Counts the changes of content, selection and composition (every redraw the document asks
    // for, every set_content); a caret blink is none. The item tells the input method once per
    // change.
    uint64_t revision() const { return revision_; }

    // Distraction-free mode: large text, editing mode pinned, its own scroll handle.
    Q_INVOKABLE void enter_distraction_free(QQuickItem* flickable);
    Q_INVOKABLE void leave_distraction_free();
    Q_INVOKABLE void start_editing() { core_.start_editing(); }
    // The focus as the item sees it (active focus and an active window).
    void set_focused(bool focused) { core_.set_focused(focused); }
    Q_INVOKABLE void pick_candidate(int row);

    void set_blink_clock(std::unique_ptr<BlinkClock> clock);
    bool blinking() const { return clock_->running(); }

Q_SIGNALS:
    // Every RichEditorEvent, in the order the editor raises them.
    void editor_event(rich_text::RichEditorEvent event);
    // The editor wants to be drawn again (content, selection, caret phase, flags).
    void updated();
    void flags_changed();
    void scroll_handle_changed();
    // The editor asks for the window's keyboard focus.
    void focus_requested();

private:
    void hook();
    void caret_blink(bool run);
    void tick();
    void refresh_candidates();

    // Every editor copies to and pastes from the system clipboard unless a test puts its own in
    // `core().clipboard`.
    clipboard::SystemClipboard system_clipboard_;
    EditorCore core_;
    TextSize text_size_ = TextSize::Normal;
    bool hide_embedded_ = false;
    bool caret_visible_ = false;
    bool scroll_request_ = false;
    uint64_t revision_ = 0;
    QString placeholder_;
    std::vector<RemoteCursor> remote_cursors_;
    std::vector<MentionCandidate> candidate_list_;
    kit::RecordListModel<MentionCandidate> candidates_;
    QPointer<QQuickItem> scroll_handle_;
    std::unique_ptr<BlinkClock> clock_;
};

// The item that shows a RichEditor: blocks in a column, keys through the "RichText" key context,
// the input method, the pointer, and the caret kept inside the editor's scroll handle.
class RichTextArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(rich_text::RichEditor* editor READ editor WRITE set_editor NOTIFY editor_changed)
    // The mention picker's place in scene coordinates, while it shows.
    Q_PROPERTY(bool mention_open READ mention_open NOTIFY mention_changed)
    Q_PROPERTY(QPointF mention_point READ mention_point NOTIFY mention_changed)

public:
    explicit RichTextArea(QQuickItem* parent = nullptr);
    ~RichTextArea() override;

    RichEditor* editor() const { return editor_; }
    void set_editor(RichEditor* editor);
    bool mention_open() const { return mention_open_; }
    QPointF mention_point() const { return mention_point_; }

    const std::vector<BlockItem*>& blocks() const { return items_; }
    // Lays out what changed now instead of at the next polish (tests, bench); a caret scroll
    // it asks for follows in the next frame.
    void sync();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    void editor_changed();
    void mention_changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void updatePolish() override;
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private Q_SLOTS:
    void place_mention_picker();

private:
    void rebuild();
    void sync_focus();
    void scroll_caret_into_view();
    // The frame's layouts are done (every polish ran): serves a pending caret scroll, and
    // places an open picker again.
    void frame_settled();
    // Places the picker again whenever this item or one above it moves (only while it shows).
    void follow_moves(bool on);
    // The window's keyboard focus is on this item, or comes back to it when the window is
    // activated again.
    bool holds_window_focus() const;
    void remove_composition(EditorCore& core);
    // Ends a composition under way before the caret moves, a press or a loss of focus.
    void end_composition();
    bool accepts_input() const;

    QPointer<RichEditor> editor_;
    std::vector<BlockItem*> items_;
    kit::KeyContext context_{"RichText"};
    QMetaObject::Connection updated_;
    QMetaObject::Connection focus_;
    QMetaObject::Connection released_;
    QMetaObject::Connection flags_;
    QMetaObject::Connection active_;
    QMetaObject::Connection settled_;
    std::vector<QMetaObject::Connection> moved_;
    // What the input method was last told while the item has the focus: the revision, and
    // whether input is taken (nothing yet since the focus came).
    uint64_t input_method_seen_ = ~uint64_t(0);
    std::optional<bool> input_method_accepting_;
    // A caret scroll waits for the frame's layouts to settle.
    bool scroll_pending_ = false;
    bool mention_open_ = false;
    QPointF mention_point_;
    // Clicks: the platform's double-click interval and distance decide the count.
    int clicks_ = 0;
    qint64 last_press_ms_ = 0;
    QPointF last_press_;
};

}  // namespace rich_text
