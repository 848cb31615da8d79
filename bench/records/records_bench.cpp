// Reading one board page of 5,000 tasks (about 4 MB): the document parse plus the record
// decoding, against a plain nlohmann::ordered_json parse of the same bytes.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "records/task_like.h"
#include "sdk/json.h"
#include "sdk/record.h"

namespace {

// Built on the first call and kept until the program ends, so the benchmarks share identical bytes
// and views into the string stay valid. Each benchmark calls this before its loop, which keeps the
// building out of the timings.
const std::string& page() {
    static const std::string body = records_test::make_board_page(5000);
    return body;
}

void parse_and_decode(benchmark::State& state) {
    const std::string& body = page();
    for (auto _ : state) {
        auto document = sdk::JsonDocument::parse(std::string_view(body));
        auto result = sdk::decode<records_test::LikeColumnPage>(document);
        // The count must match the argument given to make_board_page; a failed or short decode
        // would otherwise be reported as a fast one.
        if (!result || result->tasks.size() != 5000) {
            state.SkipWithError("the page did not decode");
            // SkipWithError only marks the run as failed; leaving the loop is up to the caller.
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    // Throughput counts the whole page once per iteration: 10 iterations over 4 MB report 40 MB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["page_bytes"] = static_cast<double>(body.size());
}

void parse_only(benchmark::State& state) {
    const std::string& body = page();
    for (auto _ : state) {
        auto document = sdk::JsonDocument::parse(std::string_view(body));
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The document is parsed once, ahead of the loop, so only the from_member call is timed. The rate
// still divides by the full page size, which keeps it comparable with the other benchmarks.
void decode_from_member(benchmark::State& state) {
    const std::string& body = page();
    const auto document = sdk::JsonDocument::parse(std::string_view(body));
    for (auto _ : state) {
        auto tasks = sdk::from_member<std::vector<records_test::LikeTask>>(document, "tasks");
        benchmark::DoNotOptimize(tasks);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void nlohmann_parse(benchmark::State& state) {
    const std::string& body = page();
    for (auto _ : state) {
        auto json = sdk::Json::parse(body);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

BENCHMARK(parse_and_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(parse_only)->Unit(benchmark::kMillisecond);
BENCHMARK(decode_from_member)->Unit(benchmark::kMillisecond);
BENCHMARK(nlohmann_parse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
