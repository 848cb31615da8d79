/*
 * Classifies an attachment by its type text, its preview and its file name, and does the small
 * sums behind the viewer's zoom and size texts. The decision runs from the most specific evidence
 * to the weakest: a listed video or picture type, then a preview, then the name's extension, then
 * a general text type. Everything here works on its arguments alone and keeps no state, so the
 * viewer can ask again whenever something changes.
 */
#include "task/viewer/kind.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace task::viewer {
namespace {

constexpr std::array<std::string_view, 52> text_extensions{
    "txt",  "text", "log",    "csv",     "tsv",     "json",       "jsonc",   "jsonl", "ndjson", "xml", "yaml",
    "yml",  "toml", "ini",    "cfg",     "conf",    "env",        "properties", "sql", "graphql", "sh", "bash",
    "zsh",  "fish", "ps1",    "bat",     "rs",      "go",         "py",      "rb",    "php",    "js",  "mjs",
    "cjs",  "ts",   "tsx",    "jsx",     "vue",     "svelte",     "html",    "htm",   "css",    "scss", "java",
    "kt",   "swift", "dart",  "c",       "h",       "cpp",        "diff",    "patch"};

constexpr std::array<std::string_view, 4> video_mimes{"video/mp4", "video/ogg", "video/webm", "video/quicktime"};
constexpr std::array<std::string_view, 7> picture_mimes{"image/png",  "image/gif",  "image/bmp",    "image/jpeg",
                                                        "image/webp", "image/tiff", "image/svg+xml"};
constexpr std::array<std::string_view, 6> text_mimes{"application/json",   "application/xml",
                                                     "application/yaml",   "application/x-yaml",
                                                     "application/javascript", "application/sql"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view value) {
    // The comparison is exact, so list entries stay lower-case and "image/PNG" matches nothing.
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string extension_of(std::string_view filename) {
    // "archive.tar.gz" gives "gz", and ".env" gives "env", which the text list holds.
    const auto dot = filename.rfind('.');
    if (dot == std::string_view::npos) return {};
    const auto tail = filename.substr(dot + 1);
    // QString's lower-casing is the full Unicode mapping.
    return QString::fromUtf8(tail.data(), qsizetype(tail.size())).toLower().toStdString();
}

ViewKind view_kind(const sdk::TaskAttachment& attachment) {
    const std::string extension = extension_of(attachment.filename);
    const std::string& mime = attachment.mime;
    // The type outranks the name: "notes.md" sent as image/png is a picture.
    if (one_of(video_mimes, mime)) return ViewKind::Video;
    if (one_of(picture_mimes, mime)) return ViewKind::Image;
    if (attachment.preview_url) {
        const auto kind = attachment.kind.value();
        if (kind == sdk::AttachmentKind::Image) return ViewKind::Image;
        if (kind == sdk::AttachmentKind::Artifact && attachment.artifact) return ViewKind::Image;
    }
    // This has to come before the text checks, because "text/markdown" also starts with "text/".
    if (extension == "md" || extension == "mdx" || extension == "markdown" || mime == "text/markdown")
        return ViewKind::Markdown;
    if (one_of(text_extensions, extension)) return ViewKind::Text;
    if (mime.starts_with("text/") || one_of(text_mimes, mime)) return ViewKind::Text;
    return ViewKind::Other;
}

bool is_drawable_picture(const sdk::TaskAttachment& attachment) {
    return one_of(picture_mimes, attachment.mime) && attachment.kind.value() != sdk::AttachmentKind::Artifact;
}

bool uses_original(const sdk::TaskAttachment& attachment, std::uint32_t auto_original_mb, float zoom, bool asked) {
    if (!is_drawable_picture(attachment)) return false;
    // A negative size never counts as within the limit. With a limit of 5 the product is 5,242,880
    // bytes, computed in 64 bits so that a large preference does not overflow.
    const bool within = attachment.size >= 0 &&
                        std::uint64_t(attachment.size) <= std::uint64_t(auto_original_mb) * bytes_per_mib;
    return within || zoom > 1.0f || asked;
}

float zoomed(float zoom, float factor) {
    // 7.0 × 1.25 is 8.75 and gives 8.0; 1.1 × 0.8 is 0.88 and gives exactly 1.0.
    return std::min(std::max(zoom * factor, min_zoom), max_zoom);
}

std::string size_label(std::int64_t size) {
    // Bytes and KB are whole numbers, cut and not rounded: 1,048,575 bytes read "1023 KB", while
    // 1,572,864 read "1.5 MB".
    if (size < 1024) return std::to_string(size) + " B";
    if (size < 1'048'576) return std::to_string(size / 1024) + " KB";
    // QString::number always writes a point, whatever the process locale says.
    return QString::number(double(size) / 1'048'576.0, 'f', 1).toStdString() + " MB";
}

std::string zoom_label(float zoom) {
    return std::to_string(std::lround(double(zoom) * 100.0)) + "%";
}

}  // namespace task::viewer
