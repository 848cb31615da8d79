#pragma once

// What the board's window tests share: the local service with an API client on its seeded
// token and a QML engine (made once per test case), the board page of a project in a window,
// and the helpers that find, click and photograph its parts by objectName.
//
//   class MyTest : public board_window::Fixture {
//       Q_OBJECT
//   public:
//       MyTest() : Fixture("board-mine-") {}
//   private Q_SLOTS:
//       void initTestCase() { QVERIFY(start()); }
//       void cleanup() { close(); }
//       void cleanupTestCase() { stop(); }
//       void a_case() { view = make_view("atlas"); QVERIFY(show_page(1280, 760)); ... }
//   };

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <string>

#include "appearance.h"
#include "board/board_page.h"
#include "board/network.h"
#include "board/view.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "tests/support/quick.h"
#include "tests/support/service/local_service.h"
#include "tests/support/shots.h"
#include "tests/support/test_support.h"

namespace board_window {

class Fixture : public QObject {
protected:
    // `shots`: the prefix of this test's screenshot names.
    explicit Fixture(QString shots) : shots_(std::move(shots)) {}

    std::unique_ptr<test_support::LocalService> service;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<board::BoardView> view;
    std::unique_ptr<QQuickWindow> window;
    realtime::Realtime hub;

    // Private settings, the light theme, the service and a client signed in with its token.
    bool start() {
        if (!test_support::use_private_config()) return false;
        appearance::init();
        appearance::set_theme("light");
        service = std::make_unique<test_support::LocalService>();
        if (!service->start()) {
            qWarning() << service->error();
            return false;
        }
        client = sdk::ApiClient::create((service->origin() + "/api/v1").toStdString());
        client->set_token(service->seeded_token().toStdString());
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        return true;
    }
    // The window and its view go after each case; the service and engine after the last.
    void close() {
        window.reset();
        view.reset();
        appearance::set_interface_scale(100);  // a failed case may leave another scale behind
    }
    void stop() {
        engine.reset();
        service.reset();
    }

    // The board's services over the client, with no signed-in user and the service's links.
    board::Services services() const {
        board::Services s;
        s.network = board::api_network(client);
        s.user_id = [] { return std::optional<std::string>(); };
        s.link_origin = service->origin().toStdString();
        return s;
    }
    std::unique_ptr<board::BoardView> make_view(const std::string& project) const {
        return std::make_unique<board::BoardView>(services(), project);
    }

    // The board page of `view` filling a window of this size; null when the page did not load.
    QQuickWindow* show_page(int width, int height) {
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport QtQuick.Window\nimport Vuro.App\nimport Vuro.Board\n"
                          "Window { id: root; width: " + QByteArray::number(width) + "; height: " +
                              QByteArray::number(height) +
                              "; visible: true; color: Appearance.background\n"
                              " property BoardView board_view\n"
                              " BoardPage { anchors.fill: parent; view: root.board_view }\n}",
                          QUrl());
        QObject* created = component.createWithInitialProperties({{"board_view", QVariant::fromValue(view.get())}});
        if (!created) qWarning() << component.errors();
        window.reset(qobject_cast<QQuickWindow*>(created));
        return window.get();
    }

    // The page of `project` with the task panel, in a window of this size.
    QQuickWindow* open(const std::string& project, int width = 1280, int height = 760) {
        view = make_view(project);
        view->set_panel_factory(board::panel_factory(client, &hub));
        return show_page(width, height);
    }

    // Loaded, and the columns row has placed its columns side by side.
    bool loaded() {
        if (!test_support::wait_until([&] { return view->load_state().ready(); }, 15000)) return false;
        const QString second = "column-box-" + column_id(1);
        return test_support::wait_until([&] {
                   QQuickItem* column = find(second);
                   return column && column->x() > 0;
               }, 5000) &&
               test_support::wait_for_frame(window.get());
    }

    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }

    const board::BoardColumn& column(std::size_t i) const { return *(*view->board().columns())[i]; }
    QString column_id(std::size_t i) const { return QString::fromStdString(column(i).column.id); }
    // Loads every page of a column (the column itself asks for them only from the wheel), so
    // that a task the service ranks last shows up in it.
    bool load_every_page(std::size_t i) {
        return test_support::wait_until([&] {
            if (column(i).has_more && !column(i).loading_more) view->board().load_more(column(i).column.id);
            return !column(i).has_more;
        }, 10000);
    }

    QPoint centre_of(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // After a frame: positioners place their items at polish, and a click aimed at an item not
    // placed yet would land on whatever stands there.
    void click(QQuickItem* item) {
        test_support::wait_for_frame(window.get());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre_of(item));
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window.get(), *c);
    }

    // The row of an open menu whose label reads `label`, or null.
    QQuickItem* menu_row(QQuickItem* menu, const QString& label) const {
        for (int i = 0; i < 12; ++i) {
            QQuickItem* text = test_support::find_item(menu, "menu-row-label-" + QString::number(i));
            if (text && text->property("text").toString() == label)
                return test_support::find_item(menu, "menu-row-" + QString::number(i));
        }
        return nullptr;
    }

    // Pictures of the window in both themes at both scales, named with the test's prefix.
    void shoot(const QString& name) { QVERIFY(test_support::shoot_themes(window.get(), shots_ + name)); }

private:
    QString shots_;
};

}  // namespace board_window
