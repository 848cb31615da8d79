// Costs of the rich-text document on a description-sized text: one typed character through the
// whole edit-action sequence (snapshot, insertion, input rules, comparison, history), the
// ProseMirror JSON codec both ways, and the Markdown reader.

#include <benchmark/benchmark.h>

#include "rich_text/editor.h"
#include "rich_text/markdown.h"

using namespace rich_text;

namespace {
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
