#pragma once

// Positions in the list part of a shared type, found without walking the item list.
//
// Items are kept in list order in chunks of a few dozen; each chunk knows the number of countable
// units it holds, and each item its own share (`Item::weight`). Finding the item at an index scans
// the chunk totals, then one chunk. Every change to the list (an item integrated, split, merged,
// deleted or dropped) updates the index through the hooks below.

#include <cstdint>
#include <memory>
#include <vector>

#include "crdt/store.h"

namespace crdt {

struct IndexChunk {
    std::vector<Item*> items;
    std::size_t pos = 0;  // place in ListIndex::chunks_
};

class ListIndex {
public:
    // Indexes the list that starts at `start`.
    explicit ListIndex(Item* start);
    ~ListIndex();
    ListIndex(const ListIndex&) = delete;
    ListIndex& operator=(const ListIndex&) = delete;

    // `it` was linked in right after `left` (at the front when `left` is null).
    void insert_after(Item* left, Item* it);
    // `it` left the list (merged into its left neighbour).
    void erase(Item* it);
    // The countable length of `it` changed (deleted, split, merged).
    void update(Item* it);

    // The countable item holding unit `unit` (< total), and the index of its first unit.
    Item* locate(std::uint32_t unit, std::uint32_t& start) const;
    // Last item of the list, or null.
    Item* last() const;
    std::uint32_t total() const { return total_; }

private:
    static std::uint32_t weight_of(const Item* it);
    std::size_t slot_of(const IndexChunk* c, const Item* it) const;
    void split_chunk(IndexChunk* c);
    void renumber(std::size_t from);

    std::vector<std::unique_ptr<IndexChunk>> chunks_;
    std::vector<std::uint32_t> totals_;  // countable units per chunk
    std::uint32_t total_ = 0;
};

}  // namespace crdt
