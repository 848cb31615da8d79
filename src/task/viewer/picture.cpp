#include "task/viewer/picture.h"

#include <QFile>
#include <QImageReader>
#include <QSGImageNode>
#include <QSGTexture>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace task::viewer {

void raise_decode_limit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(int(max_decoded_bytes >> 20)); });
}

QImage decode_picture(const QString& path, QSize fit) { return decode_picture_sized(path, fit).image; }

DecodedPicture decode_picture_sized(const QString& path, QSize fit) {
    raise_decode_limit();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) {
        // Formats that tell no size ahead decode whole.
        QImage image = reader.read();
        if (image.isNull()) return {};
        const QSize whole = image.size();
        if (fit.isValid() && (image.width() > fit.width() || image.height() > fit.height()))
            image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return {std::move(image), whole};
    }
    QSize target = size;
    if (fit.isValid() && !fit.isEmpty() && (size.width() > fit.width() || size.height() > fit.height()))
        target = size.scaled(fit, Qt::KeepAspectRatio);
    const double bytes = double(target.width()) * double(target.height()) * 4.0;
    if (bytes > double(max_decoded_bytes)) {
        const double shrink = std::sqrt(double(max_decoded_bytes) / bytes);
        target = QSize(std::max(1, int(target.width() * shrink)), std::max(1, int(target.height() * shrink)));
    }
    if (target != size) reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) return {};
    return {std::move(image), size};
}

QRectF picture_rect(QSizeF stage, QSizeF picture, double zoom, QPointF pan) {
    const QSizeF box_size = stage * zoom;
    const QPointF box_origin((stage.width() - box_size.width()) / 2 + pan.x(),
                             (stage.height() - box_size.height()) / 2 + pan.y());
    if (picture.isEmpty()) return {box_origin, box_size};
    const QSizeF fitted = picture.scaled(box_size, Qt::KeepAspectRatio);
    return {box_origin + QPointF((box_size.width() - fitted.width()) / 2, (box_size.height() - fitted.height()) / 2),
            fitted};
}

namespace {

// The stage's node: the textured rectangle and the textures of the levels, made on the render
// thread as a level is first drawn and released with the node.
class PictureNode final : public QSGNode {
public:
    ~PictureNode() override {
        // The image node goes first: it must never be left holding a freed texture.
        delete image;
        qDeleteAll(textures);
        qDeleteAll(retired);
    }
    // Makes `texture` the drawn one; the textures of older levels are freed only now, once
    // the image node no longer points to any of them. The image node joins the tree with its
    // first texture: one without a texture warns on every frame it is rendered.
    void show(QSGTexture* texture) {
        image->setTexture(texture);
        if (!image->parent()) appendChildNode(image);
        qDeleteAll(retired);
        retired.clear();
    }
    QSGImageNode* image = nullptr;
    std::vector<QSGTexture*> textures;  // one per level of `version`, made on first use
    std::vector<QSGTexture*> retired;   // textures of older levels the image node may still hold
    quint64 version = 0;
};

}  // namespace

PictureStage::PictureStage(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    setClip(true);
}

PictureStage::~PictureStage() {
    // A decode still running finishes on the pool; its result has nobody to go to.
    if (watcher_) watcher_->disconnect(this);
}

PictureStage::FileStamp PictureStage::stamp_of(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return FileStamp{};
    return FileStamp{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                     std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

bool PictureStage::known_to_fail(const QString& path) const {
    const auto found = failed_.constFind(path);
    return found != failed_.constEnd() && *found == stamp_of(path);
}

void PictureStage::set_sources(const QStringList& sources) {
    // A file no longer offered is forgotten: when the cache offers it again it is a new one.
    for (auto it = failed_.begin(); it != failed_.end();) it = sources.contains(it.key()) ? std::next(it) : failed_.erase(it);
    if (sources == sources_) {
        // The same paths, but a file that failed may have been written again.
        if (std::any_of(sources_.begin(), sources_.end(), [this](const QString& path) {
                return failed_.contains(path) && !known_to_fail(path);
            }))
            choose();
        return;
    }
    sources_ = sources;
    Q_EMIT sources_changed();
    choose();
}

void PictureStage::set_zoom(double zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    Q_EMIT view_changed();
    update();
}

void PictureStage::set_pan(QPointF pan) {
    if (pan == pan_) return;
    pan_ = pan;
    Q_EMIT view_changed();
    update();
}

void PictureStage::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
    QQuickItem::geometryChange(new_geometry, old_geometry);
    if (new_geometry.size() != old_geometry.size()) update();
    // The first decode waits for the stage's size.
    if (old_geometry.isEmpty() && !new_geometry.isEmpty()) choose();
}

void PictureStage::set_status(Status status) {
    if (status == status_) return;
    status_ = status;
    Q_EMIT status_changed();
}

// The best file not known to fail: shown when it is the one shown, else decoded (while the
// current one stays on screen).
void PictureStage::choose() {
    QString best;
    for (const QString& path : sources_) {
        if (!known_to_fail(path)) {
            best = path;
            break;
        }
    }
    if (best.isEmpty()) {
        const bool any = !sources_.isEmpty();
        shown_.clear();
        levels_.clear();
        ++levels_version_;
        decoding_.clear();
        ++generation_;
        set_status(any ? Status::Failed : Status::Empty);
        Q_EMIT status_changed();
        update();
        return;
    }
    if (best == shown_ || best == decoding_) return;
    // A form that is no longer offered (the attachment changed) is not kept on screen.
    if (!sources_.contains(shown_)) {
        shown_.clear();
        levels_.clear();
        ++levels_version_;
        set_status(Status::Loading);
        update();
    }
    if (width() <= 0 || height() <= 0) return;
    start(best, 0);
}

void PictureStage::start(const QString& path, int level) {
    decoding_ = path;
    const quint64 generation = ++generation_;
    QSize fit(max_level_edge, max_level_edge);
    if (level == 0) {
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        fit = QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    }
    if (watcher_) {
        watcher_->disconnect(this);
        watcher_->deleteLater();
    }
    watcher_ = new QFutureWatcher<Decoded>(this);
    connect(watcher_, &QFutureWatcher<Decoded>::finished, this, [this, generation, watcher = watcher_] {
        on_decoded(generation, watcher->result());
    });
    watcher_->setFuture(QtConcurrent::run([path, level, fit] {
        auto decoded = decode_picture_sized(path, fit);
        return Decoded{path, level, std::move(decoded.image), decoded.whole};
    }));
}

void PictureStage::on_decoded(quint64 generation, Decoded decoded) {
    if (generation != generation_) return;
    if (decoded.image.isNull()) {
        decoding_.clear();
        if (decoded.level == 0) failed_.insert(decoded.path, stamp_of(decoded.path));
        // The whole picture failing after its stage-sized level decoded keeps that level.
        if (decoded.level == 0) choose();
        return;
    }
    if (decoded.level == 0) {
        shown_ = decoded.path;
        levels_.clear();
        levels_.push_back(std::move(decoded.image));
        ++levels_version_;
        set_status(Status::Ready);
        Q_EMIT status_changed();
        update();
        // The whole picture when it is larger than what the stage shows at fit (the decode read
        // its size: the file is not opened again here).
        const QSize whole = decoded.whole;
        if (!whole.isValid() || whole.width() > levels_.front().width() || whole.height() > levels_.front().height()) {
            start(decoded.path, 1);
            return;
        }
        decoding_.clear();
        choose();
        return;
    }
    decoding_.clear();
    if (decoded.path == shown_ && decoded.image.width() > levels_.back().width()) {
        levels_.push_back(std::move(decoded.image));
        ++levels_version_;
        Q_EMIT view_changed();
        update();
    }
    choose();
}

const QImage* PictureStage::level_for(double pixel_width) const {
    // The smallest level at least as wide as the picture is drawn, else the largest.
    for (const QImage& level : levels_)
        if (level.width() >= pixel_width) return &level;
    return levels_.empty() ? nullptr : &levels_.back();
}

int PictureStage::level_width() const {
    if (levels_.empty()) return 0;
    const QRectF target = picture_rect(size(), levels_.back().size(), zoom_, pan_);
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage* level = level_for(target.width() * ratio);
    return level ? level->width() : 0;
}

QSGNode* PictureStage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<PictureNode*>(old);
    if (levels_.empty() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new PictureNode;
        node->image = window()->createImageNode();
        node->image->setFiltering(QSGTexture::Linear);
        node->image->setOwnsTexture(false);
    }
    if (node->version != levels_version_) {
        // The drawn texture stays until another one takes its place; the rest go now.
        for (QSGTexture* texture : node->textures) {
            if (texture && texture == node->image->texture()) node->retired.push_back(texture);
            else delete texture;
        }
        node->textures.assign(levels_.size(), nullptr);
        node->version = levels_version_;
    }
    // The picture's proportions come from the largest level (all levels share them).
    const QRectF target = picture_rect(size(), levels_.back().size(), zoom_, pan_);
    const QRectF visible = target.intersected(QRectF(QPointF(0, 0), size()));
    const double ratio = window()->effectiveDevicePixelRatio();
    const QImage* level = level_for(target.width() * ratio);
    if (visible.isEmpty() || !level || level->isNull()) {
        node->image->setRect(QRectF());
        return node;
    }
    const std::size_t at = std::size_t(level - levels_.data());
    if (!node->textures[at]) node->textures[at] = window()->createTextureFromImage(*level);
    QSGTexture* texture = node->textures[at];
    if (!texture) {
        node->image->setRect(QRectF());
        return node;
    }
    const double sx = level->width() / target.width();
    const double sy = level->height() / target.height();
    node->show(texture);
    node->image->setRect(visible);
    node->image->setSourceRect(QRectF((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                                      visible.width() * sx, visible.height() * sy));
    return node;
}

}  // namespace task::viewer
