#pragma once

// The viewer's picture stage: decodes the chosen picture file off the UI thread (first at the
// stage's own pixel size, then whole) and draws only the visible part of the box that the zoom
// and pan give, from the decoded level nearest the zoom, so zooming and panning never decode
// again. A level goes to the GPU in tiles, only those in sight and a few a frame; while tiles of
// the level wanted are still missing, the smallest level shows beneath them. Of the files it is
// given (best first: original, screen, preview) it shows the best one that decodes; a file that does not decode leaves the one shown, and only when none decodes
// does the stage say it failed.

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace task::viewer {

// The picture decoded to fit `fit` (contain, never enlarged; an empty size: whole), within the
// decoder's allocation limit (bigger pictures come scaled down). A null image when it does not
// decode.
QImage decode_picture(const QString& path, QSize fit);
// The same with the whole picture's own size, as its decoder read it (invalid when nothing
// decoded): whether a larger level is worth decoding is known without opening the file again.
struct DecodedPicture {
    QImage image;
    QSize whole;
};
DecodedPicture decode_picture_sized(const QString& path, QSize fit);
// The longest side of the whole picture's level (what one texture takes on common GPUs).
inline constexpr int max_level_edge = 8192;
// The largest picture decoded whole (4 bytes per pixel): 1 GiB.
inline constexpr qint64 max_decoded_bytes = qint64(1) << 30;
// Raises Qt's allocation limit for decoding to max_decoded_bytes (once per process).
void raise_decode_limit();

// A decoded level cut into square tiles (the last column and row narrower), each already in the
// pixel format of a texture, so that the render thread only copies them to the GPU: the tiles in
// sight go up a few a frame, never a whole large level at once.
inline constexpr int picture_tile_edge = 512;
struct PictureLevel {
    QSize size;
    int columns = 0;
    int rows = 0;
    std::vector<QImage> tiles;  // row by row
    bool isNull() const { return tiles.empty(); }
    int width() const { return size.width(); }
    int height() const { return size.height(); }
};
PictureLevel cut_into_tiles(const QImage& image, int edge = picture_tile_edge);

// Where the picture lands in a stage of `stage` size: the box (the stage × zoom, centred, moved
// by pan) with the picture of `picture` size fitted inside it, proportions kept.
QRectF picture_rect(QSizeF stage, QSizeF picture, double zoom, QPointF pan);

class PictureStage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList sources READ sources WRITE set_sources NOTIFY sources_changed)
    Q_PROPERTY(double zoom READ zoom WRITE set_zoom NOTIFY view_changed)
    Q_PROPERTY(QPointF pan READ pan WRITE set_pan NOTIFY view_changed)
    Q_PROPERTY(Status status READ status NOTIFY status_changed)
    Q_PROPERTY(QString shown_source READ shown_source NOTIFY status_changed)
    Q_PROPERTY(int level_width READ level_width NOTIFY view_changed)

public:
    enum class Status { Empty, Loading, Ready, Failed };
    Q_ENUM(Status)

    explicit PictureStage(QQuickItem* parent = nullptr);
    ~PictureStage() override;

    const QStringList& sources() const { return sources_; }
    void set_sources(const QStringList& sources);
    double zoom() const { return zoom_; }
    void set_zoom(double zoom);
    QPointF pan() const { return pan_; }
    void set_pan(QPointF pan);
    Status status() const { return status_; }
    QString shown_source() const { return shown_; }
    // The width of the decoded level that the stage draws from at this zoom (0: none yet).
    int level_width() const;


Q_SIGNALS:
    void sources_changed();
    void view_changed();
    void status_changed();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

private:
    struct Decoded {
        QString path;
        int level = 0;  // 0: at the stage's size, 1: whole
        PictureLevel image;
        QSize whole;  // the whole picture's size
    };
    void choose();
    void start(const QString& path, int level);
    void on_decoded(quint64 generation, Decoded decoded);
    void set_status(Status status);
    const PictureLevel* level_for(double pixel_width) const;

    QStringList sources_;
    double zoom_ = 1.0;
    QPointF pan_;
    Status status_ = Status::Empty;
    QString shown_;                 // the file whose levels are kept
    std::vector<PictureLevel> levels_;  // smallest first
    quint64 levels_version_ = 0;    // changes with levels_: the textures are made again
    QString decoding_;              // the file being decoded, if any
    // The files that did not decode, each with what it was then: a file written anew at the
    // same path (the cache cleared and downloaded again) is tried again.
    struct FileStamp {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = -1, modified_ns = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stamp_of(const QString& path);
    bool known_to_fail(const QString& path) const;
    QHash<QString, FileStamp> failed_;
    quint64 generation_ = 0;
    QFutureWatcher<Decoded>* watcher_ = nullptr;
};

}  // namespace task::viewer
