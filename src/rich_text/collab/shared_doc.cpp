/*
 * Creates shared documents, passes their content in and out as update bytes, and seeds one from a
 * stored body. Seeding writes the body into a temporary document and applies the resulting bytes
 * to the target, so the caller holds exactly the update that was applied. The client id of the
 * temporary document decides whether two clients that seed the same body produce the same items or
 * separate ones.
 */
#include "rich_text/collab/shared_doc.h"

#include <random>

#include "rich_text/collab/schema.h"
#include "rich_text/collab/y_prosemirror.h"

namespace rich_text::collab {

namespace {

std::mt19937_64& generator() {
    // One engine per thread, seeded on first use, so draws need no lock.
    thread_local std::mt19937_64 engine = [] {
        try {
            std::random_device device;
            return std::mt19937_64((uint64_t(device()) << 32) ^ device());
        } catch (...) {
            return std::mt19937_64(0x9e3779b97f4a7c15ULL);
        }
    }();
    return engine;
}

}  // namespace

uint64_t draw_client_id() { return generator()() >> 11; }

std::string draw_guid() {
    static constexpr char hex[] = "0123456789abcdef";
    uint64_t high = generator()();
    uint64_t low = generator()();
    std::string out;
    for (int i = 0; i < 32; ++i) {
        // Digits 0 to 15 come from the high word and 16 to 31 from the low one, top four bits
        // first: digit 0 shifts by 60, digit 15 by 0.
        int digit = int(((i < 16 ? high >> (60 - 4 * i) : low >> (60 - 4 * (i - 16)))) & 15);
        if (i == 12) digit = 4;
        // The variant digit keeps two random bits and is one of 8, 9, a or b: a drawn 7 becomes 8
        // | 3, which is b.
        if (i == 16) digit = 8 | (digit & 3);
        if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
        out += hex[digit];
    }
    return out;
}

SharedDoc new_doc(uint64_t client_id) {
    SharedDoc shared;
    // Ids are cut to 53 bits, the range in which a double holds each integer exactly.
    shared.doc = std::make_unique<crdt::Doc>(crdt::DocOptions{.client_id = client_id & ((uint64_t(1) << 53) - 1),
                                                              .guid = draw_guid()});
    shared.fragment = shared.doc->get_xml_fragment("default");
    return shared;
}

crdt::Bytes state_vector(const SharedDoc& shared) { return shared.doc->encode_state_vector(); }

crdt::Bytes encode_diff(const SharedDoc& shared, const crdt::Bytes& sv) { return shared.doc->encode_state_as_update(sv); }

crdt::Bytes encode_state(const SharedDoc& shared) { return shared.doc->encode_state_as_update(); }

bool apply_update(SharedDoc& shared, const crdt::Bytes& update) { return bool(shared.doc->apply_update(update)); }

std::optional<crdt::Bytes> merge_updates(const std::vector<crdt::Bytes>& updates) {
    auto merged = crdt::merge_updates(updates);
    if (!merged) return std::nullopt;
    return *merged;
}

bool is_deterministic(const sdk::Json& node) {
    if (!node.is_object()) return true;
    if (auto marks = node.find("marks"); marks != node.end() && marks->is_array()) {
        if (marks->size() > 1) return false;
        if (marks->size() == 1) {
            const auto& mark = (*marks)[0];
            if (mark.is_object()) {
                auto attrs = mark.find("attrs");
                if (attrs != mark.end() && attrs->is_object() && attrs->size() > 1) return false;
            }
        }
    }
    if (auto content = node.find("content"); content != node.end() && content->is_array())
        for (const auto& child : *content)
            if (!is_deterministic(child)) return false;
    return true;
}

crdt::Bytes seed_from_body(SharedDoc& shared, const sdk::Json& body_doc) {
    const sdk::Json canonical = schema::normalize_node(body_doc);
    // Both conditions are needed for the fixed id 0. Items are identified by client and clock, so
    // under one shared id differing items would pass for the same ones, while identical items
    // merge without doubling the text.
    const bool fixed = schema::is_supported(body_doc) && is_deterministic(canonical);
    SharedDoc seed = new_doc(fixed ? 0 : draw_client_id());
    seed.doc->transact([&](crdt::Transaction& txn) { y_prosemirror::update_fragment(txn, seed.fragment, canonical); });
    crdt::Bytes bytes = encode_state(seed);
    apply_update(shared, bytes);
    return bytes;
}

}  // namespace rich_text::collab
