/*
 * Splits a task's attachments into picture and video tiles and plain file rows, and keeps two row
 * models and the viewer's list in step with them. The setters store their input and call rebuild,
 * which derives everything afresh from the attachments, the user and the cache, so rows are not
 * patched one by one. build_section does the sorting, and rebuild hands it the preview lookup. The
 * cache's changed signal leads back into rebuild, which is how a tile first built without a
 * preview gets one later.
 */
#include "task/attachment_tiles.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <QUrl>

#include "attachment_cache/mod.h"

namespace attachments {

// The mime test comes before the preview test, so a video without a preview address is still a
// tile. The comparison is exact: "video/mp4; codecs=avc1" is no match and goes on to the picture
// tests.
std::optional<MediaKind> media_kind(const sdk::TaskAttachment& attachment) {
    static constexpr std::array<std::string_view, 4> videos{"video/mp4", "video/webm", "video/ogg", "video/quicktime"};
    for (const auto video : videos)
        if (attachment.mime == video) return MediaKind::Video;
    if (!attachment.preview_url) return std::nullopt;
    const auto kind = attachment.kind.value();
    if (kind == sdk::AttachmentKind::Image) return MediaKind::Picture;
    if (kind == sdk::AttachmentKind::Artifact && attachment.artifact) return MediaKind::Picture;
    return std::nullopt;
}

// A negative size reads "0 B", 1536 bytes read "1 KB" and 1,572,864 bytes read "1.5 MB". MB is the
// largest unit, so 2 GiB reads "2048.0 MB".
QString size_text(std::int64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 B").arg(std::max<std::int64_t>(bytes, 0));
    // Whole kilobytes, rounded down: 1,048,575 bytes are 1023 KB, never "1024 KB".
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

}  // namespace attachments

namespace attachment_tiles {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

const kit::RecordRoles<MediaTile>& media_roles() {
    static const kit::RecordRoles<MediaTile> roles = {
        kit::role("attachment_id", &MediaTile::id),
        kit::role("filename", &MediaTile::filename),
        kit::role<MediaTile>("media_kind", [](const MediaTile& tile) { return int(tile.kind); }),
        kit::role("preview", &MediaTile::preview),
        kit::role("deletable", &MediaTile::deletable),
        kit::role("index", &MediaTile::index),
    };
    return roles;
}

const kit::RecordRoles<FileRow>& file_roles() {
    static const kit::RecordRoles<FileRow> roles = {
        kit::role("attachment_id", &FileRow::id),
        kit::role("filename", &FileRow::filename),
        kit::role("size", &FileRow::size),
        kit::role("deletable", &FileRow::deletable),
        kit::role("index", &FileRow::index),
        kit::role("is_image", &FileRow::is_image),
    };
    return roles;
}

// Both ids must be present: an unset user and an attachment without an uploader do not count as
// equal.
bool own(const sdk::TaskAttachment& attachment, const std::optional<std::string>& user_id) {
    return user_id && attachment.uploader_id && *attachment.uploader_id == *user_id;
}

}  // namespace

// Two passes keep the viewer order: tiles are numbered first and the files go on from there. For
// a.pdf, b.png with a preview address and c.mp4, b gets index 0, c index 1 and a index 2.
Section build_section(const std::vector<sdk::TaskAttachment>& attachments, const std::optional<std::string>& user_id,
                      const std::function<std::optional<std::string>(const sdk::TaskAttachment&)>& preview) {
    Section section;
    // Points into the caller's vector, which must stay unchanged until the second loop has run.
    std::vector<const sdk::TaskAttachment*> others;
    for (const auto& attachment : attachments) {
        if (attachment.comment_id) continue;
        const auto kind = attachments::media_kind(attachment);
        if (!kind) {
            others.push_back(&attachment);
            continue;
        }
        // The index is the list's size before this attachment is appended, so the append to
        // viewer_list has to come after this line and happen for every tile.
        MediaTile tile{attachment.id, text(attachment.filename), *kind, {}, own(attachment, user_id),
                       int(section.viewer_list.size())};
        // Only a picture's preview is fetched, never a video's.
        if (*kind == attachments::MediaKind::Picture && preview) {
            if (const auto path = preview(attachment)) tile.preview = QUrl::fromLocalFile(text(*path)).toString();
        }
        section.media.push_back(std::move(tile));
        section.viewer_list.push_back(attachment);
    }
    for (const auto* attachment : others) {
        section.files.push_back({attachment->id, text(attachment->filename), attachments::size_text(attachment->size),
                                 own(*attachment, user_id), int(section.viewer_list.size()),
                                 attachment->kind.value() == sdk::AttachmentKind::Image});
        section.viewer_list.push_back(*attachment);
    }
    return section;
}

FilesSection::FilesSection(QObject* parent) : QObject(parent), media_(media_roles()), files_(file_roles()) {}

// Passing null drops the current cache; if the list holds a picture, the rebuild then falls back
// to the global one through cache().
void FilesSection::set_cache(attachment_cache::AttachmentCache* cache) {
    watch(cache);
    rebuild();
}

void FilesSection::watch(attachment_cache::AttachmentCache* cache) {
    // Without this the former cache would go on triggering rebuilds, and setting the same cache
    // twice would rebuild twice per change.
    if (cache_watch_) disconnect(cache_watch_);
    cache_ = cache;
    // A download that ended: its tile asks again.
    if (cache) cache_watch_ = connect(cache, &attachment_cache::AttachmentCache::changed, this, &FilesSection::rebuild);
}

// cache_ is a QPointer, so it also reads null once its cache has been destroyed, and the next call
// turns to the global one.
attachment_cache::AttachmentCache* FilesSection::cache() {
    if (!cache_) watch(attachment_cache::AttachmentCache::global());
    return cache_;
}

void FilesSection::set_user(std::optional<std::string> user_id) {
    if (user_id == user_id_) return;
    user_id_ = std::move(user_id);
    rebuild();
}

void FilesSection::set_attachments(std::vector<sdk::TaskAttachment> attachments) {
    attachments_ = std::move(attachments);
    rebuild();
}

void FilesSection::rebuild() {
    // Has to agree with build_section on what counts: a picture in a comment gets no tile, so it
    // must not bring the cache into being either.
    const bool has_picture = std::any_of(attachments_.begin(), attachments_.end(), [](const auto& attachment) {
        return !attachment.comment_id && attachments::media_kind(attachment) == attachments::MediaKind::Picture;
    });
    // The cache is made only once a picture asks for it.
    auto* source = has_picture ? cache() : cache_.data();
    auto section = build_section(attachments_, user_id_, [source](const sdk::TaskAttachment& attachment) {
        return source ? source->path(attachment, attachment_cache::AttachmentVariant::Preview) : std::nullopt;
    });
    // changed() goes out last, when the viewer list and both models come from the same pass and a
    // row's index fits the list.
    viewer_list_ = std::move(section.viewer_list);
    media_.replace(std::move(section.media));
    files_.replace(std::move(section.files));
    Q_EMIT changed();
}

}  // namespace attachment_tiles
