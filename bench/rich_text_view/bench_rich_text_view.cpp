// Times of the rich-text editor view, printed as min, median and p95:
//   layout  a fresh editor item laying out a 10,000-word document of every block kind, marks,
//           mentions and lists at 700 px (every block's text laid out once, nothing cached);
//   key     from a key press typed into a paragraph in the middle of that document to the end of
//           the frame that shows it, 200 keys (one block laid out again, one repainted); of it
//           the key's handling and the time to the frame's synchronising; then, without frames,
//           the document's edit alone and the items' pass over the blocks alone.
// The software renderer draws. Run under Xvfb:
//   bash scripts/test-env.sh build/bench/rich_text_view/bench_rich_text_view
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "appearance.h"
#include "kit/keymap.h"
#include "rich_text/editor_view.h"
#include "rich_text/keys.h"
#include "support/quick.h"
#include "support/test_support.h"

using namespace rich_text;

namespace {

// Paragraphs with marks and mentions, headings, lists, task items, quotes and code, 10,000 words.
Json mixed_document(int words) {
    static const char* vocabulary[] = {"release", "plan", "the", "export", "writes", "to", "legacy", "bucket",
                                       "Привет", "мир", "invoice", "storage", "moves", "quickly", "and", "then"};
    Json content = Json::array();
    int made = 0;
    auto sentence = [&](int n) {
        Json nodes = Json::array();
        std::string plain;
        for (int i = 0; i < n; ++i, ++made) {
            const std::string word = std::string(vocabulary[(made * 7 + i) % 16]) + " ";
            if (i % 11 == 3) {
                if (!plain.empty()) nodes.push_back({{"type", "text"}, {"text", plain}});
                plain.clear();
                nodes.push_back({{"type", "text"}, {"text", word}, {"marks", Json::array({{{"type", i % 2 ? "bold" : "code"}}})}});
            } else if (i % 17 == 5) {
                if (!plain.empty()) nodes.push_back({{"type", "text"}, {"text", plain}});
                plain = " ";
                nodes.push_back({{"type", "mention"}, {"attrs", {{"id", "u1"}, {"label", "Ann Lee"}}}});
            } else {
                plain += word;
            }
        }
        if (!plain.empty()) nodes.push_back({{"type", "text"}, {"text", plain}});
        return nodes;
    };
    auto paragraph = [&](int n) { return Json{{"type", "paragraph"}, {"content", sentence(n)}}; };
    for (int section = 0; made < words; ++section) {
        content.push_back({{"type", "heading"}, {"attrs", {{"level", 2 + section % 2}}}, {"content", sentence(4)}});
        content.push_back(paragraph(60));
        content.push_back(paragraph(40));
        Json items = Json::array();
        for (int i = 0; i < 3; ++i) items.push_back({{"type", "listItem"}, {"content", Json::array({paragraph(8)})}});
        content.push_back({{"type", section % 2 ? "orderedList" : "bulletList"}, {"content", items}});
        content.push_back({{"type", "taskList"},
                           {"content", Json::array({{{"type", "taskItem"}, {"attrs", {{"checked", true}}}, {"content", Json::array({paragraph(6)})}}})}});
        content.push_back({{"type", "blockquote"}, {"content", Json::array({paragraph(20)})}});
        content.push_back({{"type", "codeBlock"}, {"content", Json::array({{{"type", "text"}, {"text", "let x = compute(y);\nreturn x * 2;"}}})}});
        made += 8;
    }
    return {{"type", "doc"}, {"content", content}};
}

void print(const char* name, std::vector<double> values, double goal) {
    std::sort(values.begin(), values.end());
    const double p95 = values[std::min(values.size() - 1, size_t(double(values.size()) * 0.95))];
    std::printf("%-16s min %7.2f ms   median %7.2f ms   p95 %7.2f ms   (%zu runs; goal: median under %.0f ms)\n", name,
                values.front(), values[values.size() / 2], p95, values.size(), goal);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();
    appearance::set_theme("light");
    key_bindings::register_rich_text();

    const Json document = mixed_document(10000);
    RichEditor editor(TextSize::Normal, true);
    editor.set_content(document, "");
    size_t words = 0;
    for (const Block& block : editor.document().blocks)
        for (size_t i = 0; i < block.text.size(); ++i)
            if (block.text[i] == ' ') ++words;
    std::printf("document: %zu blocks, about %zu words\n", editor.document().blocks.size(), words);

    std::vector<double> layout;
    for (int run = 0; run < 15; ++run) {
        RichTextArea area;
        area.setWidth(700);
        QElapsedTimer clock;
        clock.start();
        area.set_editor(&editor);  // lays out every block
        layout.push_back(double(clock.nsecsElapsed()) / 1e6);
        area.set_editor(nullptr);
    }
    print("layout", layout, 50);

    QQuickWindow window;
    window.resize(740, 800);
    auto* area = new RichTextArea(window.contentItem());
    area->setPosition({20, 20});
    area->setWidth(700);
    area->set_editor(&editor);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.requestActivate();
    (void)QTest::qWaitForWindowActive(&window);
    area->forceActiveFocus();
    // The caret in a long paragraph in the middle; the area scrolled so that it shows.
    const uint64_t middle = editor.document().blocks.size() / 2 / 8 * 8 + 1;
    editor.core().document.selection = Selection::caret({middle, 40});
    editor.core().after_change();
    area->sync();
    area->setY(20 - editor.core().block_layouts[middle]->bounds->y + 200);
    QTest::qWait(200);

    std::vector<double> keys;
    std::vector<double> handled;  // the key event's own handling (the edit)
    std::vector<double> polished;  // until the items are laid out (the polish before the frame)
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i) {
        qint64 swapped = -1;
        const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (swapped < 0) swapped = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        const QString text(QChar(u'a' + i % 26));
        const qint64 start = clock.nsecsElapsed();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, text);
        QGuiApplication::sendEvent(&window, &press);
        handled.push_back(double(clock.nsecsElapsed() - start) / 1e6);
        qint64 synced = -1;
        const auto sync = QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] {
            if (synced < 0) synced = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        const auto quit = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (swapped < 0) loop.exec();
        QObject::disconnect(quit);
        QObject::disconnect(connection);
        QObject::disconnect(sync);
        polished.push_back(double(synced - start) / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, text);
        QGuiApplication::sendEvent(&window, &release);
        if (swapped < 0) return 2;
        keys.push_back(double(swapped - start) / 1e6);
        QTest::qWait(5);
    }
    print("key", keys, 8);
    print("of it: handled", handled, 8);
    print("of it: to sync", polished, 8);
    // The two halves of the key's own work, without a frame: the document's edit (with its undo
    // snapshot) and the item's pass over the blocks.
    std::vector<double> edits;
    std::vector<double> syncs;
    for (int i = 0; i < 200; ++i) {
        const qint64 start = clock.nsecsElapsed();
        editor.core().input_replace(std::nullopt, "b");
        const qint64 edited = clock.nsecsElapsed();
        area->sync();
        syncs.push_back(double(clock.nsecsElapsed() - edited) / 1e6);
        edits.push_back(double(edited - start) / 1e6);
    }
    print("edit alone", edits, 8);
    print("items alone", syncs, 8);
    std::printf("typed: %zu bytes in the middle block\n", editor.document().blocks[middle].text.size());
    return 0;
}
