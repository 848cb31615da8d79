// The rich-text editor under a real input method: an IBus daemon of the test's own (on the
// test's private D-Bus session and configuration folder) with its Pinyin engine, and keys typed
// through the X server by xdotool, so that the key events, the pre-edit and the commit come the
// way a user's do. Skipped where IBus, its Pinyin engine or xdotool is not installed.

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "appearance.h"
#include "qml_plugins.h"
#include "rich_text/editor_view.h"
#include "rich_text/keys.h"
#include "support/quick.h"
#include "support/test_support.h"
#include "support/wait.h"

using namespace rich_text;

namespace {

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Runs a short command; its exit code, or -1 when it did not run or finish.
int run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (out) *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool cjk(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FFF) return false;
    return true;
}

}  // namespace

class ImeWindowTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    std::unique_ptr<RichEditor> editor;
    std::unique_ptr<QQuickWindow> window;
    RichTextArea* area = nullptr;
    QString skip_reason;

    QString text() const {
        QString out;
        for (const auto& block : editor->document().blocks) out += QString::fromStdString(block.text);
        return out;
    }
    bool type(const QString& keys) {
        return run(tool("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), keys}) == 0;
    }
    bool press(const QString& key) { return run(tool("xdotool"), {QStringLiteral("key"), key}) == 0; }

private Q_SLOTS:
    void initTestCase() {
        if (tool("ibus-daemon").isEmpty() || tool("ibus").isEmpty() || tool("xdotool").isEmpty())
            QSKIP("IBus or xdotool is not installed");
        QByteArray engines;
        const bool daemon_up = test_support::wait_until(
            [&] { return run(tool("ibus"), {QStringLiteral("list-engine")}, &engines) == 0; }, std::chrono::seconds(20));
        if (!daemon_up) QSKIP("the IBus daemon does not answer on this session bus");
        if (!engines.contains("libpinyin")) QSKIP("IBus has no Pinyin engine (ibus-libpinyin)");
        // The daemon sets the engine once it has read its components.
        QByteArray current;
        const bool engine_set = test_support::wait_until(
            [&] {
                run(tool("ibus"), {QStringLiteral("engine"), QStringLiteral("libpinyin")});
                return run(tool("ibus"), {QStringLiteral("engine")}, &current) == 0 && current.trimmed() == "libpinyin";
            },
            std::chrono::seconds(20));
        QVERIFY2(engine_set, current.constData());
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }

    void cleanupTestCase() {
        if (!tool("ibus").isEmpty()) run(tool("ibus"), {QStringLiteral("exit")});
    }

    void init() { editor = std::make_unique<RichEditor>(TextSize::Normal, true); }
    void cleanup() {
        window.reset();
        editor.reset();
    }

    // Pinyin typed into the editor: a pre-edit grows while the letters come, Space commits the
    // first candidate in its place, and the text around stays.
    void pinyin_composes_and_commits_in_the_text() {
        editor->set_content(std::nullopt, "ab");
        window = test_support::make_window(engine, "import Vuro.Kit\nimport Vuro.RichText", 480, 200,
                                           "id: w; required property RichEditor editor\n"
                                           "RichTextEditor { x: 20; y: 20; width: 440; editor: w.editor }\n",
                                           {{"editor", QVariant::fromValue(editor.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        area = qobject_cast<RichTextArea*>(test_support::find_item(window->contentItem(), "rich-text-area"));
        QVERIFY(area);
        area->forceActiveFocus();
        QTRY_VERIFY(editor->focused());
        editor->core().document.selection = Selection::caret({0, 1});
        editor->core().after_change();
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(area->inputMethodQuery(Qt::ImEnabled).toBool());

        QVERIFY(type(QStringLiteral("nihao")));
        // The letters are a composition, never plain text of their own.
        QTRY_VERIFY_WITH_TIMEOUT(editor->core().marked_range.has_value(), 10000);
        QVERIFY2(!text().contains(QStringLiteral("nihao")), qPrintable(text()));
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->core().marked_range.has_value(), 10000);
        const QString typed = text();
        QVERIFY2(typed.startsWith(u'a') && typed.endsWith(u'b'), qPrintable(typed));
        QVERIFY2(cjk(typed.mid(1, typed.size() - 2)), qPrintable(typed));
        // The caret stands after the committed characters.
        QCOMPARE(editor->document().selection, Selection::caret({0, size_t(typed.toUtf8().size() - 1)}));
    }
};

// The input method is chosen when the application starts; its daemon keeps its address under the
// test's own configuration folder, so it never meets a user's daemon.
int main(int argc, char** argv) {
    // The program's preferences and the daemon's address share the private folder.
    if (!test_support::use_private_config()) return 1;
    qputenv("QT_IM_MODULE", "ibus");
    // The input context connects once, when the application starts: the daemon must answer by
    // then (up to 20 s).
    if (!QStandardPaths::findExecutable(QStringLiteral("ibus-daemon")).isEmpty() &&
        std::system("ibus-daemon --daemonize --replace --xim --panel=disable") == 0) {
        for (int i = 0; i < 200 && std::system("ibus list-engine >/dev/null 2>&1") != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    QGuiApplication app(argc, argv);
    ImeWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ime_window_test.moc"
