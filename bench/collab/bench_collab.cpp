// Costs of a shared description of 10,000 words (500 paragraphs with bold and linked words):
// a local keystroke from the editor's blocks to its encoded update (editor JSON, canonical form,
// fragment update, encoding), and a remote typed character from its bytes to the editor's new
// blocks (apply, fragment reading, editor JSON reading). The editor's layout and painting of the
// replacement are the rich-text view bench's.

#include <benchmark/benchmark.h>

#include "rich_text/collab/schema.h"
#include "rich_text/collab/shared_doc.h"
#include "rich_text/collab/y_prosemirror.h"
#include "rich_text/model.h"

using namespace rich_text;
namespace collab = rich_text::collab;

namespace {

Json description(size_t paragraphs, size_t words_each) {
    Json content = Json::array();
    for (size_t p = 0; p < paragraphs; ++p) {
        Json inline_nodes = Json::array();
        std::string plain;
        for (size_t w = 0; w < words_each; ++w) {
            const std::string word = "word" + std::to_string((p * 31 + w) % 97) + " ";
            if (w % 7 == 3) {
                if (!plain.empty()) inline_nodes.push_back({{"type", "text"}, {"text", plain}}), plain.clear();
                const Json mark = w % 14 == 3 ? Json{{"type", "bold"}}
                                              : Json{{"type", "link"}, {"attrs", {{"href", "https://x.test/" + std::to_string(w)}}}};
                inline_nodes.push_back({{"type", "text"}, {"text", word}, {"marks", Json::array({mark})}});
            } else {
                plain += word;
            }
        }
        if (!plain.empty()) inline_nodes.push_back({{"type", "text"}, {"text", plain}});
        content.push_back({{"type", "paragraph"}, {"content", inline_nodes}});
    }
    return {{"type", "doc"}, {"content", content}};
}

void write(collab::SharedDoc& shared, const Json& doc) {
    const Json canonical = collab::schema::normalize_node(doc);
    shared.doc->transact([&](crdt::Transaction& txn) { collab::y_prosemirror::update_fragment(txn, shared.fragment, canonical); });
}

// Typing into the middle paragraph of the editor, then everything up to the encoded update.
void local_keystroke(benchmark::State& state) {
    const Json doc = description(500, 20);
    collab::SharedDoc shared = collab::new_doc(1);
    write(shared, doc);
    RichDocument editor;
    editor.blocks = RichDocument::from_json(doc);
    editor.selection = {{250, 10}, {250, 10}};
    size_t bytes = 0;
    for (auto _ : state) {
        editor.insert_text("a");
        const auto before = shared.doc->encode_state_vector();
        write(shared, RichDocument::to_json(editor.blocks));
        const auto update = shared.doc->encode_state_as_update(before);
        bytes = update.size();
        benchmark::DoNotOptimize(update);
    }
    state.counters["update_bytes"] = double(bytes);
}
BENCHMARK(local_keystroke)->Unit(benchmark::kMillisecond);

// Another client's typed character: applied, read back as editor JSON and as editor blocks.
void remote_character(benchmark::State& state) {
    const Json doc = description(500, 20);
    collab::SharedDoc remote = collab::new_doc(2);
    write(remote, doc);
    collab::SharedDoc local = collab::new_doc(1);
    collab::apply_update(local, collab::encode_state(remote));
    crdt::XmlText text(crdt::XmlElement(remote.fragment.get(250)).get(0));
    for (auto _ : state) {
        state.PauseTiming();
        const auto before = remote.doc->encode_state_vector();
        remote.doc->transact([&](crdt::Transaction& txn) { text.insert(txn, 5, "b"); });
        const auto update = remote.doc->encode_state_as_update(before);
        state.ResumeTiming();
        collab::apply_update(local, update);
        const Json json = collab::y_prosemirror::fragment_to_json(local.fragment);
        benchmark::DoNotOptimize(RichDocument::from_json(json));
    }
}
BENCHMARK(remote_character)->Unit(benchmark::kMillisecond);

// The parts of both paths on the same description.
void part(benchmark::State& state) {
    const Json doc = description(500, 20);
    collab::SharedDoc shared = collab::new_doc(1);
    write(shared, doc);
    const auto blocks = RichDocument::from_json(doc);
    const Json canonical = collab::schema::normalize_node(doc);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(RichDocument::to_json(blocks)); break;
        case 1: benchmark::DoNotOptimize(collab::schema::normalize_node(doc)); break;
        case 2:
            shared.doc->transact([&](crdt::Transaction& txn) {
                collab::y_prosemirror::update_fragment(txn, shared.fragment, canonical);
            });
            break;
        case 3: benchmark::DoNotOptimize(collab::y_prosemirror::fragment_to_json(shared.fragment)); break;
        case 4: benchmark::DoNotOptimize(RichDocument::from_json(doc)); break;
        }
    }
    static const char* names[] = {"editor_to_json", "normalize_node", "update_fragment_unchanged", "fragment_to_json",
                                  "editor_from_json"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(part)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
