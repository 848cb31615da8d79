/*
 * Builds attachment viewers for tests and the attachment records they show. The constructor wires
 * the cache to the folder and the local server; viewer() then hands that cache to a new viewer
 * together with callbacks bound to the fixture's fields. A test sets those fields to steer the
 * answers and reads the recording vectors afterwards. Because the callbacks hold the fixture's
 * address, it has to outlive the viewers it makes.
 */
#pragma once

// A viewer over a real attachment cache in a temporary folder: forms put there with store() are
// served from disk, anything else is asked of a local server (404 unless told otherwise). The
// openers of files and of web addresses are recorded, and so are deletions.

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attachment_cache/mod.h"
#include "support/http_server.h"
#include "task/viewer/mod.h"

namespace task_viewer_test {

using attachment_cache::AttachmentCache;
using attachment_cache::AttachmentVariant;
using task::viewer::AttachmentViewer;
using test_support::HttpServer;
using test_support::Reply;
namespace fs = std::filesystem;

struct Fixture {
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it. Destruction runs in reverse order:
    // the cache goes first, then the server its api_base callback reads, and the temporary folder
    // last.
    fs::path root{dir.path().toStdString() + "/attachments"};
    HttpServer server;
    std::unique_ptr<AttachmentCache> cache;
    std::optional<std::string> user = "me";
    std::uint32_t auto_original_mb = 5;
    std::vector<std::string> opened_files;
    bool opener_works = true;
    std::vector<std::string> opened_folders;
    bool folder_opener_works = true;
    std::vector<std::string> deleted;
    std::optional<std::string> token;
    std::vector<std::string> opened_urls;
    bool browser_works = true;

    Fixture() {
        // A test can install its own handler later to serve particular forms.
        server.set_handler([](const test_support::RecordedRequest&) { return Reply::empty(404); });
        AttachmentCache::Services services;
        services.folder = root;
        // The cache gets no token whatever the token field holds; that field feeds the viewer's
        // services alone.
        services.token = [] { return std::optional<std::string>(); };
        services.limit_gb = [] { return 0u; };
        services.api_base = [this] { return server.origin_std() + "/api/v1"; };
        services.report = [](std::string_view, const std::string&) {};
        cache = std::make_unique<AttachmentCache>(std::move(services));
    }

    // The callbacks read the fields when called, not when built, so changing user, token or
    // opener_works also affects a viewer that already exists. The cache is passed as a raw pointer
    // and stays owned by the fixture.
    AttachmentViewer::Services services() {
        AttachmentViewer::Services s;
        s.cache = cache.get();
        s.user_id = [this] { return user; };
        s.auto_original_mb = [this] { return auto_original_mb; };
        s.open_file = [this](const fs::path& path) {
            // Recorded before the result is returned, so an attempt shows up even when
            // opener_works is false.
            opened_files.push_back(path.string());
            return opener_works;
        };
        s.open_folder = [this](const fs::path& path) {
            opened_folders.push_back(path.string());
            return folder_opener_works;
        };
        s.token = [this] { return token; };
        s.api_base = [this] { return server.origin_std() + "/api/v1"; };
        s.open_url = [this](const std::string& url) {
            opened_urls.push_back(url);
            return browser_works;
        };
        return s;
    }

    sdk::TaskAttachment file(std::string id, std::string name, std::string mime = "application/octet-stream",
                             std::int64_t size = 10) {
        sdk::TaskAttachment a;
        a.id = std::move(id);
        a.filename = std::move(name);
        a.mime = std::move(mime);
        a.kind = sdk::AttachmentKind(sdk::AttachmentKind::File);
        a.size = size;
        // Uses a.id because id has already been moved from. With id "f0" the address ends in
        // /api/v1/attachments/f0.
        a.url = server.origin_std() + "/api/v1/attachments/" + a.id;
        a.uploader_id = "me";
        return a;
    }

    sdk::TaskAttachment picture(std::string id, std::int64_t size) {
        // The id is moved into file(), so the addresses below take it from a.id.
        auto a = file(std::move(id), "photo.png", "image/png", size);
        a.kind = sdk::AttachmentKind(sdk::AttachmentKind::Image);
        a.preview_url = server.origin_std() + "/preview/" + a.id;
        a.screen_url = server.origin_std() + "/screen/" + a.id;
        return a;
    }

    // Puts a form of the attachment into the cache folder, as a finished download would.
    fs::path store(const sdk::TaskAttachment& a, AttachmentVariant variant, const std::string& bytes) {
        const auto path = *attachment_cache::store::variant_path(root, a.id, variant, a.filename);
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned. Binary mode keeps newlines from being translated on
        // Windows.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Ids and names count from zero: files(2) gives f0 with file0.bin and f1 with file1.bin. A
    // count of zero gives an empty list.
    std::vector<sdk::TaskAttachment> files(int count) {
        std::vector<sdk::TaskAttachment> list;
        for (int i = 0; i < count; ++i) list.push_back(file("f" + std::to_string(i), "file" + std::to_string(i) + ".bin"));
        return list;
    }

    std::unique_ptr<AttachmentViewer> viewer(std::vector<sdk::TaskAttachment> list, std::string id = {},
                                             bool deletable = true) {
        AttachmentViewer::DeleteCallback on_delete;
        // When deletable is false the callback stays empty, so the viewer receives no delete
        // function at all.
        if (deletable) on_delete = [this](const std::string& removed) { deleted.push_back(removed); };
        return std::make_unique<AttachmentViewer>(std::move(list), std::move(on_delete), id, services());
    }
};


}  // namespace task_viewer_test
