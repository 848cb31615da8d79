// The update window in a real window: opened by an offer, brought forward by the next one, closed
// by "Later", and drawn from the update's state (the offer, the download's progress, the failure).

#include <string_view>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "app_info.h"
#include "app_update/app_update.h"
#include "app_update/window.h"
#include "appearance.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "tests/support/http_server.h"
#include "tests/support/quick.h"
#include "tests/support/test_support.h"

using app_update::AppUpdate;
using app_update::release::Release;
using test_support::HttpServer;
using test_support::Reply;

// Drives AppUpdate through offer() and update() and checks that the window on screen follows.
// Items are looked up by object name in the window's content, and their visibility, text and other
// properties are compared with the expected state. The window reacts through the event loop, so
// changes are awaited with the QTRY macros before plain checks are made. The test functions share
// one application, one profile folder and one appearance setting, so each must close its window
// and restore the appearance for the next.
class UpdateWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir profile;

    // Hidden windows are left out, so a closed window lowers the count even if its object still
    // exists.
    static QList<QQuickWindow*> update_windows() {
        QList<QQuickWindow*> found;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->objectName() == QLatin1String("update-window") && window->isVisible())
                if (auto* quick = qobject_cast<QQuickWindow*>(window)) found.append(quick);
        return found;
    }
    static QQuickItem* find(QQuickWindow* window, const char* name) {
        return test_support::find_item(window->contentItem(), QString::fromLatin1(name));
    }
    // A missing item counts as not shown, so a negated check passes both for a hidden item and for
    // one that was never created.
    static bool shown(QQuickWindow* window, const char* name) {
        auto* item = find(window, name);
        return item && item->isVisible();
    }
    // Gives an empty text for a missing item, which makes a comparison fail instead of crashing
    // the test.
    static QString text_of(QQuickWindow* window, const char* name) {
        auto* item = find(window, name);
        return item ? item->property("text").toString() : QString();
    }

private Q_SLOTS:
    // Runs once before the tests. The folders are redirected before appearance::init so that the
    // user's own cache and configuration are left alone, and the theme is fixed because the
    // picture checks depend on it.
    void initTestCase() {
        QVERIFY(profile.isValid());
        qputenv("XDG_CACHE_HOME", (profile.path() + "/cache").toUtf8());
        qputenv("XDG_CONFIG_HOME", (profile.path() + "/config").toUtf8());
        appearance::init();
        appearance::set_theme("light");
    }

    // The column names and types must match the QFETCH lines of progress_numbers, which Qt runs
    // once for each row.
    void progress_numbers_data() {
        QTest::addColumn<quint64>("received");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("received_mb");
        QTest::addColumn<QString>("total_mb");
        // A total of zero must give 0 percent instead of a division by zero.
        QTest::newRow("nothing yet, no total") << quint64(0) << quint64(0) << 0.0 << "0.0" << "0.0";
        // A megabyte is 1048576 bytes here, so 5242880 bytes are shown as "5.0".
        QTest::newRow("half") << quint64(5242880) << quint64(10485760) << 50.0 << "5.0" << "10.0";
        // 12897485 / 1048576 is just over 12.3 and 89128960 / 1048576 is exactly 85, which comes
        // to about 14.5 percent.
        QTest::newRow("one decimal") << quint64(12897485) << quint64(89128960) << 12897485.0 / 89128960 * 100 << "12.3" << "85.0";
        // 3000 of 2000 bytes would be 150 percent, so the value is capped at 100. Both sizes are
        // far below a tenth of a megabyte and round to "0.0".
        QTest::newRow("more than announced") << quint64(3000) << quint64(2000) << 100.0 << "0.0" << "0.0";
    }
    void progress_numbers() {
        QFETCH(quint64, received);
        QFETCH(quint64, total);
        QFETCH(double, percent);
        QFETCH(QString, received_mb);
        QFETCH(QString, total_mb);
        QCOMPARE(app_update::progress_percent(received, total), percent);
        QCOMPARE(app_update::megabytes(received), received_mb);
        QCOMPARE(app_update::megabytes(total), total_mb);
    }

    // An offer opens one window; the next offer brings it forward with the newer version;
    // "Later" closes it, and the same version does not come back.
    void offers_open_one_window_and_later_closes_it() {
        // update() is never called in this test, so the addresses in the offers are not
        // downloaded.
        AppUpdate update("appimage");
        update.offer(Release{"0.1.4", 1, "http://127.0.0.1:9/a"});
        QTRY_COMPARE(update_windows().size(), 1);
        QQuickWindow* window = update_windows().first();
        QCOMPARE(update.window().data(), window);
        QCOMPARE(window->title(), QStringLiteral("Vuro update"));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(text_of(window, "update-badge-text"), QStringLiteral("Version 0.1.4"));
        // The length is passed along because the version is a view, whose data need not end with a
        // zero.
        const QString running = QString::fromUtf8(app_info::version.data(), qsizetype(app_info::version.size()));
        QVERIFY(text_of(window, "update-lead").startsWith(QStringLiteral("You have %1.").arg(running)));
        QVERIFY(shown(window, "update") && shown(window, "later"));
        QVERIFY(!shown(window, "download") && !shown(window, "retry"));
        QCOMPARE(find(window, "update-picture")->property("source").toString(),
                 QStringLiteral("qrc:/vuro/images/mascot_parcel.png"));

        update.offer(Release{"0.1.5", 1, "http://127.0.0.1:9/b"});
        QTRY_COMPARE(text_of(window, "update-badge-text"), QStringLiteral("Version 0.1.5"));
        // Checked after the new text has arrived: the second offer has been handled by then, and
        // it reused the first window.
        QCOMPARE(update_windows().size(), 1);

        // The new offer lays the window out again: click where the button is drawn now.
        QVERIFY(test_support::wait_for_frame(window));
        const QQuickItem* later = find(window, "later");
        // The button's centre is converted from its own coordinates to those of the window, which
        // is what mouseClick expects.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          later->mapToScene(QPointF(later->width() / 2, later->height() / 2)).toPoint());
        QTRY_COMPARE(update_windows().size(), 0);
        update.offer(Release{"0.1.5", 1, "http://127.0.0.1:9/b"});
        // Waiting for a count of zero would succeed at once, so the event loop gets 50 ms in which
        // a window could wrongly open.
        QTest::qWait(50);
        QCOMPARE(update_windows().size(), 0);
    }

    // The download's progress replaces the buttons; a failure shows its message with "Try again"
    // and the download page.
    void the_window_follows_the_update() {
        HttpServer server;
        // The delay of 1500 ms holds the update in its downloading state long enough for the
        // checks below; the 403 then turns it into a failure.
        server.set_handler([](const test_support::RecordedRequest& r) {
            if (r.path == "/slow.AppImage") return Reply::text(403, "no").after(std::chrono::milliseconds(1500));
            return Reply::text(404, "gone");
        });
        AppUpdate update("appimage");
        update.set_reporter([](std::string_view, std::string_view) {});
        // 10485760 bytes are the "10.0 MB" expected in the progress text. The size comes from the
        // offer, as the server has not answered yet when that text is read.
        update.offer(Release{"0.2.0", 10485760, (server.origin() + "/slow.AppImage").toStdString()});
        QTRY_COMPARE(update_windows().size(), 1);
        QQuickWindow* window = update_windows().first();

        update.update();
        // The status has changed by the time update() returns, while the window needs a turn of
        // the event loop and is therefore awaited.
        QCOMPARE(update.status(), AppUpdate::Status::Downloading);
        QTRY_VERIFY(shown(window, "download"));
        QVERIFY(!shown(window, "update") && !shown(window, "later"));
        QCOMPARE(text_of(window, "download-text"), QStringLiteral("Downloading… 0.0 of 10.0 MB"));
        QCOMPARE(find(window, "download")->property("value").toDouble(), 0.0);

        // QTRY_COMPARE waits up to five seconds by default, well beyond the server's delay.
        QTRY_COMPARE(update.status(), AppUpdate::Status::Failed);
        QTRY_VERIFY(shown(window, "failure"));
        QVERIFY(shown(window, "retry") && shown(window, "site"));
        QVERIFY(!text_of(window, "failure").isEmpty());
        QCOMPARE(text_of(window, "failure"), update.failure());

        // A new offer from the failure brings the buttons back.
        update.offer(Release{"0.2.1", 1, "http://127.0.0.1:9/c"});
        QTRY_VERIFY(shown(window, "update"));
        // update_windows() looks at the whole application, so a window left open would upset the
        // count in the next test.
        window->close();
    }

    void dark_theme_and_scale() {
        // Theme and scale are set before the offer, so this part checks a window that opens with
        // them; the loop below changes them while it is open.
        appearance::set_theme("dark");
        appearance::set_interface_scale(150);
        AppUpdate update("deb");
        update.offer(Release{"0.3.0", 1, "http://127.0.0.1:9/d"});
        QTRY_COMPARE(update_windows().size(), 1);
        QQuickWindow* window = update_windows().first();
        QCOMPARE(ui::scale(), 1.5f);
        // At 150 percent a base size of 420 by 600 becomes 630 by 900.
        QCOMPARE(window->size(), QSize(630, 900));
        QCOMPARE(find(window, "update-picture")->property("source").toString(),
                 QStringLiteral("qrc:/vuro/images/mascot_parcel_dark.png"));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(test_support::wait_for_frame(window));
        QVERIFY(window->grabWindow().save(test_support::shot_path(QStringLiteral("update-window-dark-150.png"))));

        // The open window follows the theme and the scale; a picture of each, to look at.
        for (const int scale : {150, 100}) {
            appearance::set_interface_scale(scale);
            for (const char* theme : {"light", "dark"}) {
                appearance::set_theme(theme);
                // Compared as a string_view because == on two char pointers would compare
                // addresses, not text.
                const bool dark = std::string_view(theme) == "dark";
                // The new picture source shows that the theme has reached the window; the frame
                // awaited next makes sure it is also drawn before the grab.
                QTRY_COMPARE(find(window, "update-picture")->property("source").toString(),
                             dark ? QStringLiteral("qrc:/vuro/images/mascot_parcel_dark.png")
                                  : QStringLiteral("qrc:/vuro/images/mascot_parcel.png"));
                QVERIFY(test_support::wait_for_frame(window));
                QVERIFY(window->grabWindow().save(
                    test_support::shot_path(QStringLiteral("update-window-%1-%2.png").arg(theme).arg(scale))));
            }
        }
        // Puts back the light theme and the normal scale, which outlive this window.
        appearance::set_theme("light");
        appearance::set_interface_scale(100);
        window->close();
    }
};

// Supplies main() with a GUI application for the windows. The moc file is included below because a
// class with Q_OBJECT declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(UpdateWindowTest)
#include "window_test.moc"
