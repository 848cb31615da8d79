#pragma once

// Operations on the struct store shared by the document, its types and the update code.

#include "crdt/doc.h"

namespace crdt {

struct Internals {
    // --- store
    static Item* alloc(Doc& doc);
    static void release(Doc& doc, Item* it);
    static Clock state(const Doc& doc, ClientId client);
    static std::size_t find_index(const std::vector<Item*>& structs, Clock clock);
    static void add_struct(Doc& doc, Item* it);
    static Item* split(Transaction& txn, Item* left, Clock diff);
    static Item* clean_start(Transaction& txn, Id id);
    static Item* clean_end(Transaction& txn, Id id);

    // --- items
    static void integrate(Transaction& txn, Item* it);
    static void remove(Transaction& txn, Item* it);
    static void gc(Doc& doc, Item* it, bool parent_gced);
    static bool try_merge(Item* left, Item* right);
    static std::size_t merge_left_run(Doc& doc, std::vector<Item*>& structs, std::size_t pos);
    static void add_changed(Transaction& txn, Type* type, const std::string* sub);
    static Item* new_local_item(Transaction& txn, Type* parent, Item* left, Item* right, const std::string* sub,
                                ContentRef ref, Payload* payload, Clock length);
    static Type* new_type(Doc& doc, TypeRef ref, const std::string& name);

    // --- transactions and updates
    static void finish(Transaction& txn);
    static void apply_parsed(Transaction& txn, ParsedUpdate update);
    static DeleteSet apply_delete_set(Transaction& txn, const DeleteSet& ds);
    static void write_structs(const Doc& doc, Encoder& e, const StateVector& from);
    static const std::string* map_key(Type* t, const std::string& key);
    static Type* root(Doc& doc, const std::string& name);

    // --- formatting cleanup after remote changes
    static void plan_format_cleanup(Transaction& txn);
    static void cleanup_contextless_gap(Transaction& txn, Item* item);
    static void cleanup_text_formatting(Transaction& txn, Type* text);

    // --- list positions
    static ListIndex& index(Type* t);
    // The countable item holding unit `unit` of the list, split so that it starts there (or,
    // for a unit inside a surrogate pair, at the pair). Null when `unit` is past the end.
    static Item* item_at(Transaction& txn, Type* t, std::uint32_t unit);
    // The countable item holding the unit before `index`, split so that it ends there: the left
    // neighbour of an insert at `index` (null at 0). `index` moves back to the start of a
    // surrogate pair it would cut.
    static Item* item_before(Transaction& txn, Type* t, std::uint32_t& index);
    // Search markers (only where a type keeps them, see Type::markers_).
    static Type::SearchMarker* find_marker(Type* t, std::uint32_t index);
    static void update_marker_changes(Type* t, std::uint32_t index, std::int64_t len);
    static bool keeps_markers(const Type* t) { return t->markers_.has_value(); }
    static bool formats_seen(const Type* t) { return t->formats_seen_; }
    static Item* map_slot(Type* t, const std::string& key) {
        auto it = t->map_.find(key);
        return it == t->map_.end() ? nullptr : it->second;
    }
};

Bytes merge_parsed_updates(const std::vector<const ParsedUpdate*>& updates);
Bytes diff_parsed_update(const ParsedUpdate& u, const StateVector& sv);

inline bool counted(const Item* it) { return !it->deleted() && it->countable(); }

}  // namespace crdt
