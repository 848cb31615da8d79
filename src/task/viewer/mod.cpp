/*
 * Runs the attachment viewer: it keeps a list of attachments and a position in it, and answers the
 * view's questions about the file at that position. Opening puts a QML component into the shared
 * ZenLayer, and the viewer lives until that layer shows something else. Keys, wheel and mouse
 * change the position, zoom or pan, and the signals view_changed and changed tell the view to read
 * again. Reading text, saving and opening are coroutines that first get the original from the
 * attachment cache and then come back with a result, checking that the viewer still exists.
 * ViewerHost is the way in from the task panel and supplies the deletion callback.
 */
#include "task/viewer/mod.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "bridge.h"
#include "i18n.h"
#include "kit/layers.h"
#include "prefs.h"
#include "rich_text/block_view.h"
#include "rich_text/editor_view.h"
#include "root.h"
#include "sdk/api/task_attachments.h"
#include "session.h"
#include "task/attachment_tiles.h"
#include "task/panel.h"
#include "uploads.h"
#include "view_failure.h"
#include "view_notice.h"

namespace task::viewer {
namespace {

const kit::RecordRoles<Thumb> thumb_roles = {
    kit::role("thumb_id", &Thumb::id),
    kit::role("thumb_kind", &Thumb::kind),
    kit::role("preview", &Thumb::preview),
};

// Holds the viewers that exist, so that shown() can find the one on screen. The constructor adds
// to it and the destructor removes; the QPointers turn null by themselves if an entry is ever left
// behind.
std::vector<QPointer<AttachmentViewer>>& opened() {
    static std::vector<QPointer<AttachmentViewer>> viewers;
    return viewers;
}

// The keymap is shared by the whole process, so the bindings are added once, however many viewers
// are opened. The action names must match those the constructor listens for, and the context name
// limits them to the viewer.
void bind_keys() {
    static std::once_flag once;
    std::call_once(once, [] {
        kit::Keymap::instance().bind({{"left", "viewer::Previous", "AttachmentViewer"},
                                      {"pageup", "viewer::Previous", "AttachmentViewer"},
                                      {"right", "viewer::Next", "AttachmentViewer"},
                                      {"pagedown", "viewer::Next", "AttachmentViewer"},
                                      {"home", "viewer::First", "AttachmentViewer"},
                                      {"end", "viewer::Last", "AttachmentViewer"},
                                      {"+", "viewer::ZoomIn", "AttachmentViewer"},
                                      {"=", "viewer::ZoomIn", "AttachmentViewer"},
                                      {"-", "viewer::ZoomOut", "AttachmentViewer"},
                                      {"0", "viewer::Fit", "AttachmentViewer"}});
    });
}

// Escape closes the viewer wherever the focus is inside its view; a dialog above the viewer
// (outside its view) keeps its own Escape.
class EscapeFilter final : public QObject {
public:
    EscapeFilter(QQuickWindow* window, QQuickItem* root, AttachmentViewer* viewer)
        : QObject(viewer), window_(window), root_(root), viewer_(viewer) {
        // Filtering at the window means that Escape is seen before the focused item gets it, for
        // instance a text field inside the viewer. The viewer is the parent, so the filter goes
        // with it.
        window->installEventFilter(this);
    }
    ~EscapeFilter() override {
        if (window_) window_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return QObject::eventFilter(watched, event);
        QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
        // Without a focused item, or with the focus outside the root, the press continues on its
        // usual way.
        if (!root_ || !focused || !(focused == root_ || root_->isAncestorOf(focused)))
            return QObject::eventFilter(watched, event);
        event->accept();
        if (viewer_) viewer_->close();
        return true;
    }

private:
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> root_;
    QPointer<AttachmentViewer> viewer_;
};

// The viewer's keys act whatever modifiers are held. A press the window's keymap left alone (no
// binding of the app took Shift+Right, say) reaches the viewer's own focus item, where it is
// tried again without its modifiers, in the viewer's key context alone.
class UnmodifiedKeys final : public QObject {
public:
    UnmodifiedKeys(QQuickItem* item, std::function<bool(const kit::KeyPress&)> dispatch)
        : QObject(item), dispatch_(std::move(dispatch)) {
        // The item is the parent, so this filter can outlive the viewer; the dispatch function
        // therefore has to check for itself that the viewer is still there.
        item->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        constexpr Qt::KeyboardModifiers modifiers =
            Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;
        // A press without modifiers would only repeat what the keymap has already tried.
        if (!(key->modifiers() & modifiers)) return QObject::eventFilter(watched, event);
        kit::KeyPress press = kit::KeyPress::from_event(*key);
        press.modifiers = Qt::NoModifier;
        // If the bare key has no action either, the original event goes on unchanged, modifiers
        // included.
        if (!dispatch_(press)) return QObject::eventFilter(watched, event);
        key->accept();
        return true;
    }

private:
    std::function<bool(const kit::KeyPress&)> dispatch_;
};

// The deletion of a task's file whose panel has gone: sent all the same, a refusal reported.
QCoro::Task<> delete_without_panel(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string task,
                                   std::string id) {
    // The arguments are held by value in the coroutine, and the shared pointer keeps the client
    // alive, because neither panel nor viewer may be left when the answer arrives.
    auto pending = bridge::spawn_network(&sdk::task_attachments::delete_, api, project, task, id);
    auto result = co_await std::move(pending);
    if (!result) view_failure::handle(result.error(), {.report = view_failure::Report::failure("delete a file")});
}

// Gives false for text that is no valid URL and for schemes other than http and https, such as
// "file:", before the desktop is asked. The caller reports false as a failed opening.
bool open_web_url(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https")) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace

ThumbList::ThumbList(QObject* parent) : kit::RecordListModel<Thumb>(thumb_roles, parent) {}

// The services the running program uses. Each function looks up the session or preference when it
// is called, so a changed limit or user counts at the next question. The cache is not set here,
// which makes cache() fall back to the global one.
AttachmentViewer::Services AttachmentViewer::Services::real() {
    Services services;
    services.user_id = []() -> std::optional<std::string> {
        auto* session = session::Session::global();
        return session ? session->user_id() : std::nullopt;
    };
    services.auto_original_mb = [] { return prefs::current().auto_original_mb; };
    services.open_file = open_local;
    services.open_folder = open_local;
    services.token = []() -> std::optional<std::string> {
        auto* session = session::Session::global();
        return session && session->api() ? session->api()->token() : std::nullopt;
    };
    services.api_base = [] { return session::api_base_url(); };
    services.open_url = open_web_url;
    return services;
}

AttachmentViewer::AttachmentViewer(std::vector<sdk::TaskAttachment> attachments, DeleteCallback on_delete,
                                   const std::string& id, Services services, QObject* parent)
    : QObject(parent),
      attachments_(std::move(attachments)),
      on_delete_(std::move(on_delete)),
      services_(std::move(services)) {
    const auto found = std::find_if(attachments_.begin(), attachments_.end(),
                                    [&](const sdk::TaskAttachment& attachment) { return attachment.id == id; });
    // An id that is not in the list starts the viewer at the first attachment.
    index_ = found == attachments_.end() ? 0 : std::size_t(found - attachments_.begin());
    bind_keys();
    // Every one of these actions reports itself handled, even when the step does nothing, such as
    // Previous on the first file; the key then goes no further.
    const auto listen = [this](const char* action, auto step) {
        keys_.on(action, [this, step] {
            step(this);
            return kit::Dispatch::Handled;
        });
    };
    listen("viewer::Previous", [](AttachmentViewer* viewer) { viewer->previous(); });
    listen("viewer::Next", [](AttachmentViewer* viewer) { viewer->next(); });
    listen("viewer::First", [](AttachmentViewer* viewer) { viewer->first(); });
    listen("viewer::Last", [](AttachmentViewer* viewer) { viewer->last(); });
    listen("viewer::ZoomIn", [](AttachmentViewer* viewer) { viewer->zoom_by(zoom_in_factor); });
    listen("viewer::ZoomOut", [](AttachmentViewer* viewer) { viewer->zoom_by(zoom_out_factor); });
    listen("viewer::Fit", [](AttachmentViewer* viewer) { viewer->fit(); });
    // A picture that arrives in the cache reaches the view this way: the thumbnails are rebuilt,
    // and changed makes the view ask for picture_sources() again.
    if (auto* cache = this->cache()) {
        connect(cache, &attachment_cache::AttachmentCache::changed, this, [this] {
            refresh_thumbs();
            Q_EMIT changed();
        });
    }
    refresh_thumbs();
    opened().push_back(this);
}

AttachmentViewer::~AttachmentViewer() {
    // The keymap was given the address of keys_, a member, so it has to let go before that member
    // is destroyed.
    if (focus_item_) kit::Keymap::instance().detach(focus_item_);
    auto& viewers = opened();
    std::erase_if(viewers, [this](const QPointer<AttachmentViewer>& viewer) { return !viewer || viewer == this; });
}

// Creates a viewer and shows it in the layer; gives null when the QML component has errors. The
// viewer has no parent, so its deletion depends on the connection to the layer made below.
AttachmentViewer* AttachmentViewer::open(std::vector<sdk::TaskAttachment> attachments, DeleteCallback on_delete,
                                         const std::string& id, QQmlEngine* engine, Services services) {
    auto* layer = root::ZenLayer::global();
    auto* viewer = new AttachmentViewer(std::move(attachments), std::move(on_delete), id, std::move(services));
    // Has to be read before the layer opens the new component, as close() uses it to bring the
    // earlier view back.
    viewer->previous_layer_ = layer->view();
    viewer->component_ =
        new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vuro/Task/AttachmentViewerLayer.qml")), viewer);
    if (viewer->component_->isError()) {
        view_failure::handle_text(viewer->component_->errorString().toStdString(),
                                  {.report = view_failure::Report::failure("open the attachment viewer")});
        delete viewer;
        return nullptr;
    }
    layer->open(viewer->component_);
    // The layer holds the viewer: once it shows something else, the viewer goes.
    QObject::connect(layer, &root::ZenLayer::changed, viewer, [viewer, layer] {
        // Deletion waits for the event loop because the change may come from within close(), which
        // still emits closed() on this object afterwards.
        if (layer->view() != viewer->component_) viewer->deleteLater();
    });
    Q_EMIT ViewerHost::global()->changed();
    // The first attachment never passes through move_to(), so its text is requested here.
    viewer->load_text();
    return viewer;
}

// Finds the viewer whose component the layer holds at this moment. One that has been replaced but
// still awaits its deletion does not match.
AttachmentViewer* AttachmentViewer::shown() {
    auto* layer = root::ZenLayer::global();
    for (const auto& viewer : opened())
        if (viewer && viewer->component_ && layer->view() == viewer->component_) return viewer;
    return nullptr;
}

attachment_cache::AttachmentCache* AttachmentViewer::cache() const {
    return services_.cache ? services_.cache : attachment_cache::AttachmentCache::global();
}

// Null when the list is empty, so each caller checks. The pointer leads into attachments_ and is
// no longer good once a deletion changes that list, which is why the coroutines take a copy of the
// attachment.
const sdk::TaskAttachment* AttachmentViewer::current() const {
    return index_ < attachments_.size() ? &attachments_[index_] : nullptr;
}

ViewKind AttachmentViewer::kind() const {
    const auto* attachment = current();
    return attachment ? view_kind(*attachment) : ViewKind::Other;
}

QString AttachmentViewer::file_name() const {
    const auto* attachment = current();
    return attachment ? QString::fromStdString(attachment->filename) : QString();
}

QString AttachmentViewer::subtitle() const {
    const auto* attachment = current();
    if (!attachment) return {};
    std::string text = size_label(attachment->size);
    if (attachments_.size() >= 2)
        text += " · " + i18n::translate_with("viewer.place", {{"index", std::to_string(index_ + 1)},
                                                              {"count", std::to_string(attachments_.size())}});
    return QString::fromStdString(text);
}

QString AttachmentViewer::zoom_text() const { return QString::fromStdString(zoom_label(zoom_)); }

void AttachmentViewer::set_markdown_view(int view) {
    if (view != 0 && view != 1) return;
    if (view == markdown_view_) return;
    markdown_view_ = view;
    Q_EMIT changed();
}

// Null also when no read was started for this attachment; text_status() then answers Loading, and
// the text is empty.
const TextState* AttachmentViewer::current_text() const {
    const auto* attachment = current();
    if (!attachment) return nullptr;
    const auto found = texts_.find(attachment->id);
    return found == texts_.end() ? nullptr : &found->second;
}

int AttachmentViewer::text_status() const {
    const auto* state = current_text();
    return int(state ? state->status : TextStatus::Loading);
}

QString AttachmentViewer::text() const {
    const auto* state = current_text();
    return state ? state->text : QString();
}

bool AttachmentViewer::text_cut() const {
    const auto* state = current_text();
    return state && state->cut;
}

QObject* AttachmentViewer::markdown_editor() const {
    const auto* state = current_text();
    return state ? state->markdown.data() : nullptr;
}

// Lists the local files that can show the picture, the sharpest first: original, screen size,
// preview. A variant without a path is left out, so the list can be empty until the cache reports
// a change. The original is listed only while uses_original() says so, that is by size, zoom or
// request.
QStringList AttachmentViewer::picture_sources() {
    const auto* attachment = current();
    if (!attachment || view_kind(*attachment) != ViewKind::Image) return {};
    auto* store = cache();
    if (!store) return {};
    QStringList sources;
    using attachment_cache::AttachmentVariant;
    const bool asked = originals_.contains(attachment->id);
    if (uses_original(*attachment, services_.auto_original_mb(), zoom_, asked))
        if (auto path = store->path(*attachment, AttachmentVariant::Original)) sources.append(QString::fromStdString(*path));
    if (auto path = store->path(*attachment, AttachmentVariant::Screen)) sources.append(QString::fromStdString(*path));
    if (auto path = store->path(*attachment, AttachmentVariant::Preview)) sources.append(QString::fromStdString(*path));
    return sources;
}

// True only while the original is not in use yet, so the offer disappears once the user accepts it
// or zooms in, and returns at zoom 1.0 if the original was never asked for.
bool AttachmentViewer::offers_original() const {
    const auto* attachment = current();
    if (!attachment || view_kind(*attachment) != ViewKind::Image || !is_drawable_picture(*attachment)) return false;
    return !uses_original(*attachment, services_.auto_original_mb(), zoom_, originals_.contains(attachment->id));
}

QString AttachmentViewer::original_label() const {
    const auto* attachment = current();
    if (!attachment) return {};
    return QString::fromStdString(i18n::translate_with("viewer.original", {{"size", size_label(attachment->size)}}));
}

bool AttachmentViewer::is_artifact() const {
    const auto* attachment = current();
    return attachment && attachment->kind.value() == sdk::AttachmentKind::Artifact;
}

// Needs a deletion callback, a known uploader and a signed-in user who is that uploader; if one of
// them is missing the answer is no.
bool AttachmentViewer::can_delete() const {
    const auto* attachment = current();
    if (!attachment || !on_delete_ || !attachment->uploader_id) return false;
    const auto user = services_.user_id ? services_.user_id() : std::nullopt;
    return user && *user == *attachment->uploader_id;
}

// Rebuilds the whole strip in the order of attachments_, so a row number is also a position for
// select(). Only pictures get a preview, as a file URL; it stays empty while the cache has no path
// for it.
void AttachmentViewer::refresh_thumbs() {
    std::vector<Thumb> thumbs;
    thumbs.reserve(attachments_.size());
    auto* store = cache();
    for (const auto& attachment : attachments_) {
        Thumb thumb{attachment.id, int(view_kind(attachment)), {}};
        if (thumb.kind == int(ViewKind::Image) && store)
            if (auto path = store->path(attachment, attachment_cache::AttachmentVariant::Preview))
                thumb.preview = QUrl::fromLocalFile(QString::fromStdString(*path)).toString().toStdString();
        thumbs.push_back(std::move(thumb));
    }
    thumbs_.replace(std::move(thumbs));
}

void AttachmentViewer::focus_own() {
    if (focus_item_ && !focus_item_->hasActiveFocus()) focus_item_->forceActiveFocus();
}

// The common end of all navigation; callers have checked that the position exists. The index is
// set first, because load_text() and whoever hears the signals read the current attachment through
// it. Zoom, pan and a running drag belong to the previous picture and start afresh.
void AttachmentViewer::move_to(std::size_t position) {
    index_ = position;
    zoom_ = 1.0f;
    pan_ = {};
    drag_.reset();
    Q_EMIT view_changed();
    Q_EMIT changed();
    load_text();
    focus_own();
}

void AttachmentViewer::select(int position) {
    if (position < 0 || std::size_t(position) >= attachments_.size() || std::size_t(position) == index_) return;
    move_to(std::size_t(position));
}

void AttachmentViewer::previous() {
    if (index_ == 0 || index_ >= attachments_.size()) return;
    move_to(index_ - 1);
}

void AttachmentViewer::next() {
    // Adding on the left avoids size() - 1, which would wrap around to a huge number for an empty
    // list.
    if (index_ + 1 >= attachments_.size()) return;
    move_to(index_ + 1);
}

void AttachmentViewer::first() {
    if (attachments_.empty() || index_ == 0) return;
    move_to(0);
}

void AttachmentViewer::last() {
    if (attachments_.empty() || index_ == attachments_.size() - 1) return;
    move_to(attachments_.size() - 1);
}

void AttachmentViewer::set_zoom(float zoom) {
    zoom_ = zoom;
    // Comparing floats exactly works here because zoomed() clamps to exactly 1.0. A picture that
    // fits has nothing to pan, and an old offset would leave it off centre.
    if (zoom_ == 1.0f) pan_ = {};
    Q_EMIT view_changed();
    // Whether the original is in use follows the zoom.
    Q_EMIT changed();
}

void AttachmentViewer::zoom_by(double factor) { set_zoom(zoomed(zoom_, float(factor))); }

void AttachmentViewer::fit() {
    zoom_ = 1.0f;
    pan_ = {};
    drag_.reset();
    Q_EMIT view_changed();
    Q_EMIT changed();
}

void AttachmentViewer::ask_original() {
    const auto* attachment = current();
    if (!attachment) return;
    // Remembered by id for as long as the viewer lives, so the original is still in use after
    // moving to another file and back.
    originals_.insert(attachment->id);
    Q_EMIT changed();
}

// Brings back what the layer showed before the viewer, or hides the viewer's own component if
// there was nothing or it has been destroyed since. The pointer is cleared first, so a second call
// does not open the earlier view again.
void AttachmentViewer::close() {
    auto* layer = root::ZenLayer::global();
    const QPointer<QQmlComponent> previous = previous_layer_;
    previous_layer_ = nullptr;
    if (previous) layer->open(previous);
    else if (component_) layer->hide(component_);
    Q_EMIT closed();
}

void AttachmentViewer::wheel(double delta, bool in_lines) {
    // Only the sign matters afterwards: 3 lines become 60 pixels, and that zooms one step of 1.15
    // just as 5 pixels would.
    const double pixels = in_lines ? delta * double(wheel_line_pixels) : delta;
    if (pixels == 0) return;
    set_zoom(zoomed(zoom_, pixels > 0 ? wheel_in_factor : wheel_out_factor));
}

// A double click switches between fitting and twice the size: from 1.0 to 2.0, and from anything
// larger back to 1.0. It returns before a drag can begin. A single press starts a drag only when
// the picture is zoomed in.
void AttachmentViewer::press(QPointF position, int click_count) {
    focus_own();
    if (click_count == 2) {
        if (zoom_ > 1.0f) fit();
        else set_zoom(std::min(zoom_ * 2.0f, max_zoom));
        return;
    }
    if (zoom_ > 1.0f) {
        drag_ = position;
        Q_EMIT view_changed();
    }
}

void AttachmentViewer::move(QPointF position, bool left_held) {
    if (!left_held || !drag_) return;
    // Adds only the distance since the last event: from (100, 100) to (110, 95) the pan grows by
    // (10, -5). The stored position must follow, or the same distance would be counted again.
    pan_ += position - *drag_;
    drag_ = position;
    Q_EMIT view_changed();
}

void AttachmentViewer::release() {
    if (!drag_) return;
    drag_.reset();
    Q_EMIT view_changed();
}

// Connects the viewer to the items of its QML view, and may be called again with others or with
// null. The old connections are taken down first, so that no key acts twice. Without a window on
// the root no Escape filter is made.
void AttachmentViewer::attach_view(QQuickItem* root, QQuickItem* focus_item) {
    if (focus_item_) kit::Keymap::instance().detach(focus_item_);
    delete escape_filter_.data();
    delete unmodified_keys_.data();
    root_ = root;
    focus_item_ = focus_item;
    if (focus_item) {
        kit::Keymap::instance().attach(focus_item, &keys_);
        QPointer<AttachmentViewer> self(this);
        // The filter belongs to the focus item and may be called after the viewer has gone, hence
        // the guarded pointer. Passing only keys_ keeps the app's other bindings out of this
        // second try.
        unmodified_keys_ = new UnmodifiedKeys(focus_item, [self](const kit::KeyPress& press) {
            return self && kit::Keymap::instance().dispatch(press, {&self->keys_});
        });
    }
    if (root && root->window()) escape_filter_ = new EscapeFilter(root->window(), root, this);
    focus_own();
}

void AttachmentViewer::load_text() {
    const auto* attachment = current();
    if (!attachment) return;
    const ViewKind kind = view_kind(*attachment);
    if (kind != ViewKind::Markdown && kind != ViewKind::Text) return;
    if (texts_.contains(attachment->id)) return;
    // The entry is made before the read starts and marks it as under way, so coming back to the
    // file does not read it twice. A failed read keeps its entry too and is not repeated by this
    // viewer.
    texts_[attachment->id] = TextState{};
    Q_EMIT changed();
    read_text_of(*attachment);
}

// Fetches the original and then reads it on the network runtime, since the read blocks. The viewer
// can be closed during either wait, so self is checked after each one before a member is touched.
QCoro::Task<> AttachmentViewer::read_text_of(sdk::TaskAttachment attachment) {
    QPointer<AttachmentViewer> self(this);
    auto original = cache()->ensure_original(attachment);
    auto path = co_await std::move(original);
    if (!self) co_return;
    if (!path) {
        show_text(Result<TextRead>(std::move(path).error()), attachment);
        co_return;
    }
    auto pending = bridge::spawn_network(&read_text_task, *path);
    auto read = co_await std::move(pending);
    if (!self) co_return;
    show_text(std::move(read), attachment);
}

// Stores the outcome under the attachment's id and not for the current position: the user may have
// moved on while the file was read, and will find the text on returning.
void AttachmentViewer::show_text(Result<TextRead> outcome, const sdk::TaskAttachment& attachment) {
    TextState state;
    if (!outcome) {
        view_failure::handle_text(outcome.error().text, {.report = view_failure::Report::failure("read a text file")});
        state.status = TextStatus::Failed;
    } else {
        state.status = TextStatus::Loaded;
        state.cut = outcome->cut;
        state.text = QString::fromStdString(outcome->text);
        if (view_kind(attachment) == ViewKind::Markdown) {
            // The viewer is the editor's parent and so deletes it; the state keeps only a pointer
            // for the view.
            auto* editor = new rich_text::RichEditor(rich_text::TextSize::Normal, false, this);
            editor->set_content(std::nullopt, outcome->text);
            state.markdown = editor;
        }
    }
    texts_[attachment.id] = std::move(state);
    Q_EMIT changed();
}

void AttachmentViewer::save() {
    const auto* attachment = current();
    // Saving and opening share busy_, so a second click, or the other action, does nothing until
    // the first has finished. on_saved() and on_opened() release it on success and on failure
    // alike.
    if (!attachment || busy_ != BusyAction::None) return;
    busy_ = BusyAction::Saving;
    Q_EMIT changed();
    save_original(*attachment);
}

// Gets the original into the cache, then copies it to Downloads under the attachment's name. If
// the viewer goes in the meantime, neither notice nor failure is shown.
QCoro::Task<> AttachmentViewer::save_original(sdk::TaskAttachment attachment) {
    QPointer<AttachmentViewer> self(this);
    auto original = cache()->ensure_original(attachment);
    auto path = co_await std::move(original);
    if (!self) co_return;
    if (!path) {
        on_saved(Result<std::string>(std::move(path).error()));
        co_return;
    }
    auto pending = bridge::spawn_network(&save_to_downloads, *path, attachment.filename);
    auto saved = co_await std::move(pending);
    if (!self) co_return;
    on_saved(std::move(saved));
}

void AttachmentViewer::on_saved(Result<std::string> outcome) {
    busy_ = BusyAction::None;
    if (!outcome) {
        view_failure::handle_text(outcome.error().text, {.report = view_failure::Report::failure("save a file"),
                                                         .toast = view_failure::Toast::text("viewer.save_failed")});
        Q_EMIT changed();
        return;
    }
    const std::filesystem::path copy(*outcome);
    // The name comes from the copy, not the attachment, as a taken name may have become "report
    // (1).pdf". Going through QString replaces bytes that are not UTF-8.
    const std::string name = QString::fromUtf8(copy.filename().string()).toStdString();
    const QString text = QString::fromStdString(i18n::translate_with("viewer.saved", {{"name", name}}));
    // The notice can stay on screen longer than the viewer, so its action gets its own copies of
    // the path and the opener and does not use this object.
    const OpenLocal open_folder = services_.open_folder;
    view_notice::show_for(view_notice::Kind::Success, text,
                          {QString::fromStdString(i18n::translate("viewer.show_folder")),
                           [copy, open_folder] {
                               show_in_folder(
                                   copy,
                                   [folder = copy.parent_path()](bool shown) {
                                       if (!shown)
                                           view_failure::handle_text(
                                               "no file manager showed " + folder.string(),
                                               {.report = view_failure::Report::failure("open the Downloads folder")});
                                   },
                                   open_folder);
                           },
                           QStringLiteral("viewer-show-folder")});
    Q_EMIT changed();
}

void AttachmentViewer::open_outside() {
    const auto* attachment = current();
    if (!attachment || busy_ != BusyAction::None) return;
    busy_ = BusyAction::Opening;
    Q_EMIT changed();
    open_original(*attachment);
}

QCoro::Task<> AttachmentViewer::open_original(sdk::TaskAttachment attachment) {
    QPointer<AttachmentViewer> self(this);
    auto original = cache()->ensure_original(attachment);
    auto path = co_await std::move(original);
    if (!self) co_return;
    on_opened(std::move(path));
}

// A failed fetch and a file that no application took end in the same toast; only the reported text
// differs.
void AttachmentViewer::on_opened(Result<std::string> outcome) {
    busy_ = BusyAction::None;
    std::optional<std::string> failure;
    if (!outcome) failure = outcome.error().text;
    else if (!services_.open_file || !services_.open_file(*outcome))
        failure = "no application opened " + *outcome;
    if (failure)
        view_failure::handle_text(*failure, {.report = view_failure::Report::failure("open a file in its app"),
                                             .toast = view_failure::Toast::text("viewer.open_failed")});
    Q_EMIT changed();
}

void AttachmentViewer::open_in_browser() { browse_current(); }

// Looks up where the attachment's address redirects to and opens that in the browser. It does not
// take busy_, so it can run beside a save. After the wait it uses only local copies, which is why
// it needs no check that the viewer still exists.
QCoro::Task<> AttachmentViewer::browse_current() {
    const auto* attachment = current();
    if (!attachment || !services_.api_base) co_return;
    // Copied now (the token on the UI thread): the viewer may go while the address is looked
    // up, and the opening still happens.
    const std::string url = attachment->url;
    const std::optional<std::string> token = services_.token ? services_.token() : std::nullopt;
    const std::string api_base = services_.api_base();
    const auto open_url = services_.open_url;
    auto lookup = bridge::spawn_network(&uploads::attachment_redirect, url, token, api_base);
    auto address = co_await std::move(lookup);
    // A failure shows the same toast as a file that no application opened.
    const view_failure::Options failed{.report = view_failure::Report::failure("open a file"),
                                       .toast = view_failure::Toast::text("viewer.open_failed")};
    if (!address) {
        view_failure::handle_text(address.error().text, failed);
        co_return;
    }
    if (!open_url || !open_url(*address)) view_failure::handle_text("no browser opened " + *address, failed);
}

void AttachmentViewer::confirm_delete() {
    const auto* attachment = current();
    if (!attachment || !on_delete_) return;
    // The id goes out with the question and comes back through delete_confirmed(), so the file
    // that was asked about is deleted even if another one is current by then.
    Q_EMIT delete_asked(QString::fromStdString(attachment->id),
                        QString::fromStdString(i18n::translate_with("viewer.delete_title", {{"name", attachment->filename}})));
}

// Hands the deletion to the callback and removes the file from the list at once, without waiting
// for the service's answer.
void AttachmentViewer::delete_confirmed(const QString& id) {
    const std::string removed = id.toStdString();
    if (on_delete_) on_delete_(removed);
    std::erase_if(attachments_, [&](const sdk::TaskAttachment& attachment) { return attachment.id == removed; });
    // An empty list has to be dealt with first, since size() - 1 below would wrap around. With no
    // file left the viewer closes.
    if (attachments_.empty()) {
        index_ = 0;
        refresh_thumbs();
        Q_EMIT changed();
        close();
        return;
    }
    // Deleting the last of three files while it is shown moves from index 2 to 1. Deleting the
    // middle one keeps index 1, where the following file now stands.
    index_ = std::min(index_, attachments_.size() - 1);
    zoom_ = 1.0f;
    pan_ = {};
    drag_.reset();
    refresh_thumbs();
    Q_EMIT view_changed();
    Q_EMIT changed();
    load_text();
}

ViewerHost::ViewerHost() {
    // Whatever the layer changes to is passed on as the host's own signal, so QML can ask again
    // whether a viewer is shown.
    connect(root::ZenLayer::global(), &root::ZenLayer::changed, this, &ViewerHost::changed);
}

// Opens the viewer on the files of a task panel, starting at the given row. Nothing happens
// without a panel, without a QML engine behind the item, or with a row outside the list. The
// viewer gets its own copy of the list, so later changes in the panel do not reach it.
void ViewerHost::open_task_files(QQuickItem* from, task_panel::TaskPanel* panel, int index) {
    QQmlEngine* engine = from ? qmlEngine(from) : nullptr;
    if (!panel || !engine) return;
    const auto& list = panel->files_section()->viewer_list();
    if (index < 0 || std::size_t(index) >= list.size()) return;
    // The panel may be destroyed while the viewer is open; the callback then finds this null and
    // takes the other route, with the client and names copied below.
    QPointer<task_panel::TaskPanel> owner(panel);
    // A panel gone by the time a deletion is confirmed (another task opened underneath, say):
    // the deletion still goes to the service for the task the files belong to.
    auto api = panel->api_client();
    const std::string project = panel->project().slug;
    const std::string task = panel->task_id().toStdString();
    auto services = AttachmentViewer::Services::real();
    // Using the section's own cache lets the viewer find the files that the panel has already
    // fetched.
    services.cache = panel->files_section()->cache();
    // The viewer offers deletion for the uploads the section marks as the user's own.
    services.user_id = [user = panel->files_section()->user_id()] { return user; };
    AttachmentViewer::open(
        list,
        [owner, api, project, task](const std::string& id) {
            if (owner) owner->delete_attachment(QString::fromStdString(id));
            else delete_without_panel(api, project, task, id);
        },
        list[std::size_t(index)].id, engine, std::move(services));
}

ViewerHost* ViewerHost::global() {
    // Created at the first call and never deleted, so it stays valid for every engine and viewer.
    static ViewerHost* host = new ViewerHost;
    return host;
}

ViewerHost* ViewerHost::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine would take ownership of the object it is given and delete it on
    // shutdown, while C++ still uses it.
    QQmlEngine::setObjectOwnership(global(), QQmlEngine::CppOwnership);
    return global();
}

}  // namespace task::viewer
