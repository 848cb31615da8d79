#pragma once

// The clipboard as the rich-text editor sees it: an item of ordered entries, each a text with an
// optional metadata string or a picture. Copy writes one text entry whose metadata is the
// compact JSON {"vuro_rich_text": <ProseMirror document>}; paste prefers that payload.

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rich_text/model.h"

class QMimeData;

namespace rich_text {

struct ClipboardEntry {
    enum class Kind { Text, Picture };
    Kind kind = Kind::Text;
    std::string text;
    std::optional<std::string> metadata;
    std::string format;  // picture format: "png", "jpeg", "webp", "gif", "svg", "bmp", "tiff", "ico", "pnm"
    QByteArray bytes;

    static ClipboardEntry plain(std::string text, std::optional<std::string> metadata = std::nullopt);
    static ClipboardEntry picture(std::string format, QByteArray bytes);
};

struct ClipboardItem {
    std::vector<ClipboardEntry> entries;
    // The texts of the text entries joined (ill-formed UTF-8 made U+FFFD); none when that is empty.
    std::optional<std::string> text() const;
    bool has_picture() const;
};

// The clipboard seam: the editor reads on demand and writes new items; tests put a fake here.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::optional<ClipboardItem> read() = 0;
    virtual void write(const ClipboardItem& item) = 0;
};

namespace clipboard {

inline constexpr const char* rich_text_key = "vuro_rich_text";
// The MIME type that carries a text entry's metadata beside its text/plain.
inline constexpr const char* metadata_mime_type = "application/x-vuro-rich-text";

// The item copy writes for a fragment of blocks and its plain text.
ClipboardItem copy_item(const std::vector<Block>& fragment, const std::string& plain_text);
// The rich payload of an item: the first text entry whose metadata parses as JSON decides.
std::optional<std::vector<Block>> rich_payload(const ClipboardItem& item);

QMimeData* to_mime_data(const ClipboardItem& item);
ClipboardItem from_mime_data(const QMimeData& data);

// The system clipboard through QGuiApplication.
class SystemClipboard final : public Clipboard {
public:
    std::optional<ClipboardItem> read() override;
    void write(const ClipboardItem& item) override;
};

// Picture files for the task's attachments: "image-%Y%m%d-%H%M%S.<ext>", one time per paste.
struct PictureFile {
    std::string name;
    QByteArray bytes;
};
std::string picture_extension(const std::string& format);
std::vector<PictureFile> picture_files(const std::vector<ClipboardEntry>& entries, const QDateTime& local_time);

// What pasting pictures into a task description needs of the task panel.
struct PictureTarget {
    std::optional<Json> abilities;  // the project's ability record; none allows nothing
    std::function<void(bool warning, const std::string& text)> toast;
    std::function<void(std::vector<PictureFile>)> attach_files;  // uploads and attaches to the open task
};

// Pictures on the clipboard become attachments of the open task when the user may edit its
// description; otherwise a warning. Returns whether the entries held a picture.
bool paste_images(const std::vector<ClipboardEntry>& entries, const PictureTarget& target, const QDateTime& local_time);

}  // namespace clipboard
}  // namespace rich_text
