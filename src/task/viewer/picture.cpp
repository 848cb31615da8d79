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

PictureLevel cut_into_tiles(const QImage& image, int edge) {
    PictureLevel level;
    if (image.isNull() || edge <= 0) return level;
    level.size = image.size();
    level.columns = (image.width() + edge - 1) / edge;
    level.rows = (image.height() + edge - 1) / edge;
    level.tiles.reserve(std::size_t(level.columns) * std::size_t(level.rows));
    for (int row = 0; row < level.rows; ++row) {
        for (int column = 0; column < level.columns; ++column) {
            const QRect part = QRect(column * edge, row * edge, edge, edge).intersected(image.rect());
            level.tiles.push_back(image.copy(part).convertToFormat(QImage::Format_RGBA8888_Premultiplied));
        }
    }
    return level;
}

namespace {

// New tile textures a frame: what the render thread copies to the GPU on top of drawing.
constexpr int tiles_per_frame = 8;

// The stage's node: one image node per tile drawn, and the tile textures of the levels, made on
// the render thread as a tile first comes into sight and released with the node.
class PictureNode final : public QSGNode {
public:
    ~PictureNode() override {
        // The image nodes go first: none must be left holding a freed texture.
        for (QSGImageNode* image : images) {
            removeChildNode(image);
            delete image;
        }
        for (auto& level : textures) qDeleteAll(level);
        qDeleteAll(retired);
    }
    struct Piece {
        QSGTexture* texture;
        QRectF rect;
        QRectF source;
    };
    // Draws the pieces in order (later ones over earlier ones). Textures of older levels are
    // freed only now, once no image node points to any of them.
    void show(const std::vector<Piece>& pieces, QQuickWindow* window) {
        while (images.size() < pieces.size()) {
            QSGImageNode* image = window->createImageNode();
            image->setFiltering(QSGTexture::Linear);
            image->setOwnsTexture(false);
            images.push_back(image);
        }
        while (images.size() > pieces.size()) {
            QSGImageNode* image = images.back();
            images.pop_back();
            if (image->parent()) removeChildNode(image);
            delete image;
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            QSGImageNode* image = images[i];
            image->setTexture(pieces[i].texture);
            image->setRect(pieces[i].rect);
            image->setSourceRect(pieces[i].source);
            // An image node joins the tree with its first texture: one without a texture warns
            // on every frame it is rendered.
            if (!image->parent()) appendChildNode(image);
        }
        qDeleteAll(retired);
        retired.clear();
    }
    std::vector<QSGImageNode*> images;
    std::vector<std::vector<QSGTexture*>> textures;  // per level of `version`, per tile; made on first use
    std::vector<QSGTexture*> retired;                // textures of older levels image nodes may still hold
    quint64 version = 0;
};

// The tiles of `level` that the visible part of `target` needs, as pieces to draw; a tile without
// its texture yet gets one while `budget` lasts. False when a tile stayed without a texture.
bool level_pieces(const PictureLevel& level, std::vector<QSGTexture*>& textures, QRectF target, QRectF visible,
                  QQuickWindow* window, int& budget, std::vector<PictureNode::Piece>& pieces) {
    const double sx = level.width() / target.width();
    const double sy = level.height() / target.height();
    // The visible part in the level's pixels.
    const QRectF wanted((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    const int edge = picture_tile_edge;
    const int first_column = std::clamp(int(std::floor(wanted.left() / edge)), 0, level.columns - 1);
    const int last_column = std::clamp(int(std::ceil(wanted.right() / edge)) - 1, first_column, level.columns - 1);
    const int first_row = std::clamp(int(std::floor(wanted.top() / edge)), 0, level.rows - 1);
    const int last_row = std::clamp(int(std::ceil(wanted.bottom() / edge)) - 1, first_row, level.rows - 1);
    bool complete = true;
    for (int row = first_row; row <= last_row; ++row) {
        for (int column = first_column; column <= last_column; ++column) {
            const std::size_t at = std::size_t(row) * std::size_t(level.columns) + std::size_t(column);
            const QImage& tile = level.tiles[at];
            const QRectF place(column * edge, row * edge, tile.width(), tile.height());
            const QRectF part = place.intersected(wanted);
            if (part.isEmpty()) continue;
            if (!textures[at] && budget > 0) {
                textures[at] = window->createTextureFromImage(tile);
                --budget;
            }
            if (!textures[at]) {
                complete = false;
                continue;
            }
            pieces.push_back({textures[at],
                              QRectF(target.left() + part.left() / sx, target.top() + part.top() / sy,
                                     part.width() / sx, part.height() / sy),
                              part.translated(-place.topLeft())});
        }
    }
    return complete;
}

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
        return Decoded{path, level, cut_into_tiles(decoded.image), decoded.whole};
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

const PictureLevel* PictureStage::level_for(double pixel_width) const {
    // The smallest level at least as wide as the picture is drawn, else the largest.
    for (const PictureLevel& level : levels_)
        if (level.width() >= pixel_width) return &level;
    return levels_.empty() ? nullptr : &levels_.back();
}

int PictureStage::level_width() const {
    if (levels_.empty()) return 0;
    const QRectF target = picture_rect(size(), levels_.back().size, zoom_, pan_);
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const PictureLevel* level = level_for(target.width() * ratio);
    return level ? level->width() : 0;
}

QSGNode* PictureStage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<PictureNode*>(old);
    if (levels_.empty() || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) node = new PictureNode;
    if (node->version != levels_version_) {
        // The drawn textures stay until other ones take their place.
        for (auto& level : node->textures)
            for (QSGTexture* texture : level)
                if (texture) node->retired.push_back(texture);
        node->textures.clear();
        for (const PictureLevel& level : levels_) node->textures.emplace_back(level.tiles.size(), nullptr);
        node->version = levels_version_;
    }
    // The picture's proportions come from the largest level (all levels share them).
    const QRectF target = picture_rect(size(), levels_.back().size, zoom_, pan_);
    const QRectF visible = target.intersected(QRectF(QPointF(0, 0), size()));
    const double ratio = window()->effectiveDevicePixelRatio();
    const PictureLevel* level = level_for(target.width() * ratio);
    std::vector<PictureNode::Piece> pieces;
    if (!visible.isEmpty() && level && !level->isNull()) {
        const std::size_t at = std::size_t(level - levels_.data());
        // The smallest level is the stage's size: it comes whole, the first frame shows it all.
        int budget = at == 0 ? int(level->tiles.size()) : tiles_per_frame;
        std::vector<PictureNode::Piece> wanted;
        const bool complete = level_pieces(*level, node->textures[at], target, visible, window(), budget, wanted);
        if (!complete) {
            // The smallest level beneath, whole (it is the stage's size: a few tiles at most),
            // until the tiles of this one have come; the next frames bring the rest.
            if (at != 0) {
                int unlimited = int(levels_.front().tiles.size());
                level_pieces(levels_.front(), node->textures.front(), target, visible, window(), unlimited, pieces);
            }
            QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
        }
        pieces.insert(pieces.end(), wanted.begin(), wanted.end());
    }
    node->show(pieces, window());
    return node;
}

}  // namespace task::viewer
