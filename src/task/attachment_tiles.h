#pragma once

// The task panel's Files section as rows: the tiles of pictures and videos, then the rows of the
// other files, and the list the viewer steps through (tiles first, then files, each in the
// task's order). A tile's picture is the cached preview, asked of the attachment cache whenever
// the list or the cache changes; without one the tile stays an empty box.
//
//   attachment_tiles::FilesSection section;
//   section.set_user(user_id);                  // the delete buttons: own uploads only
//   section.set_attachments(files.records());    // again after every change of the list
//   TaskFilesBlock.qml { section: section }      // "media-{id}", "file-{id}", "file-delete-{id}"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "kit/record_list_model.h"
#include "sdk/models/tasks.h"

namespace attachment_cache {
class AttachmentCache;
}

namespace attachments {

// What a tile shows.
enum class MediaKind { Picture = 0, Video = 1 };

// A video by its exact mime type; else a picture when it is an image, or an artifact carrying
// its artifact record, with a preview address; nothing for every other file.
std::optional<MediaKind> media_kind(const sdk::TaskAttachment& attachment);

// The size of a file row: bytes below 1024, KB below 1,048,576, MB above.
QString size_text(std::int64_t bytes);

}  // namespace attachments

namespace attachment_tiles {

struct MediaTile {
    std::string id;
    QString filename;
    attachments::MediaKind kind = attachments::MediaKind::Picture;
    QString preview;  // a file URL of the cached preview, or empty
    bool deletable = false;
    int index = 0;  // in the viewer's list
    bool operator==(const MediaTile&) const = default;
};

struct FileRow {
    std::string id;
    QString filename;
    QString size;
    bool deletable = false;
    int index = 0;
    // Of kind image (a picture without a preview is listed here): drawn with the image icon.
    bool is_image = false;
    bool operator==(const FileRow&) const = default;
};

struct Section {
    std::vector<sdk::TaskAttachment> viewer_list;
    std::vector<MediaTile> media;
    std::vector<FileRow> files;
};

// Sorts the task's own attachments (those of comments left out) into tiles and file rows.
// `preview` gives the local path of an attachment's cached preview, or nothing.
Section build_section(const std::vector<sdk::TaskAttachment>& attachments, const std::optional<std::string>& user_id,
                      const std::function<std::optional<std::string>(const sdk::TaskAttachment&)>& preview);

class FilesSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel")
    // Roles: attachment_id, filename, media_kind (0 picture, 1 video), preview, deletable, index.
    Q_PROPERTY(kit::RecordListModelBase* media READ media_model CONSTANT)
    // Roles: attachment_id, filename, size, deletable, index.
    Q_PROPERTY(kit::RecordListModelBase* files READ file_model CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    explicit FilesSection(QObject* parent = nullptr);

    // The cache the previews come from (the app-wide one unless a test sets another).
    void set_cache(attachment_cache::AttachmentCache* cache);
    void set_user(std::optional<std::string> user_id);
    void set_attachments(std::vector<sdk::TaskAttachment> attachments);

    const std::vector<sdk::TaskAttachment>& viewer_list() const { return viewer_list_; }
    const std::vector<MediaTile>& media() const { return media_.records(); }
    const std::vector<FileRow>& files() const { return files_.records(); }
    bool empty() const { return viewer_list_.empty(); }
    // The user whose uploads get delete buttons.
    const std::optional<std::string>& user_id() const { return user_id_; }
    // The cache the previews come from; the viewer opened from these tiles reads the same.
    attachment_cache::AttachmentCache* cache();

Q_SIGNALS:
    void changed();

private:
    void rebuild();
    void watch(attachment_cache::AttachmentCache* cache);
    kit::RecordListModelBase* media_model() { return &media_; }
    kit::RecordListModelBase* file_model() { return &files_; }

    QPointer<attachment_cache::AttachmentCache> cache_;
    QMetaObject::Connection cache_watch_;
    std::optional<std::string> user_id_;
    std::vector<sdk::TaskAttachment> attachments_;
    std::vector<sdk::TaskAttachment> viewer_list_;
    kit::RecordListModel<MediaTile> media_;
    kit::RecordListModel<FileRow> files_;
};

}  // namespace attachment_tiles
