// A shared description of 10,000 words bound to an editor (no window): a remote typed character
// from its "doc-update" event to the editor's new content with the selection kept, and a local
// keystroke from the editor's edit to the update waiting in the broadcast batch.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "realtime/hub.h"
#include "sdk/api_client.h"
#include "rich_text/collab/base64.h"
#include "rich_text/collab/schema.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/collab/y_prosemirror.h"
#include "rich_text/editor_view.h"
#include "task/shared_description.h"

namespace collab = rich_text::collab;
using Json = sdk::Json;

namespace {

// Keeps two copies of one document in step and times a single character travelling each way. Bound
// fills the peer document with 500 paragraphs of 20 words and loads its encoded state into the
// SharedDescription tied to the editor, so both sides start from the same history. The remote case
// types into the peer and times only the handling of the resulting event; the local case types
// into the editor and empties the batches with the clock paused.
Json description(size_t paragraphs, size_t words_each) {
    Json content = Json::array();
    for (size_t p = 0; p < paragraphs; ++p) {
        std::string text;
        for (size_t w = 0; w < words_each; ++w) text += "word" + std::to_string((p * 31 + w) % 97) + " ";
        content.push_back({{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}});
    }
    return {{"type", "doc"}, {"content", content}};
}

// Timers that never fire: the batches are flushed by hand.
class Idle final : public task::SaveTimer {
public:
    // Drops the callback and only remembers that it was started, so active() still answers as a
    // pending timer would.
    void start(std::chrono::milliseconds, std::function<void()>) override { on_ = true; }
    void stop() override { on_ = false; }
    bool active() const override { return on_; }

private:
    bool on_ = false;
};

// Member order matters: shared holds pointers to the hub and the editor, so it is declared last
// and destroyed first.
struct Bound {
    realtime::Realtime hub;
    rich_text::RichEditor editor{rich_text::TextSize::Normal, true};
    collab::SharedDoc peer = collab::new_doc(4242);
    std::unique_ptr<task::SharedDescription> shared;

    Bound() {
        peer.doc->transact([&](crdt::Transaction& txn) {
            collab::y_prosemirror::update_fragment(txn, peer.fragment, collab::schema::normalize_node(description(500, 20)));
        });
        task::SharedDescription::Options options;
        options.api = sdk::ApiClient::create("http://127.0.0.1:9/api/v1");
        options.hub = &hub;
        options.trigger = [](const std::string&, const std::string&, Json) {};
        options.make_timer = [] { return std::make_unique<Idle>(); };
        shared = std::make_unique<task::SharedDescription>("p", "acme", "t1", &editor, true,
                                                           Json{{"id", "u1"}, {"name", "A"}, {"color", "#000"}}, options);
        // The peer's whole state goes in as one update, so later diffs from the peer build on
        // content the description already has.
        Json reply{{"generation", 1},
                   {"updates", Json::array({{{"id", 1}, {"update", collab::base64::encode(collab::encode_state(peer))}}})}};
        shared->apply_loaded(std::move(reply));
        // An empty selection in block 250, ten blocks above the paragraph the peer types in.
        editor.core().document.selection = {{250, 10}, {250, 10}};
    }
};

void remote_character(benchmark::State& state) {
    Bound bound;
    size_t offset = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Must be read before the insertion: the diff against it then holds just the new
        // character, not the whole document.
        const auto before = collab::state_vector(bound.peer);
        bound.peer.doc->transact([&](crdt::Transaction& txn) {
            crdt::XmlText text(crdt::XmlElement(bound.peer.fragment.get(260)).get(0));
            // The offset runs from 0 to 49 and starts over. Paragraph 260 is built from word9 to
            // word28, 139 characters, so the position stays inside the text.
            text.insert(txn, uint32_t(offset++ % 50), "y");
        });
        Json data{{"update", collab::base64::encode(collab::encode_diff(bound.peer, before))}, {"generation", 1}};
        realtime::RealtimeEvent event(realtime::RealtimeEvent::Message{bound.shared->channel(), "client-doc-update", data});
        state.ResumeTiming();
        bound.shared->on_realtime_event(event);
    }
}
BENCHMARK(remote_character)->Unit(benchmark::kMillisecond);

void local_keystroke(benchmark::State& state) {
    Bound bound;
    for (auto _ : state) {
        bound.editor.core().input_replace(std::nullopt, "x");
        state.PauseTiming();
        // The idle timers never do this, so without it the pending updates would pile up from one
        // keystroke to the next.
        bound.shared->flush_broadcast();
        bound.shared->save_pending(false);
        state.ResumeTiming();
    }
}
BENCHMARK(local_keystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object, which picks its platform when it is
    // constructed; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
