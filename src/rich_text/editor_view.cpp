// RichEditor (the editor entity) and RichTextArea (the item that shows it).

#include "rich_text/editor_view.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTextCharFormat>

#include <algorithm>

#include "kit/layers.h"
#include "kit/theme.h"
#include "rich_text/composition.h"
#include "rich_text/keys.h"

namespace rich_text {

namespace {

// The empty paragraph a document keeps after a closing embedded node, only so that a caret has
// somewhere to go: an editor that takes no input and hides those nodes has no room for it either.
bool closing_paragraph_of(const std::vector<Block>& blocks, size_t i) {
    const Block& block = blocks[i];
    return i > 0 && i + 1 == blocks.size() && blocks[i - 1].kind == BlockKind::Opaque &&
           block.kind == BlockKind::Paragraph && block.text.empty() && block.list.empty();
}

class TimerBlinkClock final : public BlinkClock {
public:
    TimerBlinkClock() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (tick_) tick_();
        });
    }
    void start(std::chrono::milliseconds interval, std::function<void()> tick) override {
        tick_ = std::move(tick);
        timer_.start(interval);
    }
    void stop() override { timer_.stop(); }
    bool running() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> tick_;
};

const kit::RecordRoles<MentionCandidate> candidate_roles = {
    kit::role("id", &MentionCandidate::id),
    kit::role("label", &MentionCandidate::label),
    kit::role("is_agent", &MentionCandidate::is_agent),
    kit::role("avatar", &MentionCandidate::avatar),
};

}  // namespace

// ---- RichEditor ----

RichEditor::RichEditor(QObject* parent) : RichEditor(TextSize::Normal, true, parent) {}

RichEditor::RichEditor(TextSize size, bool editable, QObject* parent)
    : QObject(parent), text_size_(size), candidates_(candidate_roles, this), clock_(std::make_unique<TimerBlinkClock>()) {
    core_.editable = editable;
    core_.clipboard = &system_clipboard_;
    hook();
}

RichEditor::~RichEditor() {
    // The core outlives nothing that calls back into this object.
    core_.on_event = nullptr;
    core_.on_redraw = nullptr;
    core_.on_caret_blink = nullptr;
    clock_->stop();
}

void RichEditor::hook() {
    core_.on_event = [this](RichEditorEvent event) {
        if (event == RichEditorEvent::EditingChanged) Q_EMIT flags_changed();
        if (event == RichEditorEvent::Focus || event == RichEditorEvent::Blur) Q_EMIT flags_changed();
        Q_EMIT editor_event(event);
    };
    core_.on_redraw = [this] {
        ++revision_;
        refresh_candidates();
        Q_EMIT updated();
    };
    core_.on_caret_blink = [this](bool run) { caret_blink(run); };
    core_.on_request_focus = [this] { Q_EMIT focus_requested(); };
    core_.dialog_open = [] { return kit::Toasts::instance().dialog_count() > 0; };
}

void RichEditor::caret_blink(bool run) {
    // Runs inside every after-change: the caret shows at once and the blink starts over.
    scroll_request_ = true;
    caret_visible_ = run;
    if (run) {
        clock_->start(blink_interval, [this] { tick(); });
    } else {
        clock_->stop();
    }
}

void RichEditor::tick() {
    caret_visible_ = !caret_visible_ && core_.focused;
    if (core_.focused) clock_->start(blink_interval, [this] { tick(); });
    Q_EMIT updated();
}

void RichEditor::set_blink_clock(std::unique_ptr<BlinkClock> clock) {
    const bool was = clock_->running();
    clock_->stop();
    clock_ = std::move(clock);
    if (was) clock_->start(blink_interval, [this] { tick(); });
}

void RichEditor::set_content(const std::optional<Json>& json, const std::string& markdown) {
    core_.set_content(json, markdown);
    ++revision_;
    refresh_candidates();
    Q_EMIT updated();
}

void RichEditor::set_editable(bool editable) {
    if (core_.editable == editable) return;
    core_.editable = editable;
    // No caret while read-only; a focused editor shows it again, blinking, once editable.
    const bool run = editable && core_.focused && core_.editing;
    caret_visible_ = run;
    if (run) clock_->start(blink_interval, [this] { tick(); });
    else clock_->stop();
    // A read-only editor offers nobody to mention: the picker closes.
    refresh_candidates();
    Q_EMIT flags_changed();
    Q_EMIT updated();
}

void RichEditor::set_has_editing_mode(bool on) {
    if (core_.has_view_mode == on) return;
    core_.has_view_mode = on;
    core_.editing = !on;
    refresh_candidates();
    Q_EMIT flags_changed();
    Q_EMIT updated();
}

void RichEditor::set_hide_embedded(bool hide) {
    if (hide_embedded_ == hide) return;
    hide_embedded_ = hide;
    Q_EMIT flags_changed();
    Q_EMIT updated();
}

void RichEditor::set_text_size_value(int size) {
    const auto next = static_cast<TextSize>(std::clamp(size, 0, 2));
    if (next == text_size_) return;
    text_size_ = next;
    Q_EMIT flags_changed();
    Q_EMIT updated();
}

void RichEditor::set_placeholder(const QString& text) {
    if (placeholder_ == text) return;
    placeholder_ = text;
    Q_EMIT flags_changed();
    Q_EMIT updated();
}

int RichEditor::mention_index() const {
    if (candidate_list_.empty()) return 0;
    return int(std::min(core_.mention_index, candidate_list_.size() - 1));
}

void RichEditor::set_mention_people(std::vector<MentionCandidate> people) {
    core_.mention_people = std::move(people);
    refresh_candidates();
    Q_EMIT updated();
}

void RichEditor::set_remote_cursors(std::vector<RemoteCursor> cursors) {
    if (cursors == remote_cursors_) return;
    remote_cursors_ = std::move(cursors);
    Q_EMIT updated();
}

void RichEditor::set_scroll_handle(QQuickItem* flickable) {
    if (scroll_handle_ == flickable) return;
    scroll_handle_ = flickable;
    Q_EMIT scroll_handle_changed();
}

void RichEditor::enter_distraction_free(QQuickItem* flickable) {
    core_.editing_pinned = true;
    if (!core_.editing) {
        core_.editing = true;
        core_.after_change();
        if (core_.on_event) core_.on_event(RichEditorEvent::EditingChanged);
    }
    scroll_request_ = true;
    set_scroll_handle(flickable);
    Q_EMIT flags_changed();
    Q_EMIT updated();
    Q_EMIT focus_requested();
}

void RichEditor::leave_distraction_free() {
    if (!core_.editing_pinned) return;
    core_.editing_pinned = false;
    // Back in its owner's view, the caret is scrolled into view there at the next paint.
    scroll_request_ = true;
    Q_EMIT flags_changed();
    Q_EMIT updated();
}

void RichEditor::pick_candidate(int row) {
    if (row < 0 || size_t(row) >= candidate_list_.size()) return;
    core_.insert_mention(candidate_list_[size_t(row)]);
}

void RichEditor::refresh_candidates() {
    std::vector<MentionCandidate> next = core_.mention_candidates();
    if (next == candidate_list_) return;
    candidate_list_ = next;
    candidates_.replace(std::move(next));
}

// ---- RichTextArea ----

RichTextArea::RichTextArea(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
    setFlag(ItemIsFocusScope, false);
    setFlag(ItemAcceptsInputMethod, true);
    // A tab stop only over an editable editor: read-only texts (comment bodies) are passed over.
    setActiveFocusOnTab(false);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setCursor(Qt::IBeamCursor);
    kit::Keymap::instance().attach(this, &context_);
    connect(&kit::Theme::instance(), &kit::Theme::changed, this, [this] { polish(); });
}

RichTextArea::~RichTextArea() {
    kit::Keymap::instance().detach(this);
    if (editor_) {
        EditorCore& core = editor_->core();
        core.has_focus = nullptr;
        core.window_active = nullptr;
        core.block_layouts.clear();
    }
}

void RichTextArea::set_editor(RichEditor* editor) {
    if (editor_ == editor) return;
    disconnect(updated_);
    disconnect(focus_);
    disconnect(released_);
    disconnect(flags_);
    if (editor_) {
        editor_->core().has_focus = nullptr;
        editor_->core().window_active = nullptr;
        editor_->core().block_layouts.clear();
    }
    context_ = kit::KeyContext("RichText");
    editor_ = editor;
    if (editor_) {
        EditorCore& core = editor_->core();
        attach_actions(context_, core);
        // Caret moves and Select all commit a pending composition first.
        for (const std::string& action : action_names()) {
            const kit::KeyContext::Listener* inner = context_.listener(action);
            if (!inner) continue;
            context_.on(action, [this, run = *inner] {
                if (!editor_) return kit::Dispatch::Propagate;
                end_composition();
                return run();
            });
        }
        core.has_focus = [this] { return holds_window_focus(); };
        core.window_active = [this] { return window() && window()->isActive(); };
        updated_ = connect(editor_, &RichEditor::updated, this, [this] { polish(); });
        focus_ = connect(editor_, &RichEditor::focus_requested, this, [this] { forceActiveFocus(Qt::OtherFocusReason); });
        // An editor released before its item leaves the item empty, with no listener on it.
        released_ = connect(editor_, &QObject::destroyed, this, [this] {
            context_ = kit::KeyContext("RichText");
            setActiveFocusOnTab(false);
            rebuild();
        });
        flags_ = connect(editor_, &RichEditor::flags_changed, this, [this] { setActiveFocusOnTab(editor_ && editor_->editable()); });
    }
    setActiveFocusOnTab(editor_ && editor_->editable());
    rebuild();
    Q_EMIT editor_changed();
}

void RichTextArea::follow_moves(bool on) {
    for (const QMetaObject::Connection& c : moved_) disconnect(c);
    moved_.clear();
    if (!on) return;
    // The picker is placed in window coordinates: while it shows, it moves with this item and
    // with every item above it (a scroll area scrolling, a layout or a resized window moving
    // them, a new parent). Changes of the text's own layout come through the polish.
    for (QQuickItem* item = this; item; item = item->parentItem()) {
        moved_.push_back(connect(item, &QQuickItem::xChanged, this, &RichTextArea::place_mention_picker));
        moved_.push_back(connect(item, &QQuickItem::yChanged, this, &RichTextArea::place_mention_picker));
        moved_.push_back(connect(item, &QQuickItem::parentChanged, this, [this] {
            follow_moves(mention_open_);
            place_mention_picker();
        }));
    }
}

bool RichTextArea::holds_window_focus() const {
    if (hasActiveFocus()) return true;
    // An inactive window takes the active focus away but keeps every focus scope's focused
    // item, and gives it back on activation: the chain up to the window's content still ends
    // here.
    const QQuickWindow* w = window();
    if (!w || !hasFocus()) return false;
    for (const QQuickItem* item = parentItem(); item && item != w->contentItem(); item = item->parentItem())
        if (item->isFocusScope() && !item->hasFocus()) return false;
    return true;
}

bool RichTextArea::accepts_input() const { return editor_ && editor_->editable() && editor_->editing(); }

void RichTextArea::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    if (now.width() != before.width()) {
        // The caret rectangle moves with the new line breaks.
        input_method_seen_ = ~uint64_t(0);
        polish();
    }
}

void RichTextArea::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        disconnect(active_);
        disconnect(settled_);
        if (data.window) {
            active_ = connect(data.window, &QWindow::activeChanged, this, [this] { sync_focus(); });
            // Emitted once every item of the frame is polished, before the scene is drawn.
            settled_ = connect(data.window, &QQuickWindow::afterAnimating, this, &RichTextArea::frame_settled);
        }
        polish();
    }
}

void RichTextArea::sync_focus() {
    if (editor_) editor_->set_focused(hasActiveFocus() && window() && window()->isActive());
}

void RichTextArea::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    // The input method asks the item again whenever the focus moves to it; the next polish
    // tells it what it found then, once.
    input_method_accepting_.reset();
    sync_focus();
}

void RichTextArea::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    end_composition();
    sync_focus();
}

void RichTextArea::updatePolish() { rebuild(); }

void RichTextArea::end_composition() {
    if (editor_) rich_text::end_composition(editor_->core());
}

void RichTextArea::sync() {
    rebuild();
    if (scroll_pending_ && window()) window()->update();
}

void RichTextArea::rebuild() {
    if (!editor_) {
        for (BlockItem* item : items_) delete item;
        items_.clear();
        setImplicitHeight(0);
        place_mention_picker();
        return;
    }
    EditorCore& core = editor_->core();
    const std::vector<Block>& blocks = core.document.blocks;
    while (items_.size() > blocks.size()) {
        delete items_.back();
        items_.pop_back();
    }
    while (items_.size() < blocks.size()) items_.push_back(new BlockItem(this));

    const Palette palette = Palette::from_theme();
    const float scale = float(kit::Theme::instance().scale());
    const TextSize size = editor_->effective_text_size();
    const auto numbers = list_numbers(blocks);
    const Selection& selection = core.document.selection;
    const bool show_placeholder = blocks.size() == 1 && core.editable;
    const std::string placeholder = editor_->placeholder().toStdString();
    const float width = float(this->width());
    core.block_layouts.assign(blocks.size(), std::nullopt);

    float y = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        BlockItem& item = *items_[i];
        BlockPaint paint;
        paint.kind = block.kind;
        paint.list = block.list;
        paint.index = i;
        paint.scale = scale;
        paint.palette = palette;
        paint.editable = core.editable;
        paint.hidden = editor_->hide_embedded() &&
                      (block.kind == BlockKind::Opaque || (!core.editable && closing_paragraph_of(blocks, i)));
        paint.font = block_font(block, size);
        paint.spacing = paint.hidden ? 0 : block_spacing(blocks, i, size);
        paint.number = numbers[i];
        paint.marker = list_marker(block, numbers[i]);
        if (block.holds_text()) {
            const BaseFont base{paint.font.family, paint.font.weight, block_text_color(blocks, i, palette)};
            const std::optional<ByteRange> composition =
                selection.head.block == i ? core.marked_range : std::optional<ByteRange>();
            paint.runs = item.runs_for(block, base, palette, composition, show_placeholder ? placeholder : std::string());
            paint.selection = selection_in_block(selection, i, block.text.size(), *paint.runs, palette.selection_background);
            if (selection.head.block == i && editor_->caret_visible())
                paint.caret = paint.runs->display_offset(selection.head.offset);
            paint.remote_carets = remote_carets(editor_->remote_cursors(), i, *paint.runs, palette);
            paint.remote_selections =
                remote_selections(editor_->remote_cursors(), i, block.text.size(), *paint.runs, palette);
        } else {
            // One shared empty text, so that an unchanged rule or card compares equal and is not
            // drawn again.
            static const auto no_runs = std::make_shared<const BlockRuns>();
            paint.runs = no_runs;
            paint.selected_whole =
                !selection.collapsed() && selection.start().block <= i && i <= selection.end().block;
            if (block.kind == BlockKind::Opaque) {
                const NodeCard card = node_card(block.node);
                paint.node_icon = card.icon;
                paint.node_label = card.label;
            }
        }
        const DisplayMap map = paint.runs->display_map();
        const float height = item.set_paint(std::move(paint), width);
        item.place(y);
        if (const auto& text = item.text_layout()) {
            const QPointF origin = text->origin();
            core.block_layouts[i] = BlockLayout{text, map,
                                                Rect{float(origin.x()), float(origin.y()), text->width(), text->height()}};
        }
        y += height;
    }
    setImplicitHeight(y);
    if (hasActiveFocus()) {
        const bool accepting = accepts_input();
        // The caret is scrolled into view once the frame's layouts have settled: the scroll
        // area's content height reaches it through the owner's positioners, which lay out in
        // their own polish, after this one.
        if (accepting && editor_->scroll_request() && editor_->scroll_handle()) scroll_pending_ = true;
        // The input method hears when input starts or stops being taken (editable or editing
        // mode changed, in either direction), and once per change while it is taken; a caret
        // blink changes nothing it asks about.
        if (accepting != input_method_accepting_ || (accepting && editor_->revision() != input_method_seen_)) {
            input_method_accepting_ = accepting;
            input_method_seen_ = editor_->revision();
            QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
        }
    }
    place_mention_picker();
}

void RichTextArea::frame_settled() {
    if (!std::exchange(scroll_pending_, false)) {
        // A move the item hears nothing of (an item above it scaled, rotated or transformed)
        // still comes with a frame: while the picker shows, each frame checks where it belongs.
        if (mention_open_) place_mention_picker();
        return;
    }
    if (!editor_ || !hasActiveFocus() || !accepts_input()) return;
    const QPointF before = mapToScene(QPointF(0, 0));
    scroll_caret_into_view();
    // The window tells the input method where the focused item is while it polishes, before this
    // scroll: when the scroll moved the item, tell it again, or its candidates show where the
    // caret was.
    const QPointF origin = mapToScene(QPointF(0, 0));
    if (origin == before) {
        place_mention_picker();
        return;
    }
    QGuiApplication::inputMethod()->setInputItemTransform(QTransform::fromTranslate(origin.x(), origin.y()));
    QGuiApplication::inputMethod()->setInputItemRectangle(QRectF(0, 0, width(), height()));
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    // After the caret scroll, which may have moved the "@".
    place_mention_picker();
}

void RichTextArea::place_mention_picker() {
    bool open = false;
    QPointF point;
    if (!editor_) {
        if (mention_open_) {
            mention_open_ = false;
            follow_moves(false);
            Q_EMIT mention_changed();
        }
        return;
    }
    const EditorCore& core = editor_->core();
    const auto query = core.document.mention_query();
    const uint64_t head = core.document.selection.head.block;
    if (query && !editor_->candidates().empty() && head < core.block_layouts.size() && core.block_layouts[head]) {
        const BlockLayout& layout = *core.block_layouts[head];
        if (const auto at = layout.text->position_for(display_offset(layout, query->at_offset))) {
            open = true;
            point = mapToScene(QPointF(at->x, at->y + layout.text->line_height() + 4));
        }
    }
    if (open != mention_open_) follow_moves(open);
    if (open != mention_open_ || point != mention_point_) {
        mention_open_ = open;
        mention_point_ = point;
        Q_EMIT mention_changed();
    }
}

void RichTextArea::scroll_caret_into_view() {
    QQuickItem* flickable = editor_->scroll_handle();
    const EditorCore& core = editor_->core();
    const uint64_t head = core.document.selection.head.block;
    if (!flickable || head >= core.block_layouts.size() || !core.block_layouts[head]) return;
    const BlockLayout& layout = *core.block_layouts[head];
    const auto at = layout.text->position_for(display_offset(layout, core.document.selection.head.offset));
    if (!at || !editor_->take_scroll_request()) return;
    // The caret line in the flickable's own coordinates (its visible area starts at 0).
    const QPointF top = mapToItem(flickable, QPointF(at->x, at->y));
    const double m = 24 * kit::Theme::instance().scale();
    const double h = layout.text->line_height();
    const double view = flickable->height();
    const double y0 = flickable->property("contentY").toDouble();
    const double content = flickable->property("contentHeight").toDouble();
    const double max = std::max(0.0, content - view);
    double d = 0;
    if (top.y() + h + m > view) {
        d = top.y() + h + m - view;
    } else if (top.y() - m < 0) {
        d = top.y() - m;
    } else {
        return;
    }
    const double y1 = std::clamp(y0 + d, 0.0, max);
    if (y1 != y0) flickable->setProperty("contentY", y1);
}

QVariant RichTextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (!editor_) return QQuickItem::inputMethodQuery(query);
    const EditorCore& core = editor_->core();
    switch (query) {
    case Qt::ImEnabled:
        return accepts_input();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle: {
        const uint64_t head = core.document.selection.head.block;
        if (head < core.block_layouts.size() && core.block_layouts[head]) {
            const BlockLayout& layout = *core.block_layouts[head];
            if (const auto at = layout.text->position_for(display_offset(layout, core.document.selection.head.offset)))
                return QRectF(at->x, at->y, 1, layout.text->line_height());
        }
        return QRectF();
    }
    case Qt::ImCursorPosition: {
        const Utf16Selection s = core.input_selected_range();
        return int(s.reversed ? s.range.start : s.range.end);
    }
    case Qt::ImAnchorPosition: {
        const Utf16Selection s = core.input_selected_range();
        return int(s.reversed ? s.range.end : s.range.start);
    }
    case Qt::ImSurroundingText:
        return QString::fromStdString(core.document.head_block().text);
    case Qt::ImCurrentSelection: {
        const Utf16Selection s = core.input_selected_range();
        return QString::fromStdString(core.input_text_in_range(s.range, nullptr));
    }
    case Qt::ImFont: {
        QFont font(QStringLiteral("Onest"));
        font.setPixelSize(int(14 * kit::Theme::instance().scale()));
        return font;
    }
    default:
        return QQuickItem::inputMethodQuery(query);
    }
}

void RichTextArea::inputMethodEvent(QInputMethodEvent* event) {
    if (!editor_ || !accepts_input()) {
        event->ignore();
        return;
    }
    EditorCore& core = editor_->core();
    const QString commit = event->commitString();
    const QString preedit = event->preeditString();
    const bool replaces = event->replacementLength() > 0 || event->replacementStart() != 0;
    if (replaces && core.marked_range) {
        // The pre-edit text goes first; the replacement counts from where it began.
        remove_composition(core);
    }
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        std::optional<Utf16Range> range;
        if (replaces) {
            // Relative to the caret, or to the start of the text being composed.
            const auto marked = core.input_marked_range();
            const auto selected = core.input_selected_range();
            const long base = long(marked ? marked->start : selected.range.start);
            const long start = std::max(0L, base + event->replacementStart());
            range = Utf16Range{size_t(start), size_t(start + event->replacementLength())};
        }
        core.input_replace(range, commit.toStdString());
    }
    if (!preedit.isEmpty()) {
        std::optional<Utf16Range> cursor;
        for (const QInputMethodEvent::Attribute& attribute : event->attributes())
            if (attribute.type == QInputMethodEvent::Cursor) {
                const size_t at = size_t(std::clamp<int>(attribute.start, 0, int(preedit.size())));
                cursor = Utf16Range{at, at};
            }
        core.input_replace_and_mark(std::nullopt, preedit.toStdString(), cursor);
    } else if (commit.isEmpty() && core.marked_range) {
        // An empty pre-edit without a commit cancels the composition and removes its text.
        remove_composition(core);
    }
    event->accept();
}

void RichTextArea::remove_composition(EditorCore& core) {
    const uint64_t block = core.document.selection.head.block;
    const size_t length = core.document.blocks[block].text.size();
    const ByteRange marked = *core.marked_range;
    core.document.selection = {{block, std::min(marked.start, length)}, {block, std::min(marked.end, length)}};
    core.edit(false, [&] { core.document.delete_selection(); });
}

void RichTextArea::keyPressEvent(QKeyEvent* event) {
    if (!editor_) {
        event->ignore();
        return;
    }
    if (kit::Keymap::instance().dispatch_event(event, this)) return;
    const QString text = event->text();
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Printable by its first code point: an emoji arrives as one surrogate pair.
    if (!text.isEmpty() && !mods && QChar::isPrint(text.toUcs4().value(0))) {
        editor_->core().input_replace(std::nullopt, text.toStdString());
        event->accept();
        return;
    }
    event->ignore();
}

void RichTextArea::mousePressEvent(QMouseEvent* event) {
    if (!editor_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    EditorCore& core = editor_->core();
    end_composition();
    const QPointF p = event->position();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const bool again = now - last_press_ms_ <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                       (p - last_press_).manhattanLength() <= distance;
    clicks_ = again ? (clicks_ % 3) + 1 : 1;
    last_press_ms_ = now;
    last_press_ = p;
    for (BlockItem* item : items_) {
        // A read-only checkbox is text like any other: the press selects and focuses as usual.
        if (const auto box = item->checkbox();
            core.editable && box && box->translated(item->position()).contains(p)) {
            core.toggle_task_check(item->block_paint().index);
            event->accept();
            return;
        }
    }
    forceActiveFocus(Qt::MouseFocusReason);
    // A selection drag inside a Flickable stays a selection.
    setKeepMouseGrab(true);
    core.mouse_down(Point{float(p.x()), float(p.y())}, clicks_, event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void RichTextArea::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press before it already counted the click.
    event->accept();
}

void RichTextArea::mouseMoveEvent(QMouseEvent* event) {
    if (!editor_) return;
    const QPointF p = event->position();
    editor_->core().mouse_drag(Point{float(p.x()), float(p.y())});
    event->accept();
}

void RichTextArea::mouseReleaseEvent(QMouseEvent* event) {
    if (!editor_) return;
    const QPointF p = event->position();
    editor_->core().mouse_up(Point{float(p.x()), float(p.y())});
    setKeepMouseGrab(false);
    event->accept();
}

void RichTextArea::hoverMoveEvent(QHoverEvent* event) {
    if (!editor_) return;
    const QPointF p = event->position();
    EditorCore& core = editor_->core();
    if (core.mouse_selecting) {
        core.link_hovered = false;
    } else {
        core.hover(Point{float(p.x()), float(p.y())});
    }
    bool on_check = false;
    if (core.editable)
        for (BlockItem* item : items_)
            if (const auto box = item->checkbox(); box && box->translated(item->position()).contains(p)) on_check = true;
    setCursor(core.link_hovered || on_check ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

}  // namespace rich_text
