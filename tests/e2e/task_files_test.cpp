// The task panel's files against the local service: the seeded picture's tile fills in from the
// attachment cache, a file dropped on the panel is uploaded and attached and shows as a row, a
// click on it opens the viewer, and its delete button removes it from the service. In the
// viewer: the picture drawn from its original (fetched through the service's redirect), saved
// into the Downloads folder of a fixture "user-dirs.dirs" and shown in its folder; a text file
// read, handed to the desktop and deleted after the confirmation; an empty file attached with
// size 0. The desktop is stood in for where the program would leave the test: a file manager on
// the private session bus, and an `xdg-open` on PATH that writes down what it was given.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

#include "appearance.h"
#include "attachment_cache/mod.h"
#include "board/model.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "root.h"
#include "sdk/api_client.h"
#include "support/board_client.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "task/panel_host.h"
#include "task/viewer/mod.h"
#include "task/viewer/picture.h"

using test_support::LocalService;
using test_support::wait_until;

// The desktop's file manager on the session bus, as far as the viewer talks to it: it writes
// down the items it was asked to show.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup_id) {
        Q_UNUSED(startup_id);
        shown += uris;
    }
};

class TaskFilesEndToEnd : public QObject {
    Q_OBJECT

    static constexpr const char* file_manager = "org.freedesktop.FileManager1";

    LocalService service;
    QTemporaryDir scratch;
    QString downloads;
    QString opened_record;  // one line per call of the stand-in xdg-open
    FileManagerStandIn stand_in;
    QDBusConnection stand_in_bus{QString()};
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<board::Board> board;
    std::unique_ptr<attachment_cache::AttachmentCache> cache;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<task_panel::TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;
    std::string task_id;

    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
    // The first item of that name that is shown (a stage keeps its hidden siblings).
    static QQuickItem* find_shown_in(QQuickItem* item, const QString& name) {
        return test_support::find_shown_item(item, name);
    }
    // Clicks the shown item of that name once it keeps its place for a frame; false without it.
    bool click(const QString& name) {
        QQuickItem* item = nullptr;
        wait_until([&] {
            item = find_shown_in(window->contentItem(), name);
            return item && test_support::wait_for_frame(window.get());
        }, 10000);
        item = find_shown_in(window->contentItem(), name);
        if (!item) return false;
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(item));
        return true;
    }
    // What the stand-in xdg-open was given, one argument per call.
    QStringList opened() const {
        QFile file(opened_record);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    static QByteArray bytes_of(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The toast that names this text, if one shows.
    static const kit::Toast* toast_saying(const QString& text) {
        for (const auto& toast : kit::Toasts::instance().records())
            if (toast.text == text) return &toast;
        return nullptr;
    }
    static QString saved_text(const std::string& name) {
        return QString::fromStdString(i18n::translate_with("viewer.saved", {{"name", name}}));
    }
    task::viewer::AttachmentViewer* viewer() const { return task::viewer::AttachmentViewer::shown(); }
    // The cached original of an attachment, where the cache keeps it.
    QString cached_original(const QString& id, const QString& name) const {
        return scratch.filePath("cache/" + id + "/original-" + name);
    }
    bool closes_viewer() {
        if (!click("viewer-close")) return false;
        return wait_until([&] { return root::ZenLayer::global()->view() == nullptr && !find("attachment-viewer"); },
                          5000);
    }
    void write_file(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QPoint centre_of(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // The item once it shows and keeps its place for a frame.
    QQuickItem* shown(const QString& name) {
        QQuickItem* item = nullptr;
        wait_until([&] {
            item = find(name);
            return item && item->isVisible() && test_support::wait_for_frame(window.get());
        }, 10000);
        return item && item->isVisible() ? item : nullptr;
    }
    // Scrolls the panel as the user would until the item stands inside its scroll (not under the
    // composer below it) and keeps its place for a frame; false when it does not get there.
    bool scroll_to(const QString& name) {
        auto* scroll = find("task-scroll");
        if (!scroll) return false;
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        const auto in_view = [&] {
            auto* item = find(name);
            if (!item || !item->isVisible()) return false;
            const QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QRectF seen = scroll->mapRectToScene(QRectF(0, 0, scroll->width(), scroll->height()));
            if (seen.contains(shown)) return true;
            const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
            const qreal room = scroll->property("contentHeight").toReal() - scroll->height();
            scroll->setProperty("contentY", std::clamp(top - scroll->height() / 3, 0.0, std::max(0.0, room)));
            return false;
        };
        return wait_until([&] { return in_view() && test_support::wait_for_frame(window.get()) && in_view(); }, 10000);
    }
    // The task's attachments as the service holds them.
    sdk::Json served() const {
        return service.api("GET", "/p/atlas/tasks/" + QString::fromStdString(task_id) + "/attachments",
                           service.seeded_token())
            .body.value("attachments", sdk::Json::array());
    }
    std::optional<sdk::Json> served_named(const std::string& name) const {
        for (const auto& a : served())
            if (a.value("filename", "") == name) return a;
        return std::nullopt;
    }
    // Drags the local file over the panel and drops it, as the desktop would.
    void drop_file(const QString& path, QPoint at) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(scratch.isValid());
        // The desktop's opener: an xdg-open first on PATH, before anything asks Qt for one.
        QVERIFY(QDir(scratch.path()).mkpath("bin"));
        opened_record = scratch.filePath("opened.txt");
        write_file(scratch.filePath("bin/xdg-open"),
                   "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened_record.toUtf8() + "'\n");
        QVERIFY(QFile::setPermissions(scratch.filePath("bin/xdg-open"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", scratch.filePath("bin").toUtf8() + ":" + qgetenv("PATH"));
        // The Downloads folder as the desktop names it in the user's configuration.
        const QTemporaryDir* config = test_support::use_private_config();
        QVERIFY(config);
        downloads = scratch.filePath("Saved files");
        QVERIFY(QDir().mkpath(downloads));
        write_file(config->filePath("user-dirs.dirs"),
                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"" + downloads.toUtf8() + "\"\n");
        // The file manager's stand-in answers on a connection of its own, as another program would.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "the tests run inside a private session bus");
        stand_in_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager-stand-in");
        QVERIFY(stand_in_bus.isConnected());
        QVERIFY(stand_in_bus.registerObject("/org/freedesktop/FileManager1", &stand_in,
                                            QDBusConnection::ExportAllSlots));

        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        QVERIFY2(service.start(), qPrintable(service.error()));
        board = test_support::board_client(service, "atlas", client, hub);
        QVERIFY(wait_until([&] { return board->loaded(); }, 20000));
        // The board's first task holds the seeded picture and PDF.
        task_id = (*board->columns())[0]->tasks.at(0)->id;

        attachment_cache::AttachmentCache::Services services;
        services.folder = std::filesystem::path(scratch.filePath("cache").toStdString());
        services.token = [this] { return client->token(); };
        services.limit_gb = [] { return 0u; };
        const std::string origin = service.origin().toStdString();
        services.api_base = [origin] { return origin + "/api/v1"; };
        services.report = [](std::string_view action, const std::string& error) {
            qWarning("%s: %s", std::string(action).c_str(), error.c_str());
        };
        cache = std::make_unique<attachment_cache::AttachmentCache>(std::move(services));

        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        panel.reset(task_panel::open_from_board(client, *board, task_id, task::TaskDetailOptions{hub.get()}));
        panel->files_section()->set_cache(cache.get());
        const auto me = service.api("GET", "/user/me", service.seeded_token()).body["user"].value("id", "");
        QVERIFY(!me.empty());
        panel->files_section()->set_user(me);
        // The panel in a window root (its toasts) with the zen layer over it, as the main window has.
        window = test_support::make_window(
            *engine, "import Vuro.App\nimport Vuro.Task\nimport Vuro.Kit as Kit", 760, 820,
            "id: w; required property TaskPanel panel\n"
            "Kit.WindowRoot { anchors.fill: parent\n"
            "  TaskPanelView { anchors.fill: parent; panel: w.panel }\n"
            "  Loader { objectName: \"zen-layer\"; anchors.fill: parent;"
            " active: ZenLayer.view !== null; sourceComponent: ZenLayer.view } }",
            {{"panel", QVariant::fromValue(panel.get())}});
        QVERIFY(window);
        root::install_window_input(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(wait_until([&] { return find("task-ready") && find("task-ready")->isVisible(); }, 20000));
    }

    void cleanupTestCase() {
        root::ZenLayer::global()->close();
        stand_in_bus.unregisterService(file_manager);
        QDBusConnection::disconnectFromBus("file-manager-stand-in");
        window.reset();
        panel.reset();
        cache.reset();
        board.reset();
        engine.reset();
        hub.reset();
    }

    void the_seeded_picture_fills_its_tile() {
        const auto picture = served_named("screen.png");
        QVERIFY(picture);
        const auto id = QString::fromStdString(picture->value("id", ""));
        QVERIFY(shown("media-" + id));
        QVERIFY(wait_until([&] {
            auto* preview = find("media-preview-" + id);
            return preview && preview->isVisible() && preview->property("status").toInt() == 1;
        }, 15000));
        const auto pdf = served_named("spec.pdf");
        QVERIFY(pdf);
        QVERIFY(shown("file-" + QString::fromStdString(pdf->value("id", ""))));
    }

    void a_dropped_file_is_attached_opened_and_deleted() {
        const QString path = scratch.filePath("release notes.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("What changed in this release.\n");
        }
        auto* body = shown("task-scroll");
        QVERIFY(body);
        drop_file(path, centre_of(body));
        QVERIFY(wait_until([&] { return served_named("release notes.txt").has_value(); }, 15000));
        const auto attached = *served_named("release notes.txt");
        QCOMPARE(attached.value("size", 0), 30);
        const auto id = QString::fromStdString(attached.value("id", ""));
        QVERIFY(shown("file-" + id));
        QVERIFY(wait_until([&] { return panel->files()->pending_uploads() == 0; }, 10000));

        // A click on the row asks for the viewer on that entry.
        QSignalSpy opened(panel.get(), &task_panel::TaskPanel::attachment_open_requested);
        QVERIFY(scroll_to("file-" + id));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(shown("file-" + id)));
        QVERIFY(wait_until([&] { return opened.count() == 1; }, 5000));
        const int index = opened.at(0).at(0).toInt();
        QCOMPARE(panel->files_section()->viewer_list().at(std::size_t(index)).id, id.toStdString());
        // The viewer shows it over the panel; closing it gives the panel back.
        QVERIFY(wait_until([&] { return viewer() && find_shown_in(window->contentItem(), "viewer-file-name"); }, 5000));
        QCOMPARE(find("viewer-file-name")->property("text").toString(), QStringLiteral("release notes.txt"));
        QVERIFY(closes_viewer());

        // The user's own upload: its delete button removes it at once and from the service.
        auto* remove = shown("file-delete-" + id);
        QVERIFY(remove);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(remove));
        QVERIFY(wait_until([&] { return !find("file-" + id); }, 5000));
        QVERIFY(wait_until([&] { return !served_named("release notes.txt"); }, 10000));
        QCOMPARE(opened.count(), 1);
    }

    void the_picture_opens_in_the_viewer_is_saved_and_shown_in_its_folder() {
        const auto picture = served_named("screen.png");
        QVERIFY(picture);
        const auto id = QString::fromStdString(picture->value("id", ""));
        const int since = int(service.requests().size());
        QVERIFY(scroll_to("media-" + id));
        QVERIFY(click("media-" + id));

        // Small enough to be fetched whole at once: the stage draws the original, which the
        // service's redirect sent to its storage (asked without the token).
        QVERIFY(wait_until([&] { return find_shown_in(window->contentItem(), "viewer-picture"); }, 10000));
        QCOMPARE(find("viewer-file-name")->property("text").toString(), QStringLiteral("screen.png"));
        auto* stage = find("viewer-picture");
        using task::viewer::PictureStage;
        QVERIFY2(wait_until([&] {
            return stage->property("status").value<PictureStage::Status>() == PictureStage::Status::Ready &&
                   stage->property("shown_source").toString() == cached_original(id, "screen.png");
        }, 15000), qPrintable(stage->property("shown_source").toString()));
        QVERIFY(service.wait_for_request("GET", "/storage/files/" + id, 200, since, 5000));
        const QByteArray original = bytes_of(cached_original(id, "screen.png"));
        QCOMPARE(original.size(), qsizetype(picture->value("size", 0)));
        QVERIFY(!QImage::fromData(original).isNull());

        // Saved into the Downloads folder under the file's own name; the toast offers the folder,
        // which the file manager on the bus shows with the copy selected.
        QVERIFY(stand_in_bus.registerService(file_manager));
        QVERIFY(click("viewer-save"));
        const QString saved = QDir(downloads).filePath("screen.png");
        QVERIFY(wait_until([&] { return toast_saying(saved_text("screen.png")) != nullptr; }, 15000));
        QCOMPARE(bytes_of(saved), original);
        QCOMPARE(viewer()->busy(), task::viewer::BusyAction::None);
        QVERIFY(click("viewer-show-folder"));
        QVERIFY(wait_until([&] { return !stand_in.shown.isEmpty(); }, 10000));
        QCOMPARE(stand_in.shown, QStringList{QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded)});
        QVERIFY(opened().isEmpty());

        // Saved again it takes the next free name; with no file manager on the bus the folder
        // itself goes to the desktop's opener.
        QVERIFY(stand_in_bus.unregisterService(file_manager));
        QVERIFY(wait_until([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(file_manager).value();
        }, 5000));
        QVERIFY(click("viewer-save"));
        QVERIFY(wait_until([&] { return toast_saying(saved_text("screen (1).png")) != nullptr; }, 15000));
        QCOMPARE(bytes_of(QDir(downloads).filePath("screen (1).png")), original);
        QVERIFY(click("viewer-show-folder"));
        QVERIFY(wait_until([&] { return !opened().isEmpty(); }, 10000));
        QCOMPARE(opened().size(), 1);
        QCOMPARE(QUrl(opened().at(0)).toLocalFile(), downloads);
        QCOMPARE(stand_in.shown.size(), 1);
        QVERIFY(closes_viewer());
    }

    void a_dropped_text_is_read_opened_outside_and_deleted_from_the_viewer() {
        const QString path = scratch.filePath("checklist.txt");
        write_file(path, "1. Ship the viewer.\n2. Tell the team.\n");
        auto* body = shown("task-scroll");
        QVERIFY(body);
        drop_file(path, centre_of(body));
        QVERIFY(wait_until([&] { return served_named("checklist.txt").has_value(); }, 15000));
        const auto id = QString::fromStdString(served_named("checklist.txt")->value("id", ""));
        QVERIFY(wait_until([&] { return panel->files()->pending_uploads() == 0; }, 10000));
        QVERIFY(scroll_to("file-" + id));
        QVERIFY(click("file-" + id));

        // The viewer reads the original through the cache and shows it as text.
        QVERIFY(wait_until([&] { return viewer() && viewer()->current() && viewer()->current()->id == id.toStdString(); },
                           10000));
        QVERIFY(wait_until([&] {
            auto* text = find_shown_in(window->contentItem(), "viewer-text-input");
            return text && text->property("text").toString() == "1. Ship the viewer.\n2. Tell the team.\n";
        }, 15000));
        const int before = viewer()->count();
        QVERIFY(before >= 2);

        // Open outside hands the cached original to the desktop's opener.
        const int calls = int(opened().size());
        QVERIFY(click("viewer-outside"));
        QVERIFY(wait_until([&] { return int(opened().size()) == calls + 1; }, 10000));
        QCOMPARE(QUrl(opened().last()).toLocalFile(), cached_original(id, "checklist.txt"));
        QVERIFY(wait_until([&] { return viewer()->busy() == task::viewer::BusyAction::None; }, 5000));

        // Deleting asks first; cancelling keeps the file, confirming removes it on the service,
        // from the panel and from the viewer, which moves on to a sibling.
        QVERIFY(click("viewer-delete"));
        QVERIFY(click("viewer-delete-cancel"));
        QVERIFY(wait_until([&] { return !find_shown_in(window->contentItem(), "viewer-delete-confirm"); }, 5000));
        QVERIFY(served_named("checklist.txt").has_value());
        QVERIFY(click("viewer-delete"));
        QVERIFY(click("viewer-delete-confirm"));
        QVERIFY(wait_until([&] { return !served_named("checklist.txt"); }, 10000));
        QVERIFY(wait_until([&] { return viewer() && viewer()->count() == before - 1; }, 5000));
        QVERIFY(viewer()->current() && viewer()->current()->id != id.toStdString());
        QVERIFY(wait_until([&] { return !find_shown_in(window->contentItem(), "viewer-delete-confirm"); }, 5000));
        QVERIFY(closes_viewer());
        QVERIFY(wait_until([&] { return !find("file-" + id); }, 5000));
        QVERIFY(served_named("screen.png").has_value());
    }

    // An empty file goes through all three steps: registered with size 0, its empty body put
    // at the signed address (the service attaches only uploads whose bytes arrived).
    void an_empty_file_is_attached() {
        const QString path = scratch.filePath("empty.txt");
        write_file(path, QByteArray());
        const int since = int(service.requests().size());
        auto* body = shown("task-scroll");
        QVERIFY(body);
        drop_file(path, centre_of(body));
        QVERIFY(wait_until([&] { return served_named("empty.txt").has_value(); }, 15000));
        QCOMPARE(served_named("empty.txt")->value("size", -1), 0);
        std::optional<sdk::Json> registered;
        int puts = 0;
        for (const auto& r : service.requests(since)) {
            const std::string path = r.value("path", "");
            if (r.value("method", "") == "POST" && path == "/api/v1/uploads") registered = r.value("body", sdk::Json());
            if (r.value("method", "") == "PUT" && path.starts_with("/storage/") && r.value("status", 0) == 200) ++puts;
        }
        QVERIFY(registered);
        QCOMPARE(QString::fromStdString(registered->dump()),
                 QStringLiteral(R"({"kind":"file","filename":"empty.txt","size":0})"));
        QCOMPARE(puts, 1);
        const auto id = QString::fromStdString(served_named("empty.txt")->value("id", ""));
        QVERIFY(wait_until([&] { return panel->files()->pending_uploads() == 0; }, 10000));
        QVERIFY(scroll_to("file-" + id));
        QCOMPARE(find("file-size-" + id)->property("text").toString(), QStringLiteral("0 B"));
    }
};

QTEST_MAIN(TaskFilesEndToEnd)
#include "task_files_test.moc"
