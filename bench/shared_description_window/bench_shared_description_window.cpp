// Times of a shared description of 10,000 words (500 paragraphs) bound to an editor shown in a
// window, printed as min, median and p95:
//   remote  one "doc-update" event carrying a character another client typed into a paragraph on
//           screen, from the event's arrival to the end of the frame that shows it (200 events);
//           of it the event's handling (decode, apply, the fragment read back, the editor's
//           content replaced with the selection kept);
//   local   a keystroke in the editor to its update encoded and waiting in the broadcast batch.
// The software renderer draws. Run under Xvfb:
//   bash scripts/test-env.sh build/bench/shared_description_window/bench_shared_description_window

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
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
#include "realtime/hub.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/collab/y_prosemirror.h"
#include "rich_text/editor_view.h"
#include "rich_text/keys.h"
#include "sdk/api_client.h"
#include "support/quick.h"
#include "task/shared_description.h"

namespace collab = rich_text::collab;
using Json = sdk::Json;

namespace {

Json words_document(size_t paragraphs, size_t words_each) {
    Json content = Json::array();
    for (size_t p = 0; p < paragraphs; ++p) {
        std::string text;
        for (size_t w = 0; w < words_each; ++w) text += "word" + std::to_string((p * 31 + w) % 97) + " ";
        content.push_back({{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}});
    }
    return {{"type", "doc"}, {"content", content}};
}

// Timers that never fire: nothing is sent or saved while the figures are taken.
class Idle final : public task::SaveTimer {
public:
    void start(std::chrono::milliseconds, std::function<void()>) override { on_ = true; }
    void stop() override { on_ = false; }
    bool active() const override { return on_; }

private:
    bool on_ = false;
};

void print(const char* name, std::vector<double> values, double goal) {
    std::sort(values.begin(), values.end());
    const double p95 = values[std::min(values.size() - 1, size_t(double(values.size()) * 0.95))];
    std::printf("%-16s min %7.2f ms   median %7.2f ms   p95 %7.2f ms   (%zu runs", name, values.front(),
                values[values.size() / 2], p95, values.size());
    if (goal > 0) std::printf("; goal: median under %.0f ms", goal);
    std::printf(")\n");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();
    appearance::set_theme("light");
    key_bindings::register_rich_text();

    realtime::Realtime hub;
    rich_text::RichEditor editor(rich_text::TextSize::Normal, true);
    collab::SharedDoc peer = collab::new_doc(4242);
    peer.doc->transact([&](crdt::Transaction& txn) {
        collab::y_prosemirror::update_fragment(txn, peer.fragment, collab::schema::normalize_node(words_document(500, 20)));
    });
    task::SharedDescription::Options options;
    options.api = sdk::ApiClient::create("http://127.0.0.1:9/api/v1");
    options.hub = &hub;
    options.trigger = [](const std::string&, const std::string&, Json) {};
    options.make_timer = [] { return std::make_unique<Idle>(); };
    task::SharedDescription shared("p", "acme", "t1", &editor, true, Json{{"id", "u1"}, {"name", "A"}, {"color", "#000"}},
                                   options);
    shared.apply_loaded(Json{{"generation", 1},
                             {"updates", Json::array({{{"id", 1}, {"update", collab::base64::encode(collab::encode_state(peer))}}})}});
    std::printf("document: %zu blocks\n", editor.document().blocks.size());

    QQuickWindow window;
    window.resize(740, 800);
    auto* area = new rich_text::RichTextArea(window.contentItem());
    area->setPosition({20, 20});
    area->setWidth(700);
    area->set_editor(&editor);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.requestActivate();
    (void)QTest::qWaitForWindowActive(&window);
    area->forceActiveFocus();
    editor.start_editing();
    // The caret a few paragraphs above the one the other client types in; both on screen.
    constexpr uint64_t typed_in = 260;
    editor.core().document.selection = rich_text::Selection::caret({typed_in - 2, 10});
    editor.core().after_change();
    area->sync();
    area->setY(20 - editor.core().block_layouts[typed_in - 2]->bounds->y + 200);
    QTest::qWait(200);

    std::vector<double> frames;
    std::vector<double> handled;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i) {
        const auto before = collab::state_vector(peer);
        peer.doc->transact([&](crdt::Transaction& txn) {
            crdt::XmlText text(crdt::XmlElement(peer.fragment.get(typed_in)).get(0));
            text.insert(txn, uint32_t(i % 50), "y");
        });
        const Json data{{"update", collab::base64::encode(collab::encode_diff(peer, before))}, {"generation", 1}};
        const realtime::RealtimeEvent event(realtime::RealtimeEvent::Message{shared.channel(), "client-doc-update", data});

        qint64 swapped = -1;
        const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            if (swapped < 0) swapped = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        const qint64 start = clock.nsecsElapsed();
        shared.on_realtime_event(event);
        handled.push_back(double(clock.nsecsElapsed() - start) / 1e6);
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        const auto quit = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (swapped < 0) loop.exec();
        QObject::disconnect(quit);
        QObject::disconnect(connection);
        if (swapped < 0) return 2;
        frames.push_back(double(swapped - start) / 1e6);
        QTest::qWait(5);
    }
    if (editor.document().blocks[typed_in].text.find("yyyy") == std::string::npos) return 3;
    if (editor.document().selection.head != (rich_text::TextPosition{typed_in - 2, 10})) return 4;
    print("remote to frame", frames, 16);
    print("of it: handled", handled, 0);

    // A local keystroke to its encoded update in the broadcast batch.
    std::vector<double> local;
    for (int i = 0; i < 200; ++i) {
        shared.flush_broadcast();
        const size_t waiting = shared.broadcast_batch_size();
        const qint64 start = clock.nsecsElapsed();
        editor.core().input_replace(std::nullopt, "x");
        while (shared.broadcast_batch_size() == waiting) QCoreApplication::processEvents();
        local.push_back(double(clock.nsecsElapsed() - start) / 1e6);
    }
    print("local to update", local, 0);
    return 0;
}
