// Applying decoded updates: integration in causal order, pending structs and deletions.

#include <algorithm>
#include <deque>
#include <map>

#include "crdt/internals.h"

namespace crdt {

namespace {

// Refuses references that can never be satisfied: an item that depends on its own client's
// future (a cycle) or on itself.
void validate(const ParsedUpdate& u) {
    // Runs before anything touches the document, so a refused update leaves it unchanged.
    for (const auto& sec : u.sections)
        for (const auto& s : sec.structs) {
            if (s.kind != ParsedStruct::ItemKind) continue;
            // Equality counts too: an item at clock 5 that names clock 5 names itself. References
            // to other clients are not judged here, since their structs may simply not have
            // arrived.
            auto own_future = [&](const std::optional<Id>& id) { return id && id->client == s.client && id->clock >= s.clock; };
            if (own_future(s.origin) || own_future(s.right_origin) || own_future(s.parent_id))
                throw DecodeError("struct refers to itself or to a later struct of its client");
            // The sum is taken in 64 bits so that a large clock plus its length cannot wrap round
            // and pass the test.
            if (std::uint64_t(s.clock) + s.length > max_clock) throw DecodeError("clock out of range");
        }
}

// Client id of a dependency that the document lacks, if any.
std::optional<ClientId> missing_dependency(const Doc& doc, const ParsedStruct& s) {
    auto lacks = [&](const std::optional<Id>& id) {
        // References to the item's own client are left out: validate has refused those at or past
        // its clock, and the caller asks only once everything before that clock is held.
        return id && id->client != s.client && id->clock >= Internals::state(doc, id->client);
    };
    // Only the first lack is reported. The caller asks again after each struct it integrates for
    // that client, until nothing is lacking.
    if (lacks(s.origin)) return s.origin->client;
    if (lacks(s.right_origin)) return s.right_origin->client;
    if (lacks(s.parent_id)) return s.parent_id->client;
    return std::nullopt;
}

// Turns a decoded struct into a store item, resolving its neighbours and parent, and integrates
// it from `offset` on.
void integrate_struct(Transaction& txn, ParsedStruct& s, Clock offset) {
    // offset counts the leading units that the store already holds. For a struct at clock 10 with
    // length 5 and a local state of 12, offset is 2 and the stored part covers clocks 12 to 14.
    Doc& doc = txn.doc();
    if (s.kind == ParsedStruct::Gc) {
        Item* g = Internals::alloc(doc);
        g->client = s.client;
        g->clock = s.clock + offset;
        g->length = s.length - offset;
        g->ref = ContentRef::Gc;
        g->flags = Item::Deleted;
        Internals::add_struct(doc, g);
        return;
    }
    Item* left = nullptr;
    Item* right = nullptr;
    std::optional<Id> origin = s.origin;
    std::optional<Id> right_origin = s.right_origin;
    if (origin) {
        // An origin inside a longer item splits that item, so left ends exactly at the origin. A
        // Gc range is not split; it sets gc_parent below instead.
        left = Internals::clean_end(txn, *origin);
        origin = left->last_id();
    }
    if (right_origin) {
        right = Internals::clean_start(txn, *right_origin);
        right_origin = right->id();
    }
    Type* parent = nullptr;
    const std::string* sub = nullptr;
    bool gc_parent = (left && left->is_gc()) || (right && right->is_gc());
    if (!gc_parent) {
        // An item with an origin or right origin is encoded without its parent, so the last two
        // branches take parent and key from a neighbour.
        if (s.parent_name) {
            parent = Internals::root(doc, *s.parent_name);
            if (s.parent_sub) sub = Internals::map_key(parent, *s.parent_sub);
        } else if (s.parent_id) {
            Item* p = doc.find_item(*s.parent_id);
            // A parent whose content was collected no longer has Type content; parent then stays
            // null and the struct is stored as a Gc range.
            if (p && !p->is_gc() && p->ref == ContentRef::Type) {
                auto& tc = std::get<TypeContent>(*p->payload);
                parent = tc.type.get();
                if (parent && s.parent_sub) sub = Internals::map_key(parent, *s.parent_sub);
            }
        } else if (left && !left->is_gc()) {
            parent = left->parent;
            sub = left->parent_sub;
        } else if (right && !right->is_gc()) {
            parent = right->parent;
            sub = right->parent_sub;
        }
    }
    Clock clock = s.clock;
    Clock length = s.length;
    if (offset > 0) {
        clock += offset;
        length -= offset;
        // The part already held is the true left neighbour of the rest, so the remainder is
        // chained to its last unit at clock - 1 instead of the encoded origin.
        left = Internals::clean_end(txn, Id{s.client, clock - 1});
        origin = left->last_id();
    }
    // Without a parent there is no list to link into, but the clocks must still be filled: a gap
    // would hold back every later struct of this client.
    if (!parent) {
        Item* g = Internals::alloc(doc);
        g->client = s.client;
        g->clock = clock;
        g->length = length;
        g->ref = ContentRef::Gc;
        g->flags = Item::Deleted;
        Internals::add_struct(doc, g);
        return;
    }
    Item* it = Internals::alloc(doc);
    it->client = s.client;
    it->clock = clock;
    it->length = length;
    it->set_origin(origin);
    it->set_right_origin(right_origin);
    // These are only the neighbours the writer saw. integrate moves left when other items have
    // since come between them.
    it->left = left;
    it->right = right;
    it->parent = parent;
    it->parent_sub = sub;
    it->ref = s.ref;
    if (s.payload) {
        // A payload may be moved from only when no other pointer shares it; otherwise a slice over
        // the full length is taken.
        if (offset > 0) it->payload = new Payload(slice_payload(*s.payload, s.ref, offset, s.length));
        else if (s.payload.use_count() == 1) it->payload = new Payload(std::move(*s.payload));
        else it->payload = new Payload(slice_payload(*s.payload, s.ref, 0, s.length));
    }
    if (is_countable(s.ref)) it->flags |= Item::Countable;
    Internals::integrate(txn, it);
}

// next is the index of the first struct not yet taken up. A struct taken up but still waiting for
// a dependency is held by the stack in apply_parsed.
struct Refs {
    std::vector<ParsedStruct> structs;
    std::size_t next = 0;
};

}  // namespace

// Deletes what the store holds and returns the ranges, or parts of ranges, that lie beyond each
// client's state, for the caller to keep until the structs arrive.
DeleteSet Internals::apply_delete_set(Transaction& txn, const DeleteSet& ds) {
    Doc& doc = *txn.doc_;
    DeleteSet unapplied;
    for (const auto& [client, ranges] : ds.clients) {
        Clock st = state(doc, client);
        for (const auto& r : ranges) {
            std::uint64_t end = std::uint64_t(r.clock) + r.length;
            if (r.clock < st) {
                // With a state of 10, a range at clock 8 of length 5 ends at 13: clocks 8 and 9
                // are deleted now, and clock 10 with length 3 is kept for later.
                if (st < end) unapplied.add(client, st, static_cast<Clock>(end - st));
                auto& structs = doc.clients_[client];
                std::size_t idx = find_index(structs, r.clock);
                Item* s = structs[idx];
                // The range starts inside this item, so its head must survive. split puts the tail
                // right after it in structs, hence the step of idx.
                if (!s->deleted() && s->clock < r.clock) {
                    split(txn, s, r.clock - s->clock);
                    ++idx;
                }
                while (idx < structs.size()) {
                    s = structs[idx++];
                    if (s->clock >= end) break;
                    if (!s->deleted()) {
                        // The item reaches past the range: its tail is cut off first and becomes
                        // the next entry, where the clock test ends the loop.
                        if (end < std::uint64_t(s->clock) + s->length) split(txn, s, static_cast<Clock>(end - s->clock));
                        remove(txn, s);
                    }
                }
            } else {
                unapplied.add(client, r.clock, r.length);
            }
        }
    }
    return unapplied;
}

// Walks the structs depth first over their dependencies with an explicit stack. What cannot be
// satisfied yet is parked in rest and merged into the pending update, then deletions are applied,
// and older pending structs are tried again if this update brought what they lacked.
void Internals::apply_parsed(Transaction& txn, ParsedUpdate update) {
    Doc& doc = *txn.doc_;
    // A later section of the same client replaces an earlier one, as peers read it.
    std::map<ClientId, Refs> refs;
    for (auto& sec : update.sections) {
        if (sec.structs.empty()) continue;
        refs[sec.client] = Refs{std::move(sec.structs), 0};
    }
    std::vector<ClientId> order;
    for (const auto& kv : refs) order.push_back(kv.first);  // ascending; taken from the back

    std::map<ClientId, std::vector<ParsedStruct>> rest;
    StateVector missing;
    // Keeps the lowest clock per client, since pending structs are retried as soon as the state
    // passes any noted clock.
    auto note_missing = [&](ClientId c, Clock clock) {
        auto it = missing.find(c);
        if (it == missing.end() || it->second > clock) missing[c] = clock;
    };
    std::vector<std::pair<ClientId, std::size_t>> stack;  // (client, index in its refs)
    // Everything on the stack waits, directly or through others, for the struct that failed, so
    // each client's structs from there on are set aside together.
    auto park_stack = [&] {
        for (auto [client, idx] : stack) {
            auto r = refs.find(client);
            if (r != refs.end()) {
                auto& list = r->second.structs;
                auto& target = rest[client];
                // A client can be on the stack twice when clients depend on each other. Its lower
                // entry comes first and has the smaller index, and the later entry then finds its
                // refs erased.
                std::size_t from = std::min(idx, r->second.next);
                target.assign(std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(from)),
                              std::make_move_iterator(list.end()));
                refs.erase(r);
            }
            std::erase(order, client);
        }
        stack.clear();
    };
    std::map<ClientId, Clock> local_state;
    // Caches the state per client; the main loop must raise the entry itself after each
    // integration.
    auto known = [&](ClientId c) {
        auto it = local_state.find(c);
        if (it != local_state.end()) return it->second;
        return local_state[c] = state(doc, c);
    };

    auto next_target = [&]() -> Refs* {
        while (!order.empty()) {
            auto it = refs.find(order.back());
            if (it != refs.end() && it->second.next < it->second.structs.size()) return &it->second;
            order.pop_back();
        }
        return nullptr;
    };

    Refs* target = next_target();
    std::optional<std::pair<ClientId, std::size_t>> head;
    // Taking a struct as head also advances next, so no struct is handed out twice.
    if (target) head = {target->structs[0].client, target->next++};
    while (head) {
        auto [client, idx] = *head;
        auto rit = refs.find(client);
        if (rit != refs.end()) {
            ParsedStruct& s = rit->second.structs[idx];
            // A Skip struct marks a gap and does not raise the state, so whatever follows it fails
            // the clock test below and is parked.
            if (s.kind != ParsedStruct::Skip) {
                Clock local = known(client);
                if (s.clock > local) {
                    stack.emplace_back(client, idx);
                    // For a struct at clock 7 with a state of 4 this notes 6, so the retry waits
                    // until the state is at least 7.
                    note_missing(client, s.clock - 1);
                    park_stack();
                } else if (auto dep = missing_dependency(doc, s)) {
                    stack.emplace_back(client, idx);
                    auto dr = refs.find(*dep);
                    if (dr == refs.end() || dr->second.next >= dr->second.structs.size()) {
                        // Nothing left in this update can help. Noting the present state means
                        // that any growth of that client triggers a retry.
                        note_missing(*dep, state(doc, *dep));
                        park_stack();
                    } else {
                        // One struct of the dependency goes first; the waiting struct is then
                        // popped off the stack and checked anew.
                        head = std::pair{*dep, dr->second.next++};
                        continue;
                    }
                } else if (s.end() > local) {
                    integrate_struct(txn, s, local - s.clock);
                    local_state[client] = s.end();
                }
            }
        }
        // Next head: unwind the stack, then continue with the current client, then the next one.
        head.reset();
        if (!stack.empty()) {
            head = stack.back();
            stack.pop_back();
        } else {
            target = next_target();
            if (target) {
                const auto index = target->next++;
                head = {target->structs[index].client, index};
            }
        }
    }

    bool retry = false;
    if (!rest.empty() || doc.pending_) {
        ParsedUpdate rest_update;
        for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
            if (it->second.empty()) continue;
            rest_update.sections.push_back({it->first, std::move(it->second)});
        }
        if (doc.pending_) {
            // The state has passed a noted clock, so the older pending structs may now fit.
            for (const auto& [c, clock] : doc.pending_missing_)
                if (clock < state(doc, c)) {
                    retry = true;
                    break;
                }
            if (!rest_update.sections.empty()) {
                for (const auto& [c, clock] : doc.pending_missing_) note_missing(c, clock);
                doc.pending_missing_ = missing;
                Bytes merged = merge_parsed_updates({doc.pending_.get(), &rest_update});
                doc.pending_ = std::make_unique<ParsedUpdate>(parse_update(merged.data(), merged.size()));
            }
        } else if (!rest_update.sections.empty()) {
            // Stored as a peer stores it: encoded and read back, so later merges see the same structs.
            Bytes enc = encode_parsed_update(rest_update);
            doc.pending_ = std::make_unique<ParsedUpdate>(parse_update(enc.data(), enc.size()));
            doc.pending_missing_ = missing;
        }
    }

    // Deletions come after the structs, because an update may delete items that it also carries.
    DeleteSet unapplied = apply_delete_set(txn, update.delete_set);
    if (!doc.pending_ds_.empty()) {
        DeleteSet old = std::move(doc.pending_ds_);
        doc.pending_ds_ = DeleteSet{};
        // Deletions kept from earlier updates may now find their structs; what is still out of
        // reach joins the new leftovers.
        DeleteSet unapplied2 = apply_delete_set(txn, old);
        for (auto& [c, ranges] : unapplied2.clients)
            for (auto& r : ranges) unapplied.add(c, r.clock, r.length);
        unapplied.sort_and_merge();
    }
    doc.pending_ds_ = std::move(unapplied);

    if (retry) {
        // pending_ is empty during this call, so the nested run cannot set retry and the recursion
        // goes one level deep. Structs that still do not fit are parked afresh.
        auto pending = std::move(doc.pending_);
        doc.pending_missing_.clear();
        apply_parsed(txn, std::move(*pending));
    }
}

Result<Ok> Doc::apply_update(const std::uint8_t* data, std::size_t size, std::string origin) {
    ParsedUpdate parsed;
    try {
        parsed = parse_update(data, size);
        validate(parsed);
    } catch (const DecodeError& e) {
        return Error{std::string("malformed update: ") + e.what()};
    }
    auto run = [&](Transaction& txn) { Internals::apply_parsed(txn, std::move(parsed)); };
    // Inside an open transaction the update joins it. The outer call then finishes it and notifies
    // the observers, and this call's origin is not used.
    if (current_) {
        run(*current_);
        return Ok{};
    }
    Transaction txn(this, false, std::move(origin));
    current_ = &txn;
    try {
        run(txn);
    } catch (const DecodeError& e) {
        // Structs integrated before the error stay, so the transaction is still finished. current_
        // must be cleared because txn lives on this stack frame.
        Internals::finish(txn);
        current_ = nullptr;
        return Error{std::string("update could not be applied: ") + e.what()};
    }
    Internals::finish(txn);
    current_ = nullptr;
    if (txn.has_changes() || !txn.changed_.empty()) {
        // The list is copied so that a callback can add or remove observers without disturbing the
        // loop.
        auto observers = observers_;
        for (auto& [h, cb] : observers) cb(txn);
    }
    run_format_cleanup();
    return Ok{};
}

Result<Ok> Doc::apply_update(const Bytes& update, std::string origin) {
    return apply_update(update.data(), update.size(), std::move(origin));
}

}  // namespace crdt
