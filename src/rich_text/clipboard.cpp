/*
 * Converts clipboard content between the editor's ordered entries, rich-text blocks, Qt MIME data
 * and picture files for a task. Copying goes from blocks through copy_item and to_mime_data to the
 * system clipboard; reading runs back through from_mime_data, after which rich_payload recovers
 * the blocks. Pictures take a separate path: paste_images names them through picture_files and
 * hands them to the target's callbacks. One table of picture types serves both MIME directions and
 * the file extensions.
 */
#include "rich_text/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "i18n.h"
#include "rich_text/unicode.h"

namespace rich_text {

ClipboardEntry ClipboardEntry::plain(std::string text, std::optional<std::string> metadata) {
    ClipboardEntry entry;
    entry.text = std::move(text);
    entry.metadata = std::move(metadata);
    return entry;
}

ClipboardEntry ClipboardEntry::picture(std::string format, QByteArray bytes) {
    ClipboardEntry entry;
    entry.kind = Kind::Picture;
    entry.format = std::move(format);
    entry.bytes = std::move(bytes);
    return entry;
}

std::optional<std::string> ClipboardItem::text() const {
    std::string out;
    for (const ClipboardEntry& entry : entries)
        if (entry.kind == ClipboardEntry::Kind::Text) out += entry.text;
    if (out.empty()) return std::nullopt;
    // Repairs the joined bytes, not each entry, so a character split across two entries survives.
    return unicode::make_valid_utf8(out);
}

bool ClipboardItem::has_picture() const {
    for (const ClipboardEntry& entry : entries)
        if (entry.kind == ClipboardEntry::Kind::Picture) return true;
    return false;
}

namespace clipboard {

ClipboardItem copy_item(const std::vector<Block>& fragment, const std::string& plain_text) {
    Json payload = Json::object();
    payload[rich_text_key] = RichDocument::to_json(fragment);
    return ClipboardItem{{ClipboardEntry::plain(plain_text, payload.dump())}};
}

std::optional<std::vector<Block>> rich_payload(const ClipboardItem& item) {
    for (const ClipboardEntry& entry : item.entries) {
        if (entry.kind != ClipboardEntry::Kind::Text || !entry.metadata) continue;
        // With exceptions turned off, malformed metadata gives a discarded value and the search
        // moves on to the next entry.
        const Json parsed = Json::parse(*entry.metadata, nullptr, false);
        if (parsed.is_discarded()) continue;
        if (parsed.is_object()) {
            const auto member = parsed.find(rich_text_key);
            // from_json returns at least one block, so a null member still yields an empty
            // paragraph, not none.
            if (member != parsed.end()) return RichDocument::from_json(*member);
        }
        // Metadata that is valid JSON but lacks the key, such as [1], ends the search even if a
        // later entry has a payload.
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {
struct PictureType {
    const char* format;
    const char* mime;
    const char* extension;
};
// The order here is the order in which from_mime_data lists pictures, and formats are matched
// exactly.
constexpr PictureType picture_types[] = {
    {"png", "image/png", "png"},       {"jpeg", "image/jpeg", "jpg"},   {"webp", "image/webp", "webp"},
    {"gif", "image/gif", "gif"},       {"svg", "image/svg+xml", "svg"}, {"bmp", "image/bmp", "bmp"},
    {"tiff", "image/tiff", "tiff"},    {"ico", "image/x-icon", "ico"},  {"pnm", "image/x-portable-anymap", "pnm"},
};
}  // namespace

std::string picture_extension(const std::string& format) {
    for (const PictureType& type : picture_types)
        if (format == type.format) return type.extension;
    // An unlisted format serves as its own extension, while "jpeg" becomes "jpg" through the
    // table.
    return format;
}

std::vector<PictureFile> picture_files(const std::vector<ClipboardEntry>& entries, const QDateTime& local_time) {
    const std::string stamp = local_time.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    std::vector<PictureFile> files;
    for (const ClipboardEntry& entry : entries)
        if (entry.kind == ClipboardEntry::Kind::Picture)
            files.push_back({"image-" + stamp + "." + picture_extension(entry.format), entry.bytes});
    return files;
}

bool paste_images(const std::vector<ClipboardEntry>& entries, const PictureTarget& target, const QDateTime& local_time) {
    std::vector<PictureFile> files = picture_files(entries, local_time);
    if (files.empty()) return false;
    // Permission starts denied and stays so for a missing record, a non-object, an absent key or
    // another value; only true, "all" and "own" grant it.
    bool allowed = false;
    if (target.abilities && target.abilities->is_object()) {
        const auto ability = target.abilities->find("tasks_description");
        if (ability != target.abilities->end())
            allowed = (ability->is_boolean() && ability->get<bool>()) || *ability == "all" || *ability == "own";
    }
    if (!allowed) {
        if (target.toast) target.toast(true, i18n::translate("task.paste_not_allowed"));
        // The result reports that pictures were found, not that they were attached, so a refusal
        // also returns true.
        return true;
    }
    if (target.toast) {
        target.toast(false, files.size() == 1 ? i18n::translate("task.pasted_image")
                                              : i18n::translate_with("task.pasted_images", {{"count", std::to_string(files.size())}}));
    }
    // The move gives the list away, so the toast above has to read its size first.
    if (target.attach_files) target.attach_files(std::move(files));
    return true;
}

// The caller owns the returned object. Pictures whose format is not in the table are left out, and
// a second picture of one format replaces the first.
QMimeData* to_mime_data(const ClipboardItem& item) {
    auto* data = new QMimeData;
    std::string text;
    std::optional<std::string> metadata;
    for (const ClipboardEntry& entry : item.entries) {
        if (entry.kind == ClipboardEntry::Kind::Picture) {
            for (const PictureType& type : picture_types)
                if (entry.format == type.format) data->setData(QString::fromLatin1(type.mime), entry.bytes);
            continue;
        }
        text += entry.text;
        // Texts are joined but metadata is not: the first one present wins.
        if (entry.metadata && !metadata) metadata = entry.metadata;
    }
    data->setText(QString::fromStdString(text));
    if (metadata) data->setData(QString::fromLatin1(metadata_mime_type), QByteArray::fromStdString(*metadata));
    return data;
}

ClipboardItem from_mime_data(const QMimeData& data) {
    ClipboardItem item;
    bool found_picture = false;
    for (const PictureType& type : picture_types) {
        const QString mime = QString::fromLatin1(type.mime);
        if (data.hasFormat(mime)) {
            item.entries.push_back(ClipboardEntry::picture(type.format, data.data(mime)));
            found_picture = true;
        }
    }
    // Used only when no listed format was offered: the decoded image is encoded again as PNG.
    if (!found_picture && data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            item.entries.push_back(ClipboardEntry::picture("png", bytes));
        }
    }
    // Metadata travels on a text entry, so without text it is not read.
    if (data.hasText()) {
        std::optional<std::string> metadata;
        if (data.hasFormat(QString::fromLatin1(metadata_mime_type)))
            metadata = data.data(QString::fromLatin1(metadata_mime_type)).toStdString();
        item.entries.push_back(ClipboardEntry::plain(data.text().toStdString(), std::move(metadata)));
    }
    return item;
}

namespace {
// A program without a GUI application (a command-line tool, a test of the document) has no
// system clipboard: reads find nothing and writes go nowhere.
QClipboard* system_clipboard() {
    // The cast gives null both without an application object and with a plain QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
}  // namespace

std::optional<ClipboardItem> SystemClipboard::read() {
    auto* board = system_clipboard();
    if (!board) return std::nullopt;
    // The clipboard keeps ownership of this data, so it is copied into an item and not deleted
    // here.
    const QMimeData* data = board->mimeData();
    if (!data) return std::nullopt;
    ClipboardItem item = from_mime_data(*data);
    if (item.entries.empty()) return std::nullopt;
    return item;
}

void SystemClipboard::write(const ClipboardItem& item) {
    // setMimeData takes ownership of the new object, which is built only when a clipboard exists
    // to receive it.
    if (auto* board = system_clipboard()) board->setMimeData(to_mime_data(item));
}

}  // namespace clipboard
}  // namespace rich_text
