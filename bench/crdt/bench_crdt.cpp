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

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    const int reps = 3;
    auto ops = make_trace(count, 20240611);
    std::size_t inserts = std::count_if(ops.begin(), ops.end(), [](const Op& o) { return o.insert; });

    const char* src = std::getenv("VURO_SOURCE_DIR");
    std::string root = src ? src : VURO_SOURCE_DIR;
    std::string trace_path = "/tmp/vuro_bench_crdt_trace.txt";
    {
        std::ofstream f(trace_path);
        for (const auto& o : ops) {
            if (o.insert) f << "i " << o.pos << ' ' << o.ch << '\n';
            else f << "d " << o.pos << '\n';
        }
    }

    // This library.
    std::unique_ptr<crdt::Doc> edited;
    double edit_ms = best_of(reps, [&] {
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
    double encode_ms = best_of(reps, [&] { update = edited->encode_state_as_update(); });
    double load_ms = best_of(reps, [&] {
        crdt::Doc d;
        if (!d.apply_update(update)) std::abort();
    });
    long long before = g_heap_bytes.load();
    auto loaded = std::make_unique<crdt::Doc>();
    if (!loaded->apply_update(update)) std::abort();
    long long held = g_heap_bytes.load() - before;
    std::string text = loaded->get_text("text").to_string();

    // The reference implementation, on the same trace.
    std::string update_path = "/tmp/vuro_bench_crdt_update.bin";
    {
        std::ofstream f(update_path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(update.data()), static_cast<std::streamsize>(update.size()));
    }
    std::string cmd = "node --expose-gc " + root + "/bench/crdt/peer/bench.js " + trace_path + " " + std::to_string(reps) +
                      " " + update_path;
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::remove(trace_path.c_str());
    std::remove(update_path.c_str());

    std::printf("trace: %zu operations (%zu inserts, %zu deletes), final length %u, update %zu bytes\n", ops.size(),
                inserts, ops.size() - inserts, loaded->get_text("text").length(), update.size());
    if (out.empty()) {
        std::printf("reference peer did not run (npm ci in bench/crdt/peer)\n");
        std::printf("this library: edits %.1f ms, encode %.2f ms, load %.2f ms, held %lld bytes\n", edit_ms, encode_ms,
                    load_ms, held);
        return 1;
    }
    double y_edit = std::stod(field(out, "editMs"));
    double y_encode = std::stod(field(out, "encodeMs"));
    double y_load = std::stod(field(out, "loadMs"));
    double y_held = std::stod(field(out, "heldBytes"));
    std::size_t y_update = std::stoul(field(out, "updateBytes"));
    std::string y_text = field(out, "text");
    const std::string& our_text = text;

    std::printf("%-28s %14s %14s %10s\n", "", "this library", "reference", "speed-up");
    std::printf("%-28s %11.1f ms %11.1f ms %9.2fx\n", "apply trace as local edits", edit_ms, y_edit, y_edit / edit_ms);
    std::printf("%-28s %11.2f ms %11.2f ms %9.2fx\n", "encode whole state", encode_ms, y_encode, y_encode / encode_ms);
    std::printf("%-28s %11.2f ms %11.2f ms %9.2fx\n", "load state into fresh doc", load_ms, y_load, y_load / load_ms);
    std::printf("%-28s %11.0f kB %11.0f kB %9.2fx less\n", "memory held by loaded doc", held / 1024.0, y_held / 1024.0,
                y_held / std::max(1.0, double(held)));
    bool same_update = field(out, "sameUpdate") == "true";
    std::printf("same final text: %s; byte-identical whole-state update: %s (%zu / %zu bytes)\n",
                our_text == y_text ? "yes" : "NO", same_update ? "yes" : "NO", update.size(), y_update);
    return our_text == y_text && same_update ? 0 : 1;
}
