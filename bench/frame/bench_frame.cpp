// The costs that views pay on every render: a text lookup, a span with timing off, and an
// embedded icon handed out by the asset source.
#include <benchmark/benchmark.h>

#include "assets.h"
#include "i18n.h"
#include "profile.h"

using assets::AppAssets;

static void text_lookup(benchmark::State& state) {
    i18n::set_current_locale("ru-RU");  // one fallback step before the hit
    for (auto _ : state) benchmark::DoNotOptimize(i18n::translate("auth.sign_in"));
}
BENCHMARK(text_lookup);

static void plural_lookup(benchmark::State& state) {
    i18n::set_current_locale("ru");
    std::int64_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(i18n::translate_plural("auth.missing_family", ++n));
}
BENCHMARK(plural_lookup);

static void span_with_timing_off(benchmark::State& state) {
    for (auto _ : state) {
        profile::ScopedSpan span("board");
        benchmark::DoNotOptimize(&span);
    }
}
BENCHMARK(span_with_timing_off);

static void icon_load(benchmark::State& state) {
    const AppAssets assets;
    for (auto _ : state) benchmark::DoNotOptimize(assets.load("icons/square-kanban.svg"));
}
BENCHMARK(icon_load);

static void icon_listing(benchmark::State& state) {
    const AppAssets assets;
    for (auto _ : state) benchmark::DoNotOptimize(assets.list("icons/"));
}
BENCHMARK(icon_listing);
