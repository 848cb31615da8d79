// The task panel's own files: the Files section's sorting, attaching one file after another,
// drops, deleting, and the tiles in a window under Xvfb, against a scripted service.

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <memory>

#include <QCoro/QCoroTask>

#include "appearance.h"
#include "kit/globals.h"
#include "attachment_cache/mod.h"
#include "kit/layers.h"
#include "prefs.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "task/attachment_tiles.h"
#include "task/panel.h"
#include "task/viewer/mod.h"
#include "root.h"
#include "session.h"
#include "task/viewer/picture.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "tests/support/shots.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Reply;
using task_test::Service;

namespace {

sdk::Project project(bool may_edit = true) {
    sdk::Project project;
    project.id = "p1";
    project.slug = "acme";
    project.name = "Acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (const char* name : {"tasks_title", "tasks_description", "comments_create"}) abilities.emplace(name, sdk::Json(may_edit));
    project.abilities = abilities;
    return project;
}

sdk::TaskAttachment record(const std::string& id, const std::string& kind, const std::string& mime,
                           bool preview = true) {
    sdk::TaskAttachment a;
    a.id = id;
    a.task_id = "t1";
    a.kind = sdk::AttachmentKind::from_wire(kind);
    a.filename = id + ".bin";
    a.mime = mime;
    a.url = "http://127.0.0.1:1/files/" + id;
    if (preview) a.preview_url = "http://127.0.0.1:1/previews/" + id;
    return a;
}

std::vector<std::string> ids(const std::vector<sdk::TaskAttachment>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.id);
    return out;
}

QByteArray png_bytes() {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Standard error into a file that can be read while it is still captured.
class StderrLog {
public:
    StderrLog() {
        QVERIFY(file_.open());
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrLog() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    std::string text() {
        std::fflush(stderr);
        QFile file(file_.fileName());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().toStdString();
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// Counts the messages that hold a text, from any thread (the scene graph renders on its own),
// while it lives; every message still goes on to the test's own log.
class MessageCount {
public:
    explicit MessageCount(QByteArray needle) {
        needle_ = std::move(needle);
        count_ = 0;
        previous_ = qInstallMessageHandler(&MessageCount::handle);
    }
    ~MessageCount() { qInstallMessageHandler(previous_); }
    int count() const { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.toUtf8().contains(needle_)) ++count_;
        if (previous_) previous_(type, context, text);
    }
    static inline QByteArray needle_;
    static inline std::atomic<int> count_{0};
    static inline QtMessageHandler previous_ = nullptr;
};

// A session whose signed-in user is the one /user/me answers, installed as the program's.
struct SessionAs {
    std::shared_ptr<session::Session> session;

    explicit SessionAs(const std::string& origin) {
        session::Session::Services services;
        services.read_token = [] { return std::optional<std::string>("good"); };
        services.keep_token = [](std::string) {};
        services.forget_token = [] {};
        services.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        services.poll_timing.now = [] { return std::chrono::steady_clock::now(); };
        services.poll_timing.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        services.open_url = [](const QUrl&) { return std::optional<std::string>(); };
        services.report = [](std::string_view, const sdk::Error&) {};
        services.report_text = [](std::string_view, std::string_view) {};
        services.make_client = [](const std::string& base) { return sdk::ApiClient::create(base); };
        const std::string base = origin + "/api/v1";
        auto client = services.make_client(base);
        session = std::make_shared<session::Session>(client, base, std::move(services));
        kit::Globals::instance().set(std::make_shared<session::GlobalSession>(session::GlobalSession{session}));
    }
    ~SessionAs() { kit::Globals::instance().remove<session::GlobalSession>(); }
};

}  // namespace

class PanelFilesTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<attachment_cache::AttachmentCache> cache;

    Json attachment_json(const std::string& id, const std::string& name, const std::string& mime,
                         const std::string& uploader = "u1") {
        const std::string origin = service->http.origin_std();
        Json a{{"id", id},     {"task_id", "t1"}, {"kind", mime.rfind("image/", 0) == 0 ? "image" : "file"},
               {"filename", name}, {"mime", mime}, {"size", 2048},
               {"url", origin + "/files/" + id}, {"uploader_id", uploader}};
        if (mime.rfind("image/", 0) == 0) a["preview_url"] = origin + "/previews/" + id;
        return a;
    }
    void answer_files(const Json& list) {
        service->set("GET", "/p/acme/tasks/t1/attachments", Service::ok({{"attachments", list}}));
    }
    // A panel without a window (the model only).
    void make_panel(bool may_edit = true) {
        panel = std::make_unique<TaskPanel>(service->api, project(may_edit), std::vector<sdk::Column>{}, "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        panel->files_section()->set_cache(cache.get());
        panel->files_section()->set_user(std::string("u1"));
    }
    void open_window() {
        window = task_test::panel_window(engine, panel.get(), 720, 800);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    QPoint centre_of(QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    QString make_file(const QString& name, const QByteArray& bytes = "bytes") {
        const QString path = scratch->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        return path;
    }
    std::vector<std::string> uploaded_names() const {
        std::vector<std::string> names;
        for (const auto& request : service->requests("POST", "/uploads"))
            names.push_back(Json::parse(request.body.toStdString()).value("filename", ""));
        return names;
    }
    int error_toasts() {
        int n = 0;
        for (const auto& toast : kit::Toasts::instance().records())
            if (toast.kind == int(kit::Toasts::Kind::Error) && toast.text == QStringLiteral("Could not attach the file")) ++n;
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }

    void init() {
        scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(scratch->isValid());
        service = std::make_unique<Service>();
        service->answer_load(Service::task_json("t1", "Fix the login"));
        // The three steps of an upload, the signed address answering outside the API.
        const std::string origin = service->http.origin_std();
        service->set("POST", "/uploads", Service::ok({{"upload", {{"id", "up1"}, {"key", "k1"}}}}));
        service->set("POST", "/uploads/signatures", Service::ok({{"url", origin + "/storage/k1"}}));
        const QByteArray png = png_bytes();
        service->set_fallback([png](const test_support::RecordedRequest& request) -> std::optional<Reply> {
            if (request.method == "PUT" && request.path.startsWith("/storage/")) return Reply::empty(200);
            // Previews come a moment later, so that a tile is seen empty first.
            if (request.method == "GET" && request.path.startsWith("/previews/"))
                return Reply::text(200, png, "image/png").after(std::chrono::milliseconds(300));
            return std::nullopt;
        });
        attachment_cache::AttachmentCache::Services services;
        services.folder = std::filesystem::path(scratch->filePath("cache").toStdString());
        services.token = [] { return std::optional<std::string>("good"); };
        services.limit_gb = [] { return 0u; };
        services.api_base = [origin] { return origin + "/api/v1"; };
        services.report = [](std::string_view, const std::string&) {};
        cache = std::make_unique<attachment_cache::AttachmentCache>(std::move(services));
    }

    void cleanup() {
        window.reset();
        panel.reset();
        cache.reset();
        service.reset();
        scratch.reset();
        auto& toasts = kit::Toasts::instance();
        while (toasts.rowCount() > 0) toasts.dismiss(toasts.records().front().id);
    }

    // Sorting the task's attachments into tiles and rows: videos by exact mime, pictures need a
    // preview (artifacts also their record), comment files stay out; the viewer's list is the
    // tiles then the rows, each in the task's order.
    void the_section_sorts_tiles_then_rows() {
        auto artifact = record("art", "artifact", "image/png");
        artifact.artifact.emplace();
        auto bare_artifact = record("art-bare", "artifact", "image/png");
        auto in_comment = record("comment", "image", "image/png");
        in_comment.comment_id = "c1";
        auto mine = record("mine", "file", "application/pdf");
        mine.uploader_id = "u1";
        auto theirs = record("theirs", "image", "image/jpeg");
        theirs.uploader_id = "u2";
        auto unknown_uploader = record("nobody", "image", "image/gif");
        const std::vector<sdk::TaskAttachment> list = {
            record("doc", "file", "application/pdf"),
            record("clip", "file", "video/mp4", false),
            record("mkv", "file", "video/x-matroska"),
            record("no-preview", "image", "image/png", false),
            artifact,
            bare_artifact,
            in_comment,
            mine,
            theirs,
            unknown_uploader,
            record("mov", "image", "video/quicktime"),
        };
        int previews_asked = 0;
        const auto section = attachment_tiles::build_section(list, std::string("u1"), [&](const sdk::TaskAttachment& a) {
            ++previews_asked;
            return a.id == "art" ? std::optional<std::string>("/cache/art.png") : std::nullopt;
        });
        std::vector<std::string> tiles, rows;
        for (const auto& tile : section.media) tiles.push_back(tile.id);
        for (const auto& row : section.files) rows.push_back(row.id);
        QCOMPARE(tiles, (std::vector<std::string>{"clip", "art", "theirs", "nobody", "mov"}));
        QCOMPARE(rows, (std::vector<std::string>{"doc", "mkv", "no-preview", "art-bare", "mine"}));
        // A picture without a preview is a file row drawn with the image icon.
        std::vector<bool> images;
        for (const auto& row : section.files) images.push_back(row.is_image);
        QCOMPARE(images, (std::vector<bool>{false, false, true, false, false}));
        QCOMPARE(ids(section.viewer_list), (std::vector<std::string>{"clip", "art", "theirs", "nobody", "mov", "doc",
                                                                    "mkv", "no-preview", "art-bare", "mine"}));
        for (int i = 0; i < int(section.media.size()); ++i) QCOMPARE(section.media[std::size_t(i)].index, i);
        QCOMPARE(section.files.front().index, 5);
        QCOMPARE(section.media[0].kind, attachments::MediaKind::Video);
        QCOMPARE(section.media[4].kind, attachments::MediaKind::Video);
        QCOMPARE(section.media[1].preview, QStringLiteral("file:///cache/art.png"));
        QCOMPARE(previews_asked, 3);  // pictures only: never a video's
        // Delete buttons on own uploads only.
        QVERIFY(section.files.back().deletable);
        QVERIFY(!section.media[2].deletable);
        QVERIFY(!section.media[3].deletable);
        const auto signed_out = attachment_tiles::build_section(list, std::nullopt, {});
        QVERIFY(std::none_of(signed_out.files.begin(), signed_out.files.end(), [](const auto& r) { return r.deletable; }));
    }

    void sizes_read_in_bytes_kilobytes_and_megabytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1 KB";
        QTest::newRow("kilobytes round down") << qint64(2047) << "1 KB";
        QTest::newRow("below a megabyte") << qint64(1048575) << "1023 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("a megabyte and a half") << qint64(1572864) << "1.5 MB";
        QTest::newRow("large") << qint64(5'500'000'000) << "5245.2 MB";
    }
    void sizes_read_in_bytes_kilobytes_and_megabytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(attachments::size_text(bytes), text);
    }

    // Three files go one at a time in their order; the second fails: one toast, the others are
    // attached, the count goes 3, 2, 1, 0 and the list is loaded again after each success.
    void files_are_attached_one_after_another() {
        service->on("POST", "/p/acme/tasks/t1/attachments", Service::ok({{"attachment", attachment_json("a1", "a.txt", "text/plain")}}));
        service->on("POST", "/p/acme/tasks/t1/attachments", Service::fail(500, "storage full"));
        service->on("POST", "/p/acme/tasks/t1/attachments",
                    Service::ok({{"attachment", attachment_json("a3", "c.txt", "text/plain")}, {"cover_url", "x"}}));
        make_panel();
        QVERIFY(service->wait_for("GET", "/p/acme/tasks/t1/attachments", 1));
        QTRY_VERIFY(panel->files()->load_state().ready());
        std::vector<std::uint64_t> counts;
        connect(panel->files(), &task::AttachmentList::pending_uploads_changed, this,
                [&] { counts.push_back(panel->files()->pending_uploads()); });
        const int toasts_before = error_toasts();
        test_support::StderrCapture err;
        panel->on_drop_files({make_file("a.txt").toStdString(), make_file("b.txt").toStdString(),
                              make_file("c.txt").toStdString()});
        QTRY_COMPARE_WITH_TIMEOUT(panel->files()->pending_uploads(), std::uint64_t(0), 10000);
        QCOMPARE(counts, (std::vector<std::uint64_t>{3, 2, 1, 0}));
        QCOMPARE(uploaded_names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
        QCOMPARE(service->count("POST", "/p/acme/tasks/t1/attachments"), std::size_t(3));
        QTRY_COMPARE(service->count("GET", "/p/acme/tasks/t1/attachments"), std::size_t(3));
        QCOMPARE(error_toasts(), toasts_before + 1);
        const auto lines = err.text();
        QVERIFY2(lines.find("attach a file: 500") != std::string::npos, lines.c_str());
        // One at a time: each file's upload starts after the previous one was attached.
        const auto all = service->http.requests();
        std::vector<std::string> order;
        for (const auto& request : all) {
            const auto path = request.path.toStdString();
            if (request.method == "POST" && path == "/api/v1/uploads") order.push_back("upload");
            if (request.method == "POST" && path == "/api/v1/p/acme/tasks/t1/attachments") order.push_back("attach");
        }
        QCOMPARE(order, (std::vector<std::string>{"upload", "attach", "upload", "attach", "upload", "attach"}));
    }

    // A folder dropped with a file: only the file goes; folders alone change nothing.
    void drops_keep_regular_files_in_order() {
        service->set("POST", "/p/acme/tasks/t1/attachments", Service::ok({{"attachment", attachment_json("a1", "a", "text/plain")}}));
        make_panel();
        QSignalSpy taken(panel.get(), &TaskPanel::files_taken);
        QVERIFY(QDir(scratch->path()).mkdir("folder"));
        const QString folder = scratch->filePath("folder");
        const QString c = make_file("c.txt"), a = make_file("a.png");
        QVERIFY(!panel->drop_urls({QUrl::fromLocalFile(folder), QUrl("https://example.com/x.png")}));
        QCOMPARE(taken.count(), 0);
        QCOMPARE(panel->files()->pending_uploads(), std::uint64_t(0));
        QVERIFY(panel->drop_urls({QUrl::fromLocalFile(c), QUrl::fromLocalFile(folder), QUrl("https://example.com/x.png"),
                                  QUrl::fromLocalFile(a)}));
        QCOMPARE(taken.count(), 1);
        QCOMPARE(taken.at(0).at(0).toStringList(), (QStringList{c, a}));
        QCOMPARE(panel->files()->pending_uploads(), std::uint64_t(2));
        QTRY_COMPARE_WITH_TIMEOUT(panel->files()->pending_uploads(), std::uint64_t(0), 10000);
        QCOMPARE(uploaded_names(), (std::vector<std::string>{"c.txt", "a.png"}));
        // The file dialog's choice goes the same way.
        panel->pick_files({QUrl::fromLocalFile(folder)});
        QCOMPARE(panel->files()->pending_uploads(), std::uint64_t(0));
    }

    // A delete removes the file at once; a refusal brings it back with the server's list. A
    // delete before the first load still asks the service and leaves the list absent.
    void a_refused_delete_brings_the_file_back() {
        answer_files(Json::array({attachment_json("a1", "a.txt", "text/plain"), attachment_json("a2", "b.txt", "text/plain")}));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/a1", Service::fail(403, "no"));
        make_panel();
        QTRY_VERIFY(panel->files()->load_state().ready());
        QCOMPARE(ids(panel->files()->records()), (std::vector<std::string>{"a1", "a2"}));
        test_support::StderrCapture err;
        panel->delete_attachment("a1");
        QCOMPARE(ids(panel->files()->records()), (std::vector<std::string>{"a2"}));
        QCOMPARE(ids(panel->files_section()->viewer_list()), (std::vector<std::string>{"a2"}));
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/a1", 1));
        QTRY_COMPARE(ids(panel->files()->records()), (std::vector<std::string>{"a1", "a2"}));
        QVERIFY(err.text().find("delete a file: 403") != std::string::npos);
    }

    // A refusal that comes after the panel was released is dropped: no report.
    void a_refusal_after_the_panel_went_is_dropped() {
        answer_files(Json::array({attachment_json("a1", "a.txt", "text/plain")}));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/a1", Service::fail(403, "no"));
        make_panel();
        QTRY_VERIFY(panel->files()->load_state().ready());
        StderrLog log;
        panel->delete_attachment("a1");
        panel.reset();  // the request still goes out
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/a1", 1));
        QTest::qWait(500);  // time for the answer to come back
        QVERIFY2(log.text().find("delete a file") == std::string::npos, log.text().c_str());
    }

    void a_delete_before_the_load_is_still_sent() {
        service->set("GET", "/p/acme/tasks/t1/attachments", Service::fail(500, "down"));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/a1", Service::ok({{"ok", true}, {"cover_url", "c"}}));
        make_panel();
        panel->delete_attachment("a1");
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/a1", 1));
        QVERIFY(service->wait_for("GET", "/p/acme/tasks/t1/attachments", 1));
        QTRY_VERIFY(panel->files()->load_state().failed());
        QCOMPARE(panel->files()->load_state().picture(), QStringLiteral("error_server"));
        // Absent until a load succeeds, then the server's list as a whole; the retry shows
        // Loading until its answer.
        answer_files(Json::array({attachment_json("a2", "b.txt", "text/plain")}));
        panel->load_attachments();
        QVERIFY(panel->files()->load_state().loading());
        QTRY_VERIFY(panel->files()->load_state().ready());
        QCOMPARE(ids(panel->files()->records()), (std::vector<std::string>{"a2"}));
    }

    // In the window: the picture tile is an empty box until its preview is downloaded; the
    // delete button of an own upload shows only under the pointer and its click opens nothing;
    // a click on a tile or a row opens the viewer on that entry.
    void tiles_fill_in_and_open_the_viewer() {
        answer_files(Json::array({attachment_json("doc", "notes.pdf", "application/pdf"),
                                  attachment_json("pic", "screen.png", "image/png"),
                                  attachment_json("other", "theirs.png", "image/png", "u2")}));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/pic", Service::ok({{"ok", true}}));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/doc", Service::ok({{"ok", true}}));
        make_panel();
        std::optional<QString> first_preview;
        connect(panel->files_section(), &attachment_tiles::FilesSection::changed, this, [&] {
            if (!first_preview && !panel->files_section()->media().empty())
                first_preview = panel->files_section()->media().front().preview;
        });
        open_window();
        QTRY_VERIFY_WITH_TIMEOUT(find("media-pic"), 10000);
        QVERIFY(first_preview);
        QCOMPARE(*first_preview, QString());  // not downloaded yet: the empty box
        auto* preview = find("media-preview-pic");
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible() && preview->property("status").toInt() == 1, 10000);
        // The picture covers the whole tile; the tile's border and rounded corners lie over it.
        QCOMPARE(preview->position(), QPointF(0, 0));
        QCOMPARE(preview->size(), find("media-pic")->size());
        QVERIFY(find("file-doc"));
        QCOMPARE(find("file-size-doc")->property("text").toString(), QStringLiteral("2 KB"));
        QVERIFY(!find("task-files-hint")->isVisible());
        // Only previews were fetched.
        for (const auto& request : service->http.requests()) QVERIFY(!request.path.startsWith("/files/"));

        QSignalSpy opened(panel.get(), &TaskPanel::attachment_open_requested);
        auto* corner = find("media-corner-pic");
        QVERIFY(corner && !corner->isVisible());
        QVERIFY(!find("file-delete-other"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseMove(window.get(), centre_of(find("media-pic")));
        QTRY_VERIFY(corner->isVisible());
        QVERIFY(!find("media-corner-other")->isVisible());
        shoot("task-files");

        // The second tile ("other") opens on its own entry of the viewer's list.
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("media-other")));
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toInt(), 1);
        QCOMPARE(panel->files_section()->viewer_list()[1].id, std::string("other"));
        // The viewer opens over the whole list at that entry (this window has no zen layer to
        // show it in).
        auto* viewer = task::viewer::AttachmentViewer::shown();
        QVERIFY(viewer);
        QCOMPARE(viewer->count(), 3);
        QCOMPARE(viewer->current()->id, std::string("other"));
        root::ZenLayer::global()->close();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("file-doc")));
        QTRY_COMPARE(opened.count(), 2);
        QCOMPARE(opened.at(1).at(0).toInt(), 2);
        root::ZenLayer::global()->close();

        QTest::mouseMove(window.get(), centre_of(find("media-pic")));
        QTRY_VERIFY(find("file-delete-pic")->isVisible());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("file-delete-pic")));
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/pic", 1));
        QTRY_VERIFY(!find("media-pic"));
        QCOMPARE(opened.count(), 2);

        // A row's delete button deletes and opens nothing either.
        auto* row_delete = find("file-delete-doc");
        QVERIFY(row_delete && row_delete->isVisible());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(row_delete));
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/doc", 1));
        QTRY_VERIFY(!find("file-doc"));
        QCOMPARE(opened.count(), 2);
        QVERIFY(root::ZenLayer::global()->view() == nullptr);
    }

    // A video tile shows the play mark and the name on one line, cut short; the hint shows
    // while the task has no files, and the busy mark while files are being attached.
    void videos_hint_and_busy_mark() {
        answer_files(Json::array());
        service->set("POST", "/uploads", Service::ok({{"upload", {{"id", "up1"}, {"key", "k1"}}}}).after(std::chrono::milliseconds(400)));
        service->set("POST", "/p/acme/tasks/t1/attachments",
                     Service::ok({{"attachment", attachment_json("v", "a very long name of a recorded screen session.mp4", "video/mp4")}}));
        make_panel();
        open_window();
        QTRY_VERIFY_WITH_TIMEOUT(panel->files()->load_state().ready(), 10000);
        QTRY_VERIFY(find("task-files-hint") && find("task-files-hint")->isVisible());
        QVERIFY(find("task-attach")->isVisible());
        QVERIFY(!find("task-files-busy")->isVisible());
        shoot("task-files-empty");
        auto video = attachment_json("v", "a very long name of a recorded screen session.mp4", "video/mp4");
        answer_files(Json::array({video}));
        panel->on_drop_files({make_file("clip.mp4").toStdString()});
        QVERIFY(find("task-files-busy")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(find("media-v"), 10000);
        QTRY_VERIFY(!find("task-files-busy")->isVisible());
        QVERIFY(!find("task-files-hint")->isVisible());
        auto* name = find("media-name-v");
        QVERIFY(name);
        QVERIFY(name->property("truncated").toBool());
        QCOMPARE(name->property("lineCount").toInt(), 1);
        QVERIFY(!find("media-preview-v")->isVisible());
        shoot("task-files-video");
    }

    // The task channel keeps the list: an attachment event changes it at once, a reconnection
    // loads it again, and the channel is left with the panel.
    void the_task_channel_keeps_the_list() {
        answer_files(Json::array());
        make_panel();
        QTRY_VERIFY(panel->files()->load_state().ready());
        const std::string channel = "presence-projects.p1.tasks.t1";
        QVERIFY(hub.channels().count(channel) == 1);
        Q_EMIT hub.event(realtime::RealtimeEvent::Message{
            channel, "TaskAttachmentCreated", Json{{"attachment", attachment_json("a9", "x.png", "image/png")}}});
        QCOMPARE(ids(panel->files()->records()), (std::vector<std::string>{"a9"}));
        QCOMPARE(panel->files_section()->media().size(), std::size_t(1));
        const auto loads = service->count("GET", "/p/acme/tasks/t1/attachments");
        Q_EMIT hub.event(realtime::RealtimeEvent::Resynced{});
        QVERIFY(service->wait_for("GET", "/p/acme/tasks/t1/attachments", loads + 1));
        QTRY_VERIFY(panel->files()->records().empty());
        panel.reset();
        QVERIFY(hub.channels().count(channel) == 0);
    }

    // The viewer opened from the panel deletes through it; once the panel has gone (another
    // task opened underneath), a confirmed deletion still reaches the service and a refusal is
    // reported, rather than the file only vanishing from the viewer.
    void a_delete_in_the_viewer_outlives_the_panel() {
        answer_files(Json::array({attachment_json("a1", "a.pdf", "application/pdf"),
                                  attachment_json("a2", "b.pdf", "application/pdf"),
                                  attachment_json("a3", "c.pdf", "application/pdf")}));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/a1", Service::ok({{"ok", true}}));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/a2", Service::ok({{"ok", true}}));
        service->set("DELETE", "/p/acme/tasks/t1/attachments/a3", Service::fail(403, "no"));
        make_panel();
        QTRY_COMPARE(panel->files_section()->viewer_list().size(), std::size_t(3));
        QQmlComponent opener(&engine);
        opener.setData("import QtQuick\nItem {}", QUrl());
        std::unique_ptr<QObject> from(opener.create());
        QVERIFY(from);
        task::viewer::ViewerHost::global()->open_task_files(qobject_cast<QQuickItem*>(from.get()), panel.get(), 0);
        QPointer<task::viewer::AttachmentViewer> viewer = task::viewer::AttachmentViewer::shown();
        QVERIFY(viewer);
        viewer->delete_confirmed("a1");  // through the panel: gone from its list at once
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/a1", 1));
        QCOMPARE(ids(panel->files()->records()), (std::vector<std::string>{"a2", "a3"}));

        panel.reset();
        viewer->delete_confirmed("a2");
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/a2", 1));
        StderrLog log;
        viewer->delete_confirmed("a3");
        QVERIFY(service->wait_for("DELETE", "/p/acme/tasks/t1/attachments/a3", 1));
        QTRY_VERIFY2_WITH_TIMEOUT(log.text().find("delete a file: 403") != std::string::npos, log.text().c_str(), 10000);
        // The last file gone, the viewer closed.
        QTRY_VERIFY(root::ZenLayer::global()->view() == nullptr);
    }

    // The Attach button opens the file dialog for several files, titled with its label.
    void the_attach_button_opens_the_file_dialog() {
        make_panel();
        open_window();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-attach") && find("task-attach")->isVisible(), 10000);
        auto* dialog = find("task-files")->property("picker_dialog").value<QObject*>();
        QVERIFY(dialog);
        QVERIFY(!dialog->property("visible").toBool());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(find("task-attach")));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Attach"));
        QCOMPARE(dialog->property("fileMode").toInt(), 1);  // OpenFiles
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(panel->files()->pending_uploads(), std::uint64_t(0));
    }

    // The section is there for files, uploads under way, or the right to edit the description;
    // only that right brings the Attach button. A reader sees no section until a file of the
    // task's own (not a comment's) arrives, and then no Attach.
    void a_reader_sees_files_but_cannot_attach() {
        Json on_a_comment = attachment_json("cf", "reply.pdf", "application/pdf", "u2");
        on_a_comment["comment_id"] = "c1";
        answer_files(Json::array({on_a_comment}));
        make_panel(false);
        open_window();
        QTRY_VERIFY_WITH_TIMEOUT(panel->files()->load_state().ready(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready") && find("task-ready")->isVisible(), 10000);
        QVERIFY(!panel->can_attach());
        QVERIFY(find("task-files"));
        QVERIFY(!find("task-files")->isVisible());
        QVERIFY(!find("task-attachments")->isVisible());
        QVERIFY(!find("task-attach")->isVisible());

        // An upload under way shows the section with its busy mark, still without Attach.
        panel->files()->add_pending_uploads(1);
        QTRY_VERIFY(find("task-files")->isVisible());
        QVERIFY(find("task-files-busy")->isVisible());
        QVERIFY(find("task-files-hint")->isVisible());
        QVERIFY(!find("task-attach")->isVisible());
        panel->files()->finish_pending_upload();
        QTRY_VERIFY(!find("task-files")->isVisible());

        answer_files(Json::array({on_a_comment, attachment_json("doc", "notes.pdf", "application/pdf", "u2")}));
        panel->load_attachments();
        QTRY_VERIFY(find("file-doc") && find("file-doc")->isVisible());
        QVERIFY(find("task-files")->isVisible());
        QVERIFY(!find("task-attach")->isVisible());
        QVERIFY(!find("task-files-hint")->isVisible());
        shoot("task-files-reader");
    }

    // With the right, the empty section offers Attach and the hint.
    void an_editor_gets_the_empty_section_with_attach() {
        answer_files(Json::array());
        make_panel(true);
        open_window();
        QTRY_VERIFY_WITH_TIMEOUT(panel->files()->load_state().ready(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready") && find("task-ready")->isVisible(), 10000);
        QVERIFY(panel->can_attach());
        QTRY_VERIFY(find("task-files") && find("task-files")->isVisible());
        QVERIFY(find("task-attach")->isVisible());
        QVERIFY(find("task-files-hint")->isVisible());
    }

    // The delete buttons follow the session's user: none while it is not known yet, the
    // user's own once the restore ends, another user's after a sign-out and a new sign-in.
    void delete_buttons_follow_the_signed_in_user() {
        answer_files(Json::array({attachment_json("a1", "a.pdf", "application/pdf", "u1"),
                                  attachment_json("a2", "b.png", "image/png", "u2")}));
        service->set("GET", "/user/me", Service::ok({{"user", {{"id", "u1"}, {"email", "a@b.c"}, {"display_name", "Ada"},
                                                               {"username", "ada"}, {"is_agent", false}}}}));
        SessionAs signed_in(service->http.origin_std());
        panel = std::make_unique<TaskPanel>(service->api, project(), std::vector<sdk::Column>{}, "t1", std::nullopt,
                                            task::TaskDetailOptions{&hub});
        panel->files_section()->set_cache(cache.get());
        QTRY_VERIFY_WITH_TIMEOUT(panel->files_section()->viewer_list().size() == 2, 10000);
        const auto deletable = [&] {
            std::vector<std::string> out;
            for (const auto& tile : panel->files_section()->media())
                if (tile.deletable) out.push_back(tile.id);
            for (const auto& row : panel->files_section()->files())
                if (row.deletable) out.push_back(row.id);
            return out;
        };
        QCOMPARE(deletable(), std::vector<std::string>{});

        signed_in.session->restore();
        QTRY_VERIFY_WITH_TIMEOUT(signed_in.session->signed_in(), 10000);
        QCOMPARE(deletable(), std::vector<std::string>{"a1"});

        signed_in.session->clear();
        QCOMPARE(deletable(), std::vector<std::string>{});
        service->set("GET", "/user/me", Service::ok({{"user", {{"id", "u2"}, {"email", "b@b.c"}, {"display_name", "Bo"},
                                                               {"username", "bo"}, {"is_agent", false}}}}));
        signed_in.session->restore();
        QTRY_VERIFY_WITH_TIMEOUT(signed_in.session->signed_in(), 10000);
        QCOMPARE(deletable(), std::vector<std::string>{"a2"});
        panel.reset();
    }

    // Drops attach files only for those who may: a reader's drop is refused by the panel's drop
    // target and by the panel itself, and nothing is uploaded; an editor's is taken.
    void drops_need_the_right_to_attach_data() {
        QTest::addColumn<bool>("may_edit");
        QTest::newRow("reader") << false;
        QTest::newRow("editor") << true;
    }
    void drops_need_the_right_to_attach() {
        QFETCH(bool, may_edit);
        answer_files(Json::array());
        service->set("POST", "/p/acme/tasks/t1/attachments", Service::ok({{"attachment", attachment_json("a1", "a.txt", "text/plain")}}));
        make_panel(may_edit);
        open_window();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready") && find("task-ready")->isVisible(), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
        QSignalSpy taken(panel.get(), &TaskPanel::files_taken);
        const QString path = make_file("a.txt");

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = centre_of(find("task-scroll"));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
        QCOMPARE(move.isAccepted(), may_edit);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        QCOMPARE(drop.isAccepted(), may_edit);
        QCOMPARE(taken.count(), may_edit ? 1 : 0);
        // Straight to the panel, as another drop target would hand them over.
        QCOMPARE(panel->drop_urls({QUrl::fromLocalFile(path)}), may_edit);
        panel->pick_files({QUrl::fromLocalFile(path)});
        QCOMPARE(taken.count(), may_edit ? 3 : 0);
        if (may_edit) QTRY_COMPARE_WITH_TIMEOUT(panel->files()->pending_uploads(), std::uint64_t(0), 10000);
        QCOMPARE(service->count("POST", "/uploads"), std::size_t(may_edit ? 3 : 0));
    }

    // A picture whose first frame is out of sight draws nothing and warns of nothing until it
    // comes into sight, and then shows.
    void a_picture_first_out_of_sight_shows_when_it_comes_into_sight() {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        const QString path = scratch->filePath("p.png");
        QVERIFY(picture.save(path));
        QQuickWindow stage_window;
        stage_window.resize(240, 180);
        auto* stage = new task::viewer::PictureStage(stage_window.contentItem());
        stage->setSize(QSizeF(240, 180));
        stage->set_pan(QPointF(100000, 100000));
        MessageCount warnings("No QSGTexture");
        stage_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage_window));
        stage->set_sources({path});
        QTRY_COMPARE_WITH_TIMEOUT(stage->status(), task::viewer::PictureStage::Status::Ready, 10000);
        for (int i = 0; i < 3; ++i) QVERIFY(!stage_window.grabWindow().isNull());
        QCOMPARE(warnings.count(), 0);

        stage->set_pan(QPointF(0, 0));
        const QImage frame = stage_window.grabWindow();
        const QPointF centre = stage->mapToScene(QPointF(stage->width() / 2, stage->height() / 2)) * frame.devicePixelRatio();
        QCOMPARE(QColor(frame.pixel(centre.toPoint())), QColor(40, 120, 200));
        QCOMPARE(warnings.count(), 0);
    }

private:
    // The Files section in light and dark at 100 and 150: after each change of scale the section
    // is scrolled into sight (at 150 it lies below the fold) and the pointer is moved off the
    // panel's content, so that no hover or tooltip of a moved element is in the picture. The
    // scroll position is put back after.
    void shoot(const QString& name) {
        auto* scroll = find("task-scroll");
        QVERIFY(scroll);
        const qreal kept_y = scroll->property("contentY").toReal();
        const QPoint off(window->width() / 2, 2);
        for (const char* theme : {"light", "dark"}) {
            for (const std::uint32_t scale : {100u, 150u}) {
                appearance::set_theme(theme);
                appearance::set_interface_scale(scale);
                QVERIFY(test_support::wait_for_frame(window.get()));
                QVERIFY(test_support::wait_for_frame(window.get()));
                if (auto* files = find("task-files"); files && files->isVisible()) {
                    auto* content = scroll->property("contentItem").value<QQuickItem*>();
                    QVERIFY(content);
                    const qreal top = files->mapToItem(content, QPointF(0, 0)).y();
                    const qreal end = std::max<qreal>(0, scroll->property("contentHeight").toReal() - scroll->height());
                    scroll->setProperty("contentY", std::clamp<qreal>(top - 8, 0, end));
                    QVERIFY(test_support::wait_for_frame(window.get()));
                    const qreal shown_top = files->mapToItem(scroll, QPointF(0, 0)).y();
                    QVERIFY2(shown_top >= 0 && shown_top < scroll->height(),
                             qPrintable(QStringLiteral("the Files section starts at %1 of %2").arg(shown_top).arg(scroll->height())));
                }
                QTest::mouseMove(window.get(), off);
                QVERIFY(test_support::wait_for_frame(window.get()));
                QVERIFY(test_support::wait_for_frame(window.get()));
                const QImage image = window->grabWindow();
                QVERIFY(!image.isNull());
                const QString file = QStringLiteral("%1-%2-%3.png").arg(name, QLatin1String(theme)).arg(scale);
                QVERIFY(image.save(test_support::shot_path(file)));
            }
        }
        appearance::set_theme("light");
        appearance::set_interface_scale(100);
        QVERIFY(test_support::wait_for_frame(window.get()));
        scroll->setProperty("contentY", kept_y);
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
};

QTEST_MAIN(PanelFilesTest)
#include "panel_files_test.moc"
