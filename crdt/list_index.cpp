/*
 * Keeps list items in chunks with a cached weight per item, a total per chunk and a grand total,
 * so a position is found by skipping whole chunks. The constructor fills the chunks from the
 * linked list; insert_after, erase and update then keep the three levels in step, and locate reads
 * them. chunks_ and totals_ run in parallel, and a chunk's pos must equal its place in both, which
 * is why splits and removals renumber the chunks behind them.
 */
#include "crdt/list_index.h"

#include "crdt/doc.h"
#include "crdt/internals.h"

namespace crdt {

namespace {
constexpr std::size_t max_chunk = 64;
}

ListIndex::ListIndex(Item* start) {
    for (Item* it = start; it; it = it->right) {
        // Chunks start half full, at 32 items, so later inserts have room before a split.
        if (chunks_.empty() || chunks_.back()->items.size() >= max_chunk / 2) {
            chunks_.push_back(std::make_unique<IndexChunk>());
            chunks_.back()->pos = chunks_.size() - 1;
            totals_.push_back(0);
        }
        IndexChunk* c = chunks_.back().get();
        c->items.push_back(it);
        it->chunk = c;
        it->weight = weight_of(it);
        totals_.back() += it->weight;
        total_ += it->weight;
    }
}

// Items may be gone already (a document frees its items before its root types).
ListIndex::~ListIndex() = default;

std::uint32_t ListIndex::weight_of(const Item* it) { return counted(it) ? it->length : 0; }

std::size_t ListIndex::slot_of(const IndexChunk* c, const Item* it) const {
    // Most changes happen at the end of a chunk (typing, merging what was just typed).
    for (std::size_t i = c->items.size(); i-- > 0;)
        if (c->items[i] == it) return i;
    return c->items.size();
}

void ListIndex::renumber(std::size_t from) {
    for (std::size_t i = from; i < chunks_.size(); ++i) chunks_[i]->pos = i;
}

// At 65 items, 32 stay and 33 move to a new chunk right after this one. total_ is untouched
// because units merely change chunk.
void ListIndex::split_chunk(IndexChunk* c) {
    auto fresh = std::make_unique<IndexChunk>();
    std::size_t half = c->items.size() / 2;
    std::uint32_t moved = 0;
    fresh->items.assign(c->items.begin() + static_cast<std::ptrdiff_t>(half), c->items.end());
    c->items.resize(half);
    for (Item* it : fresh->items) {
        it->chunk = fresh.get();
        moved += it->weight;
    }
    std::size_t at = c->pos + 1;
    totals_[c->pos] -= moved;
    totals_.insert(totals_.begin() + static_cast<std::ptrdiff_t>(at), moved);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
    renumber(at);
}

void ListIndex::insert_after(Item* left, Item* it) {
    IndexChunk* c;
    std::size_t slot;
    if (left && left->chunk) {
        c = left->chunk;
        slot = slot_of(c, left) + 1;
    } else {
        if (chunks_.empty()) {
            chunks_.push_back(std::make_unique<IndexChunk>());
            totals_.push_back(0);
        }
        c = chunks_.front().get();
        slot = 0;
    }
    c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(slot), it);
    it->chunk = c;
    it->weight = weight_of(it);
    totals_[c->pos] += it->weight;
    total_ += it->weight;
    if (c->items.size() > max_chunk) split_chunk(c);
}

void ListIndex::erase(Item* it) {
    IndexChunk* c = it->chunk;
    if (!c) return;
    c->items.erase(c->items.begin() + static_cast<std::ptrdiff_t>(slot_of(c, it)));
    // Subtracts the cached weight, the amount once added, because the item's length or deleted
    // state may have changed since.
    totals_[c->pos] -= it->weight;
    total_ -= it->weight;
    it->chunk = nullptr;
    it->weight = 0;
    // The last remaining chunk is kept even when empty; insert_after can reuse it.
    if (c->items.empty() && chunks_.size() > 1) {
        std::size_t at = c->pos;
        totals_.erase(totals_.begin() + static_cast<std::ptrdiff_t>(at));
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at));
        renumber(at);
    }
}

void ListIndex::update(Item* it) {
    if (!it->chunk) return;
    std::uint32_t w = weight_of(it);
    // Unsigned wraparound makes a shrinking weight work: going from 5 to 2 adds -3 modulo 2^32,
    // which lowers the sum by 3.
    totals_[it->chunk->pos] += w - it->weight;
    total_ += w - it->weight;
    it->weight = w;
}

Item* ListIndex::locate(std::uint32_t unit, std::uint32_t& start) const {
    std::size_t c = 0;
    std::uint32_t acc = 0;
    if (unit >= total_ / 2) {
        // From the end: typing happens there.
        acc = total_;
        // With totals 10, 20, 30 and unit 45, acc drops from 60 to 30 and the last chunk is
        // searched. A unit at or past total_ leaves c at the end and yields null.
        c = chunks_.size();
        while (c > 0 && acc > unit) acc -= totals_[--c];
    }
    while (c < chunks_.size() && acc + totals_[c] <= unit) acc += totals_[c++];
    if (c >= chunks_.size()) return nullptr;
    for (Item* it : chunks_[c]->items) {
        // acc never exceeds unit here, so items of weight 0 cannot match and are passed over.
        if (acc + it->weight > unit) {
            start = acc;
            return it;
        }
        acc += it->weight;
    }
    return nullptr;
}

Item* ListIndex::last() const {
    for (auto c = chunks_.rbegin(); c != chunks_.rend(); ++c)
        if (!(*c)->items.empty()) return (*c)->items.back();
    return nullptr;
}

}  // namespace crdt
