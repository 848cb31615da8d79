#pragma once

// The attachment viewer: the attachments of a task or a comment shown one at a time over the
// whole window, in the app's zen layer. It keeps its own copy of the list, the current position,
// the picture's zoom and pan, the text read of each text or Markdown file, and the file action
// under way; the QML view (AttachmentViewerView.qml) draws all of it and calls back here.
//
//   task::viewer::AttachmentViewer::open(siblings, [panel](const std::string& id) {
//       panel->delete_attachment(id);
//   }, clicked_id, qmlEngine(item));
//
// The viewer lives while the zen layer shows it; closing gives the layer back what it showed
// before (the distraction-free task view) or empties it. Work that finishes after the viewer has
// gone is dropped without a report.

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QQmlComponent>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "attachment_cache/mod.h"
#include "kit/keymap.h"
#include "kit/record_list_model.h"
#include "sdk/models/tasks.h"
#include "task/viewer/fetch.h"
#include "task/viewer/kind.h"

class QQmlEngine;
class QQuickItem;

namespace task_panel {
class TaskPanel;
}

namespace rich_text {
class RichEditor;
}

namespace task::viewer {

// One square of the strip under the stage.
struct Thumb {
    std::string id;
    int kind = 0;         // ViewKind
    std::string preview;  // the preview's file URL, empty while there is none
};

class ThumbList : public kit::RecordListModel<Thumb> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the viewer")
public:
    explicit ThumbList(QObject* parent = nullptr);
};

enum class TextStatus : std::uint8_t { Loading = 0, Loaded = 1, Failed = 2 };

struct TextState {
    TextStatus status = TextStatus::Loading;
    bool cut = false;
    QString text;
    // The formatted view of a Markdown file (owned by the viewer).
    QPointer<rich_text::RichEditor> markdown;
};

enum class BusyAction : std::uint8_t { Saving = 0, Opening = 1, None = 2 };

class AttachmentViewer final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by AttachmentViewer::open")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(bool has_current READ has_current NOTIFY changed)
    Q_PROPERTY(QString file_name READ file_name NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(int kind READ kind_number NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY view_changed)
    Q_PROPERTY(QString zoom_label READ zoom_text NOTIFY view_changed)
    Q_PROPERTY(QPointF pan READ pan NOTIFY view_changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY view_changed)
    Q_PROPERTY(int markdown_view READ markdown_view WRITE set_markdown_view NOTIFY changed)
    Q_PROPERTY(int busy READ busy_number NOTIFY changed)
    Q_PROPERTY(int text_status READ text_status NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool text_cut READ text_cut NOTIFY changed)
    Q_PROPERTY(QObject* markdown_editor READ markdown_editor NOTIFY changed)
    Q_PROPERTY(QStringList picture_sources READ picture_sources NOTIFY changed)
    Q_PROPERTY(bool offers_original READ offers_original NOTIFY changed)
    Q_PROPERTY(QString original_label READ original_label NOTIFY changed)
    Q_PROPERTY(bool is_artifact READ is_artifact NOTIFY changed)
    Q_PROPERTY(bool can_delete READ can_delete NOTIFY changed)
    Q_PROPERTY(task::viewer::ThumbList* thumbs READ thumbs CONSTANT)

public:
    using DeleteCallback = std::function<void(const std::string& id)>;

    // What the viewer reads of the rest of the program; real() is what the program uses.
    struct Services {
        attachment_cache::AttachmentCache* cache = nullptr;
        std::function<std::optional<std::string>()> user_id;
        std::function<std::uint32_t()> auto_original_mb;
        OpenLocal open_file;
        OpenLocal open_folder;
        // Open in the browser: the token and the API's address the storage address is asked of
        // (the token goes to that origin only), and the opener of that address (http and https
        // only; false when nothing opened it).
        std::function<std::optional<std::string>()> token;
        std::function<std::string()> api_base;
        std::function<bool(const std::string& url)> open_url;
        static Services real();
    };

    AttachmentViewer(std::vector<sdk::TaskAttachment> attachments, DeleteCallback on_delete,
                     const std::string& id, Services services, QObject* parent = nullptr);
    ~AttachmentViewer() override;

    // Opens a viewer over the list at the attachment with that id (the first one when no
    // attachment has it) in the zen layer of the engine's window, and starts the text read of a
    // text file opened directly. The viewer is the layer's: it goes when the layer drops it.
    static AttachmentViewer* open(std::vector<sdk::TaskAttachment> attachments, DeleteCallback on_delete,
                                  const std::string& id, QQmlEngine* engine, Services services = Services::real());
    // The viewer the zen layer shows, if any.
    static AttachmentViewer* shown();

    const std::vector<sdk::TaskAttachment>& attachments() const { return attachments_; }
    const sdk::TaskAttachment* current() const;
    int count() const { return int(attachments_.size()); }
    int index() const { return int(index_); }
    bool has_current() const { return current() != nullptr; }
    QString file_name() const;
    QString subtitle() const;
    ViewKind kind() const;
    float zoom() const { return zoom_; }
    QPointF pan() const { return pan_; }
    bool dragging() const { return drag_.has_value(); }
    int markdown_view() const { return markdown_view_; }
    void set_markdown_view(int view);
    BusyAction busy() const { return busy_; }
    const std::map<std::string, TextState>& texts() const { return texts_; }
    const std::set<std::string>& originals() const { return originals_; }
    ThumbList* thumbs() { return &thumbs_; }
    // The picture files present for the current attachment, best first: the original when it is
    // in use, the screen picture, the preview. Asking starts their downloads.
    QStringList picture_sources();
    bool offers_original() const;
    // The formatted view of the current attachment when it is a loaded Markdown file.
    QObject* markdown_editor() const;
    bool is_artifact() const;
    // Whether the window offers deletion: a callback was given and the user uploaded the file.
    bool can_delete() const;

    Q_INVOKABLE void select(int position);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void first();
    Q_INVOKABLE void last();
    Q_INVOKABLE void zoom_by(double factor);
    Q_INVOKABLE void fit();
    Q_INVOKABLE void ask_original();
    Q_INVOKABLE void close();
    // The picture stage's pointer: the wheel's vertical delta (in lines or pixels), a left press
    // with its click count, a move with the left button held, a release.
    Q_INVOKABLE void wheel(double delta, bool in_lines);
    Q_INVOKABLE void press(QPointF position, int click_count);
    Q_INVOKABLE void move(QPointF position, bool left_held);
    Q_INVOKABLE void release();

    Q_INVOKABLE void load_text();
    Q_INVOKABLE void save();
    Q_INVOKABLE void open_outside();
    Q_INVOKABLE void open_in_browser();
    Q_INVOKABLE void confirm_delete();
    Q_INVOKABLE void delete_confirmed(const QString& id);

    // The view: its root (Escape closes the viewer while the focus is anywhere inside it) and the
    // viewer's own focus item (the other keys act only while it holds the focus).
    Q_INVOKABLE void attach_view(QQuickItem* root, QQuickItem* focus_item);

    // Open in the browser for the current attachment; the task ends once the address was opened
    // or the failure reported (what open_in_browser() starts).
    QCoro::Task<> browse_current();

    // Completions, public for tests.
    void show_text(Result<TextRead> outcome, const sdk::TaskAttachment& attachment);
    void on_saved(Result<std::string> outcome);
    void on_opened(Result<std::string> outcome);

Q_SIGNALS:
    void changed();
    // The zoom, pan or drag changed (a pan step changes nothing else).
    void view_changed();
    // The view opens the confirmation: the attachment's id and the dialog's title.
    void delete_asked(const QString& id, const QString& title);
    void closed();

private:
    int kind_number() const { return int(kind()); }
    QString zoom_text() const;
    int busy_number() const { return int(busy_); }
    int text_status() const;
    QString text() const;
    bool text_cut() const;
    QString original_label() const;
    const TextState* current_text() const;

    void move_to(std::size_t position);
    void focus_own();
    void refresh_thumbs();
    void set_zoom(float zoom);
    QCoro::Task<> read_text_of(sdk::TaskAttachment attachment);
    QCoro::Task<> save_original(sdk::TaskAttachment attachment);
    QCoro::Task<> open_original(sdk::TaskAttachment attachment);
    attachment_cache::AttachmentCache* cache() const;

    std::vector<sdk::TaskAttachment> attachments_;
    DeleteCallback on_delete_;
    Services services_;
    std::set<std::string> originals_;
    std::map<std::string, TextState> texts_;
    std::size_t index_ = 0;
    QPointF pan_;
    std::optional<QPointF> drag_;
    float zoom_ = 1.0f;
    int markdown_view_ = 0;
    BusyAction busy_ = BusyAction::None;
    ThumbList thumbs_;
    kit::KeyContext keys_{"AttachmentViewer"};
    QPointer<QQuickItem> root_;
    QPointer<QQuickItem> focus_item_;
    QPointer<QObject> escape_filter_;
    QPointer<QObject> unmodified_keys_;
    // The zen layer's component that shows this viewer, and what the layer showed before.
    QPointer<QQmlComponent> component_;
    QPointer<QQmlComponent> previous_layer_;
};

// Hands the QML layer the viewer that the zen layer shows.
class ViewerHost final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(task::viewer::AttachmentViewer* shown READ shown NOTIFY changed)
public:
    static ViewerHost* global();
    static ViewerHost* create(QQmlEngine*, QJSEngine*);
    AttachmentViewer* shown() const { return AttachmentViewer::shown(); }
    // Opens the viewer over the panel's own files at that entry of its viewer list, in the
    // window of `from`; deleting there deletes through the panel.
    Q_INVOKABLE void open_task_files(QQuickItem* from, task_panel::TaskPanel* panel, int index);
Q_SIGNALS:
    void changed();

private:
    ViewerHost();
};

}  // namespace task::viewer
