#pragma once

// The shell in a real 1400 by 900 window for the view tests: a scripted server, a hub, the
// shell's model with its dashboard, the engine and ShellView, and items found, checked and
// clicked by objectName. A test class takes it as a base, opens it in init() and closes it in
// cleanup():
//
//   class MyViewTest : public QObject, protected shell_test::ShellWindow { ...
//       void init() { open({.route = route}); }
//       void cleanup() { close(); }
//       void a_test() { click("new-project"); QTRY_VERIFY(shown("project-dialog")); }

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include "appearance.h"
#include "inbox/inbox.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "shell/dashboard/dashboard.h"
#include "shell/shell.h"
#include "tests/support/http_server.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

namespace shell_test {

struct ShellWindowSetup {
    // The server's answers (paths start with "/api/v1").
    std::function<test_support::Reply(const test_support::RecordedRequest&)> route;
    std::optional<sdk::UserBrief> user;
    // The inbox of the bell and the aside, kept by the test beyond close(); none: no inbox.
    inbox::Inbox* inbox = nullptr;
};

class ShellWindow {
protected:
    std::unique_ptr<test_support::HttpServer> server;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<shell::Shell> shell_model;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;

    // Makes everything and shows the window; fails the test (check QTest::currentTestFailed())
    // when the window does not come up.
    void open(ShellWindowSetup setup) {
        server = std::make_unique<test_support::HttpServer>();
        server->set_handler(std::move(setup.route));
        hub = std::make_unique<realtime::Realtime>();
        auto api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        shell::Shell::Services services;
        services.queries = query_cache::QueryClient::new_for_ui();
        services.api = api;
        services.hub = hub.get();
        services.user = std::move(setup.user);
        services.make_dashboard = [api, hub = hub.get(), inbox = setup.inbox](shell::Shell* owner) {
            dashboard::Dashboard::Services d;
            d.api = api;
            d.hub = hub;
            d.inbox = inbox;
            d.user_label = [] { return QStringLiteral("Ada Lovelace"); };
            return new dashboard::Dashboard(std::move(d), owner);
        };
        shell_model = std::make_unique<shell::Shell>(std::move(services));
        if (setup.inbox) {
            shell_model->set_inbox(setup.inbox, qml_plugins::view_url("BellButton", "Inbox"));
            QObject::connect(setup.inbox, &inbox::Inbox::open_task_requested, shell_model.get(),
                             qOverload<const QString&, const QString&>(&shell::Shell::open_task));
        }
        engine = std::make_unique<QQmlApplicationEngine>();
        qml_plugins::prepare(*engine);
        engine->setInitialProperties({{QStringLiteral("shell_model"), QVariant::fromValue(shell_model.get())}});
        engine->loadData(R"(
import QtQuick
import QtQuick.Window
import Vuro.Kit as Kit
import Vuro.Shell
Window {
    id: window
    required property Shell shell_model
    width: 1400
    height: 900
    Kit.WindowRoot {
        anchors.fill: parent
        ShellView { anchors.fill: parent; model: window.shell_model }
    }
})");
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // The window first, then what it shows; the look back to light at 100 %.
    void close() {
        engine.reset();
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell_model.reset();
        hub.reset();
        server.reset();
        appearance::set_theme("light");
        appearance::set_interface_scale(100);
    }

    template <class T = QQuickItem>
    T* find(const QString& name) {
        return qobject_cast<T*>(test_support::find_item(window->contentItem(), name));
    }
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    // The rectangle of an item in the window.
    static QRectF scene_rect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    QPoint centre_of(const QString& name) {
        auto* item = find(name);
        return item ? scene_rect(item).center().toPoint() : QPoint();
    }
    // Clicks the middle of a shown item, laid out as a person would see it.
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window));
        auto* item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre_of(name));
    }
};

}  // namespace shell_test
