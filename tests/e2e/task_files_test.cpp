// The task panel's files against the local service: the seeded picture's tile fills in from the
// attachment cache, a file dropped on the panel is uploaded and attached and shows as a row, a
// click on it asks for the viewer, and its delete button removes it from the service.

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "appearance.h"
#include "attachment_cache/mod.h"
#include "board/model.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "sdk/api_client.h"
#include "support/board_client.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "task/panel_host.h"
#include "task_panel/panel_window.h"

using test_support::LocalService;
using test_support::wait_until;

class TaskFilesEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    QTemporaryDir scratch;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<board::Board> board;
    std::unique_ptr<attachment_cache::AttachmentCache> cache;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<task_panel::TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;
    std::string task_id;

    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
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
        QVERIFY(test_support::use_private_config());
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
        window = task_test::panel_window(*engine, panel.get(), 760, 820);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(wait_until([&] { return find("task-ready") && find("task-ready")->isVisible(); }, 20000));
    }

    void cleanupTestCase() {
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

        // The user's own upload: its delete button removes it at once and from the service.
        auto* remove = shown("file-delete-" + id);
        QVERIFY(remove);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(remove));
        QVERIFY(wait_until([&] { return !find("file-" + id); }, 5000));
        QVERIFY(wait_until([&] { return !served_named("release notes.txt"); }, 10000));
        QCOMPARE(opened.count(), 1);
    }
};

QTEST_MAIN(TaskFilesEndToEnd)
#include "task_files_test.moc"
