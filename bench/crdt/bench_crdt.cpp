// Runs one synthetic editing trace (single-character inserts and deletes in one text, fixed
// seed) through this library and through the reference implementation in node, and prints the
// figures and their ratios: local edits, encoding the whole state, loading it into a fresh
// document, and the memory the loaded document holds.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "crdt/doc.h"

// Heap bytes currently allocated through operator new, for the memory figure.
static std::atomic<long long> g_heap_bytes{0};

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    g_heap_bytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
    if (!p) return;
    g_heap_bytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

struct Op {
    bool insert;
    std::uint32_t pos;
    char ch;
};

// A writer at work: mostly typing at the cursor, some backspacing and forward deletes, and
// now and then a jump elsewhere in the text.
std::vector<Op> make_trace(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Op> ops;
    ops.reserve(count);
    std::uint32_t len = 0, cursor = 0;
    const char* letters = "etaoinshrdlucmfwypvbgkqjxz_____..,;";
    while (ops.size() < count) {
        unsigned r = rng() % 100;
        if (r < 2 && len > 0) cursor = rng() % (len + 1);
        if (r < 80 || len == 0) {
            ops.push_back({true, cursor, letters[rng() % 35]});
            ++cursor;
            ++len;
        } else if (r < 95) {
            if (cursor == 0) continue;
            ops.push_back({false, --cursor, 0});
            --len;
        } else {
            if (cursor >= len) continue;
            ops.push_back({false, cursor, 0});
            --len;
        }
    }
    return ops;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

template <class F>
double best_of(int reps, F&& fn) {
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        auto t = std::chrono::steady_clock::now();
        fn();
        best = std::min(best, ms_since(t));
    }
    return best;
}

std::string field(const std::string& json, const std::string& key) {
    auto p = json.find("\"" + key + "\":");
    if (p == std::string::npos) return {};
    p += key.size() + 3;
    if (json[p] == '"') {
        // Only the text field is a string; return it unescaped enough for comparison.
        std::string out;
        for (++p; p < json.size() && json[p] != '"'; ++p) {
            if (json[p] == '\\') {
                ++p;
                out += json[p] == 'n' ? '\n' : json[p];
            } else {
                out += json[p];
            }
        }
        return out;
    }
    auto e = json.find_first_of(",}", p);
    return json.substr(p, e - p);
}

// Single-character edits at random places: `insert_share` percent inserts at a random index,
// the rest deletes a random character.
std::vector<Op> make_random_trace(std::size_t count, unsigned insert_share, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Op> ops;
    ops.reserve(count);
    std::uint32_t len = 0;
    const char* letters = "etaoinshrdlucmfwypvbgkqjxz_____..,;";
    while (ops.size() < count) {
        if (len == 0 || rng() % 100 < insert_share) {
            ops.push_back({true, static_cast<std::uint32_t>(rng() % (len + 1)), letters[rng() % 35]});
            ++len;
        } else {
            ops.push_back({false, static_cast<std::uint32_t>(rng() % len), 0});
            --len;
        }
    }
    return ops;
}

// Words typed one character at a time at the end of the text.
std::vector<Op> make_end_typing_trace(std::size_t words, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Op> ops;
    std::uint32_t len = 0;
    const char* letters = "etaoinshrdlucmfwypvbgkqjxz";
    for (std::size_t w = 0; w < words; ++w) {
        for (unsigned k = 0, n = 2 + rng() % 7; k < n; ++k) ops.push_back({true, len++, letters[rng() % 26]});
        ops.push_back({true, len++, '_'});
    }
    return ops;
}

struct Figures {
    double edit_ms = 0, encode_ms = 0, load_ms = 0, held = 0;
    std::size_t update_bytes = 0;
    std::string text;
};

std::string run_command(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Runs one trace here and in the reference implementation, prints both and their ratios.
// Returns whether both ended with the same text and the same whole-state update.
bool run_trace(const std::string& name, const std::vector<Op>& ops, int reps, const std::string& root) {
    std::size_t inserts = std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.insert; });
    std::string trace_path = "/tmp/vuro_bench_crdt_trace.txt";
    {
        std::ofstream f(trace_path);
        for (const auto& o : ops) {
            if (o.insert) f << "i " << o.pos << ' ' << o.ch << '\n';
            else f << "d " << o.pos << '\n';
        }
    }
    Figures mine;
    std::unique_ptr<crdt::Doc> edited;
    mine.edit_ms = best_of(reps, [&] {
        edited = std::make_unique<crdt::Doc>(crdt::DocOptions{.client_id = 1});
        auto text = edited->get_text("text");
        char buf[2] = {0, 0};
        for (const auto& o : ops) {
            if (o.insert) {
                buf[0] = o.ch == '_' ? ' ' : o.ch;
                text.insert(o.pos, std::string_view(buf, 1));
            } else {
                text.remove_range(o.pos, 1);
            }
        }
    });
    crdt::Bytes update;
    mine.encode_ms = best_of(reps, [&] { update = edited->encode_state_as_update(); });
    mine.load_ms = best_of(reps, [&] {
        crdt::Doc d;
        if (!d.apply_update(update)) std::abort();
    });
    edited.reset();
    long long before = g_heap_bytes.load();
    auto loaded = std::make_unique<crdt::Doc>();
    if (!loaded->apply_update(update)) std::abort();
    mine.held = double(g_heap_bytes.load() - before);
    mine.text = loaded->get_text("text").to_string();
    mine.update_bytes = update.size();

    std::string update_path = "/tmp/vuro_bench_crdt_update.bin";
    {
        std::ofstream f(update_path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(update.data()), static_cast<std::streamsize>(update.size()));
    }
    std::string out = run_command("node --expose-gc " + root + "/bench/crdt/peer/bench.js " + trace_path + " " +
                                  std::to_string(reps) + " " + update_path);
    std::remove(trace_path.c_str());
    std::remove(update_path.c_str());

    std::printf("\n%s: %zu operations (%zu inserts, %zu deletes), final length %u, update %zu bytes\n", name.c_str(),
                ops.size(), inserts, ops.size() - inserts, loaded->get_text("text").length(), update.size());
    if (out.empty()) {
        std::printf("reference peer did not run (bash scripts/peers.sh)\n");
        std::printf("this library: edits %.1f ms, encode %.2f ms, load %.2f ms, held %.0f bytes\n", mine.edit_ms,
                    mine.encode_ms, mine.load_ms, mine.held);
        return false;
    }
    Figures ref;
    ref.edit_ms = std::stod(field(out, "editMs"));
    ref.encode_ms = std::stod(field(out, "encodeMs"));
    ref.load_ms = std::stod(field(out, "loadMs"));
    ref.held = std::stod(field(out, "heldBytes"));
    ref.update_bytes = std::stoul(field(out, "updateBytes"));
    ref.text = field(out, "text");

    std::printf("%-28s %14s %14s %10s\n", "", "this library", "reference", "speed-up");
    std::printf("%-28s %11.1f ms %11.1f ms %9.2fx\n", "apply trace as local edits", mine.edit_ms, ref.edit_ms, ref.edit_ms / mine.edit_ms);
    std::printf("%-28s %11.2f ms %11.2f ms %9.2fx\n", "encode whole state", mine.encode_ms, ref.encode_ms, ref.encode_ms / mine.encode_ms);
    std::printf("%-28s %11.2f ms %11.2f ms %9.2fx\n", "load state into fresh doc", mine.load_ms, ref.load_ms, ref.load_ms / mine.load_ms);
    std::printf("%-28s %11.0f kB %11.0f kB %9.2fx less\n", "memory held by loaded doc", mine.held / 1024.0, ref.held / 1024.0,
                ref.held / std::max(1.0, mine.held));
    bool same_update = field(out, "sameUpdate") == "true";
    std::printf("same final text: %s; byte-identical whole-state update: %s (%zu / %zu bytes)\n",
                mine.text == ref.text ? "yes" : "NO", same_update ? "yes" : "NO", mine.update_bytes, ref.update_bytes);
    return mine.text == ref.text && same_update;
}

}  // namespace

// Usage: bench_crdt [random-edit count] [writer-trace count] [words typed at the end]
int main(int argc, char** argv) {
    std::size_t random_count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    std::size_t writer_count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200000;
    std::size_t words = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10000;
    const char* src = std::getenv("VURO_SOURCE_DIR");
    std::string root = src ? src : VURO_SOURCE_DIR;
    bool ok = true;
    // The reference takes tens of seconds on random positions: one run of that trace each.
    ok &= run_trace("random positions (80 % inserts)", make_random_trace(random_count, 80, 20240612), 1, root);
    ok &= run_trace("typing at the end", make_end_typing_trace(words, 20240613), 5, root);
    ok &= run_trace("writer at work", make_trace(writer_count, 20240611), 3, root);
    return ok ? 0 : 1;
}
