/*
 * Follows two paths that need Qt's event loop: deep links travelling from a worker thread to the
 * receiver's thread, and a language change travelling from the preferences to QML bindings and to
 * the saved file. The first sends links through a channel and lets a notify callback drain it. The
 * second builds a small QML object bound to the translations, changes the language and reads the
 * properties and the file back. Both use process-wide state, so the configuration folder is
 * redirected before the first test runs.
 */
#include <QtTest>

#include <QQmlComponent>
#include <QQmlEngine>

#include <filesystem>
#include <thread>

#include "deep_link.h"
#include "i18n.h"
#include "i18n_qml.h"
#include "prefs.h"

using deep_link::DeepLink;
using i18n::I18n;

class FrameQtTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the first test slot. The variable has to be set before the
    // preferences are used, or the language change below would be saved in the user's own
    // configuration.
    void initTestCase() {
        config_ = std::filesystem::temp_directory_path() / ("vuro-frame-qt-" + std::to_string(::getpid()));
        std::filesystem::remove_all(config_);
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.string()));
    }
    void cleanupTestCase() { std::filesystem::remove_all(config_); }

    void links_from_other_threads_reach_the_receiver_thread() {
        auto [sender, receiver] = deep_link::make_link_channel();
        sender.send(DeepLink{DeepLink::Invite{"early"}});  // before anyone listens
        std::vector<DeepLink> received;
        int notifications = 0;
        QObject context;
        const auto ui_thread = QThread::currentThread();
        bool on_ui_thread = true;
        // Each call empties the channel, so one notification can deliver many links. The thread
        // check stays false once a single call arrives on another thread.
        receiver.set_notify(&context, [&] {
            ++notifications;
            on_ui_thread = on_ui_thread && QThread::currentThread() == ui_thread;
            while (auto link = receiver.try_receive()) received.push_back(*link);
        });
        // The worker gets its own copy of the sender. Joining it blocks this thread, so no queued
        // notification runs here until the event loop turns below.
        std::thread worker([sender = sender] {
            for (int i = 0; i < 50; ++i) sender.send(DeepLink{DeepLink::Board{std::to_string(i)}});
        });
        worker.join();
        // Runs the event loop until the early link and the 50 from the worker have arrived, or the
        // timeout is reached.
        QTRY_COMPARE(received.size(), std::size_t(51));
        QVERIFY(on_ui_thread);
        QVERIFY2(notifications < 51, "a pending notify is not queued again");
        QCOMPARE(received.front(), (DeepLink{DeepLink::Invite{"early"}}));
        // With "early" first and 49 last, the ends of the queue show that sending order is kept.
        QCOMPARE(received.back(), (DeepLink{DeepLink::Board{"49"}}));
    }

    void language_change_reaches_qml_bindings_and_the_file() {
        QQmlEngine engine;
        // The module has to be registered before the component that imports it is loaded.
        qmlRegisterSingletonType<i18n::I18nView>("Vuro.Test", 1, 0, "I18n", &i18n::I18nView::create);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQml
            import Vuro.Test
            QtObject {
                property string title: I18n.texts["auth.sign_in"]
                property string waiting: I18n.fill(I18n.texts["auth.waiting"], { code: "AB-1" })
            })", QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        i18n::set_current_locale("en");
        // Setting the locale directly is followed by an explicit notification so that the bindings
        // read their texts again. set_language below needs no such call.
        I18n::instance()->notify_changed();
        QCOMPARE(object->property("title").toString(), QStringLiteral("Sign in in the browser"));

        QSignalSpy changed(I18n::instance(), &I18n::changed);
        prefs::set_language("ru");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(object->property("title").toString(), QStringLiteral("Войти через браузер"));
        QCOMPARE(object->property("waiting").toString(), QStringLiteral("Подтвердите вход в браузере. Код: AB-1"));
        QCOMPARE(prefs::current().locale, std::optional<std::string>("ru"));
        // Saving goes on in the background, so reading the file before this could show an older
        // state.
        prefs::store().wait_for_saves();
        const auto saved = prefs::load(prefs::path());
        QCOMPARE(saved.locale, std::optional<std::string>("ru"));
        // account_locale accepts "ru" but turns "ru-RU" into "en", unlike the text lookup, which
        // falls back from a region to its language.
        QCOMPARE(i18n::account_locale("ru"), std::string("ru"));
        QCOMPARE(i18n::account_locale("ru-RU"), std::string("en"));
        // Three is "few" in Russian, but the family has no texts at all, so its .other key comes
        // back.
        QCOMPARE(I18n::instance()->plural(QStringLiteral("missing.family"), 3), QStringLiteral("missing.family.other"));
        i18n::set_current_locale("en");
    }

private:
    std::filesystem::path config_;
};

// Gives the tests a QCoreApplication, whose event loop delivers the queued calls without needing a
// display.
QTEST_GUILESS_MAIN(FrameQtTest)
#include "frame_qt_test.moc"
