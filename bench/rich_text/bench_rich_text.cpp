// Costs of the rich-text document on a description-sized text: one typed character through the
// whole edit-action sequence (snapshot, insertion, input rules, comparison, history), the
// ProseMirror JSON codec both ways, and the Markdown reader. The codec is also measured on deep
// documents (lists, quotes and unknown nodes nested up to 100,000 deep) and on a long one, with
// the peak heap growth of one read or write ("peak_MiB", counted by the allocation functions
// below).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "deep_documents.h"
#include "rich_text/editor.h"
#include "rich_text/markdown.h"

namespace {
std::atomic<size_t> heap_now{0};
std::atomic<size_t> heap_peak{0};

void count_allocation(void* p) {
    const size_t now = heap_now += malloc_usable_size(p);
    size_t peak = heap_peak.load();
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    count_allocation(p);
    return p;
}

void operator delete(void* p) noexcept {
    if (!p) return;
    heap_now -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

using namespace rich_text;

namespace {
// Runs `work` once per iteration and reports the largest heap growth of one run.
template <class Work>
void measure(benchmark::State& state, Work work) {
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = heap_now.load();
        heap_peak = before;
        work();
        peak = std::max(peak, heap_peak.load() - before);
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

using rt_test::deep_doc;
using rt_test::paragraph;
using rt_test::Shape;

// The shapes measured: a bullet list with a paragraph in every item, quotes with a paragraph in
// each, unknown nodes around one paragraph.
constexpr Shape shapes[] = {Shape::List, Shape::Quote, Shape::Unknown};

Json long_doc(size_t paragraphs) {
    Json content = Json::array();
    for (size_t i = 0; i < paragraphs; ++i) {
        Json para = paragraph("Paragraph " + std::to_string(i) + " with some words in it, ");
        Json bold = Json{{"type", "text"}, {"text", "bold ones"}, {"marks", Json::array({Json{{"type", "bold"}}})}};
        para["content"].push_back(std::move(bold));
        content.push_back(std::move(para));
    }
    Json doc = Json::object();
    doc["type"] = "doc";
    doc["content"] = std::move(content);
    return doc;
}

void label(benchmark::State& state, const Json& doc, size_t blocks) {
    state.SetLabel(std::to_string(blocks) + " blocks");
    // Serialising recurses: only for documents of moderate depth.
    if (state.range(1) <= 1000) state.counters["json_KiB"] = static_cast<double>(doc.dump().size()) / 1024.0;
}

void read_deep(benchmark::State& state) {
    const Json doc = deep_doc(shapes[state.range(0)], static_cast<size_t>(state.range(1)));
    size_t blocks = 0;
    measure(state, [&] { blocks = RichDocument::from_json(doc).size(); });
    label(state, doc, blocks);
}

void write_deep(benchmark::State& state) {
    const Json doc = deep_doc(shapes[state.range(0)], static_cast<size_t>(state.range(1)));
    const std::vector<Block> blocks = RichDocument::from_json(doc);
    measure(state, [&] { benchmark::DoNotOptimize(RichDocument::to_json(blocks)); });
    label(state, doc, blocks.size());
}

void deep_args(benchmark::internal::Benchmark* b) {
    b->Args({0, 500});
    for (int shape : {0, 1, 2})
        for (int depth : {200, 1000, 100000}) b->Args({shape, depth});
    b->ArgNames({"shape", "depth"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(read_deep)->Apply(deep_args);
BENCHMARK(write_deep)->Apply(deep_args);

void read_long(benchmark::State& state) {
    const Json doc = long_doc(static_cast<size_t>(state.range(0)));
    measure(state, [&] { benchmark::DoNotOptimize(RichDocument::from_json(doc)); });
    state.counters["json_KiB"] = static_cast<double>(doc.dump().size()) / 1024.0;
}
BENCHMARK(read_long)->Arg(10000)->Unit(benchmark::kMillisecond);

void write_long(benchmark::State& state) {
    const std::vector<Block> blocks = RichDocument::from_json(long_doc(static_cast<size_t>(state.range(0))));
    measure(state, [&] { benchmark::DoNotOptimize(RichDocument::to_json(blocks)); });
}
BENCHMARK(write_long)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string markdown_text(int paragraphs) {
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
        text += "## Section " + std::to_string(i) + "\n";
        text += "Some **bold** and *italic* words with a [link](https://example.com/" + std::to_string(i) + ") and `code`.\n";
        text += "- item one\n  - nested item\n- [x] done task\n> quoted line\n";
    }
    return text;
}

void typing(benchmark::State& state) {
    EditorCore editor;
    editor.set_content(std::nullopt, markdown_text(static_cast<int>(state.range(0))));
    editor.document.selection = Selection::caret({0, 0});
    for (auto _ : state) editor.input_replace(std::nullopt, "a");
    state.SetLabel(std::to_string(editor.document.blocks.size()) + " blocks");
}
BENCHMARK(typing)->Arg(10)->Arg(100);

void codec_round_trip(benchmark::State& state) {
    const Json json = RichDocument::to_json(markdown::parse_blocks(markdown_text(static_cast<int>(state.range(0)))));
    for (auto _ : state) benchmark::DoNotOptimize(RichDocument::to_json(RichDocument::from_json(json)));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.dump().size()));
}
BENCHMARK(codec_round_trip)->Arg(10)->Arg(100);

void markdown_reader(benchmark::State& state) {
    const std::string text = markdown_text(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(markdown::parse_blocks(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(markdown_reader)->Arg(100);
}  // namespace

BENCHMARK_MAIN();
