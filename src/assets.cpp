/*
 * Finds the embedded files by path and lists them. AppAssets::load tries the program's own icons
 * and pictures first and then the kit's set, if one was given; AppAssets::list merges the paths of
 * both. The icon folder is read at the first listing and the result is kept, while the fonts have
 * a listing of their own that load does not serve.
 */
#include "assets.h"

#include <QDir>
#include <QResource>

#include <algorithm>

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Our own files: the icons and pictures, matched exactly (no "..", no case folding: the
// resource system is asked only for paths that are spelled like ours).
std::optional<QByteArray> own_bytes(std::string_view path) {
    // An empty result here does not end the search: load goes on to the kit with the same path.
    if (!starts_with(path, "icons/") && !starts_with(path, "images/")) return std::nullopt;
    if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos ||
        path.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    const QResource resource(QStringLiteral(":/vuro/") + QString::fromUtf8(path.data(), qsizetype(path.size())));
    if (!resource.isValid() || resource.data() == nullptr) return std::nullopt;
    // data() points at the stored bytes, so a compressed resource has to be unpacked into an array
    // of its own; the line below borrows the bytes without copying.
    if (resource.compressionAlgorithm() != QResource::NoCompression) return resource.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
}

// "icons/<name>.svg" for every interface icon (the logos under icons/ai/ are not listed).
const std::vector<std::string>& own_listing() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> out;
        const QDir dir(QStringLiteral(":/vuro/icons"));
        // entryList does not descend into subfolders, which keeps icons/ai/ out.
        for (const QString& name : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
            out.push_back("icons/" + name.toStdString());
        }
        return out;
    }();
    return paths;
}

}  // namespace

namespace assets {

std::vector<QString> font_files() {
    std::vector<QString> out;
    const QDir dir(QStringLiteral(":/vuro/fonts"));
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        out.push_back(dir.filePath(name));
    }
    return out;
}

sdk::Result<QByteArray, std::string> AppAssets::load(std::string_view path) const {
    if (auto bytes = own_bytes(path)) return std::move(*bytes);
    if (kit_) {
        std::string kit_path(path);
        // The kit is asked with forward slashes: "icons\bell.svg", refused by own_bytes, arrives
        // there as "icons/bell.svg". The error below still shows the path as it was given.
        std::replace(kit_path.begin(), kit_path.end(), '\\', '/');
        if (auto bytes = kit_->load(kit_path)) return std::move(*bytes);
    }
    return std::string("could not find asset at path \"") + std::string(path) + "\"";
}

std::vector<std::string> AppAssets::list(std::string_view prefix) const {
    std::vector<std::string> out;
    if (kit_) {
        for (auto& path : kit_->list(prefix)) {
            if (starts_with(path, prefix)) out.push_back(std::move(path));
        }
    }
    for (const auto& path : own_listing()) {
        if (starts_with(path, prefix)) out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    // unique drops equal neighbours only, so the sort has to come first; a path held by both sets
    // is then listed once.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace assets
