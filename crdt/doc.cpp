/*
 * Holds the document's store and changes it through transactions. Each client has a vector of
 * items in clock order without gaps, and the same items are linked left and right into the lists
 * and key chains of their parent types. Local edits and decoded updates both go through integrate,
 * which places an item among concurrent ones, and through remove, which marks items deleted.
 * finish then closes the transaction by collecting deleted content and merging neighbours; only
 * after that are observers called and formatting cleaned up. Encoding reads the same vectors back
 * out.
 */
#include "crdt/doc.h"

#include <algorithm>
#include <random>
#include <unordered_set>

#include "crdt/internals.h"
#include "crdt/list_index.h"

namespace crdt {

// ---- item pool --------------------------------------------------------------------------------

// Items are many and small: allocate them in blocks and recycle them through a free list.
struct Doc::Pool {
    // Blocks grow from small (most documents are small) to a fixed upper size.
    static constexpr std::size_t max_block = 4096;
    // Blocks are not resized once made, so item pointers stay valid while the pool lives.
    std::vector<std::unique_ptr<Item[]>> blocks;
    // Size of the newest block. It starts equal to used_in_last, which makes the first alloc
    // create a block.
    std::size_t block_size = 0;
    std::size_t used_in_last = 0;
    Item* free_list = nullptr;  // linked through Item::right
};

Item* Internals::alloc(Doc& doc) {
    auto& p = *doc.pool_;
    Item* it;
    // Recycled items go first. New blocks hold 32, 64, 128 items and so on up to max_block.
    if (p.free_list) {
        it = p.free_list;
        p.free_list = it->right;
    } else {
        if (p.used_in_last == p.block_size) {
            p.block_size = p.block_size == 0 ? 32 : std::min(p.block_size * 2, Doc::Pool::max_block);
            p.blocks.push_back(std::make_unique<Item[]>(p.block_size));
            p.used_in_last = 0;
        }
        it = &p.blocks.back()[p.used_in_last++];
    }
    *it = Item{};
    return it;
}

// The caller must already have unlinked the item from its list, its key slot and the client's
// vector, since the next alloc may hand it out again.
void Internals::release(Doc& doc, Item* it) {
    delete it->payload;
    it->payload = nullptr;
    it->right = doc.pool_->free_list;
    doc.pool_->free_list = it;
}

// ---- ids --------------------------------------------------------------------------------------

namespace {
std::mt19937_64& rng() {
    // Each thread seeds its own generator on first use, so calls need no lock.
    thread_local std::mt19937_64 gen = [] {
        std::uint64_t seed = 0x9e3779b97f4a7c15ull;
        try {
            std::random_device rd;
            seed = (std::uint64_t(rd()) << 32) ^ rd();
        } catch (...) {
        }
        return std::mt19937_64(seed);
    }();
    return gen;
}
}  // namespace

// Dropping 11 of 64 random bits leaves 53, the widest integers that a double holds without gaps.
ClientId random_client_id() { return rng()() >> 11; }

std::string random_uuid_v4() {
    static const char* hex = "0123456789abcdef";
    std::uint64_t a = rng()(), b = rng()();
    std::string s;
    for (int i = 0; i < 32; ++i) {
        std::uint64_t word = i < 16 ? a : b;
        int nib = static_cast<int>((word >> ((i % 16) * 4)) & 15);
        // Digit 12 is the version. Digit 16 keeps two random bits below a fixed 10, so it is 8, 9,
        // a or b: a drawn 14 gives 8 | 2 = 10, written a.
        if (i == 12) nib = 4;
        if (i == 16) nib = 8 | (nib & 3);
        if (i == 8 || i == 12 || i == 16 || i == 20) s += '-';
        s += hex[nib];
    }
    return s;
}

// ---- store ------------------------------------------------------------------------------------

Clock Internals::state(const Doc& doc, ClientId client) {
    auto it = doc.clients_.find(client);
    if (it == doc.clients_.end() || it->second.empty()) return 0;
    const Item* last = it->second.back();
    return last->clock + last->length;
}

// Finds the struct that covers clock, which may start before it. structs must not be empty, as hi
// would wrap below zero.
std::size_t Internals::find_index(const std::vector<Item*>& structs, Clock clock) {
    std::size_t lo = 0, hi = structs.size() - 1;
    const Item* mid = structs[hi];
    if (mid->clock == clock) return hi;
    // Guess by interpolation first: clocks grow almost evenly.
    std::size_t guess = static_cast<std::size_t>((double(clock) / double(mid->clock + mid->length - 1 + 1)) * hi);
    // With hi at 10 and a last struct ending at 100, clock 50 gives the guess 5. A clock past the
    // end would give more than hi, hence the limit.
    guess = std::min(guess, hi);
    while (lo <= hi) {
        mid = structs[guess];
        if (mid->clock <= clock) {
            if (clock < mid->clock + mid->length) return guess;
            lo = guess + 1;
        } else {
            // The indexes are unsigned, so guess - 1 would wrap at zero.
            if (guess == 0) break;
            hi = guess - 1;
        }
        guess = (lo + hi) / 2;
    }
    throw DecodeError("clock not in store");
}

// Returns the item that contains the id, not necessarily one that starts there, and null for ids
// the store does not hold yet.
Item* Doc::find_item(Id id) const {
    auto it = clients_.find(id.client);
    if (it == clients_.end() || it->second.empty()) return nullptr;
    if (id.clock >= Internals::state(*this, id.client)) return nullptr;
    return it->second[Internals::find_index(it->second, id.clock)];
}

// Appends without a check: the struct must start exactly at the client's state, since state and
// find_index rely on ordered, gapless clocks.
void Internals::add_struct(Doc& doc, Item* it) {
    auto& v = doc.clients_[it->client];
    v.push_back(it);
}

// Cuts an item in two. left keeps the first diff units, so diff must lie between 1 and length - 1.
// An item at clock 10 with length 5 and diff 2 leaves 10 to 11 in left and 12 to 14 in the
// returned item.
Item* Internals::split(Transaction& txn, Item* left, Clock diff) {
    Doc& doc = *txn.doc_;
    Item* right = alloc(doc);
    right->client = left->client;
    right->clock = left->clock + diff;
    right->length = left->length - diff;
    // The tail names the unit just before it as origin and shares the right origin, which is the
    // pattern try_merge looks for when it joins the halves again.
    right->set_origin(Id{left->client, left->clock + diff - 1});
    right->set_right_origin(left->right_origin());
    right->left = left;
    right->right = left->right;
    right->parent = left->parent;
    right->parent_sub = left->parent_sub;
    right->ref = left->ref;
    right->flags = static_cast<std::uint8_t>(right->flags | (left->flags & (Item::Deleted | Item::Countable)));
    if (left->payload) right->payload = new Payload(split_payload(*left->payload, left->ref, diff));
    left->length = diff;
    left->right = right;
    if (right->right) right->right->left = right;
    // A key's slot holds the last item of its chain, so it must move on to the tail when left was
    // that item.
    if (right->parent_sub && !right->right) right->parent->map_[*right->parent_sub] = right;
    if (!right->parent_sub && right->parent && right->parent->index_) {
        right->parent->index_->update(left);
        right->parent->index_->insert_after(left, right);
    }
    auto& structs = doc.clients_[left->client];
    std::size_t idx = find_index(structs, left->clock);
    structs.insert(structs.begin() + static_cast<std::ptrdiff_t>(idx) + 1, right);
    // finish tries to join these again, so a cut that proved unnecessary does not stay in the
    // store.
    txn.merge_structs_.push_back(right);
    return right;
}

// Returns the item that starts exactly at id, splitting if needed. For an item over 10 to 14 and
// id 12 that is the new tail 12 to 14. A Gc range comes back whole, so callers must check for it.
Item* Internals::clean_start(Transaction& txn, Id id) {
    auto& structs = txn.doc_->clients_[id.client];
    Item* s = structs[find_index(structs, id.clock)];
    if (s->clock < id.clock && !s->is_gc()) return split(txn, s, id.clock - s->clock);
    return s;
}

// The counterpart for ends: with the same item and id 12 it cuts after three units and returns 10
// to 12.
Item* Internals::clean_end(Transaction& txn, Id id) {
    auto& structs = txn.doc_->clients_[id.client];
    Item* s = structs[find_index(structs, id.clock)];
    if (id.clock != s->clock + s->length - 1 && !s->is_gc()) split(txn, s, id.clock - s->clock + 1);
    return s;
}

// Returns a pointer to the key inside map_, which items share as parent_sub without owning it. The
// entry must therefore outlive them, even when it has no value. map_order_ records the order in
// which keys first appeared.
const std::string* Internals::map_key(Type* t, const std::string& key) {
    auto [it, inserted] = t->map_.try_emplace(key, nullptr);
    if (inserted) t->map_order_.push_back(&it->first);
    return &it->first;
}

Type* Internals::new_type(Doc& doc, TypeRef ref, const std::string& name) { return new Type(&doc, ref, name); }

Type* Internals::root(Doc& doc, const std::string& name) {
    auto it = doc.root_index_.find(name);
    if (it != doc.root_index_.end()) return it->second;
    // A root that an update names before the program asks for it has no known kind yet; Doc::get
    // sets it later.
    auto t = std::make_unique<Type>(&doc, TypeRef::Unknown, name);
    Type* raw = t.get();
    doc.roots_.emplace_back(name, std::move(t));
    doc.root_index_[name] = raw;
    return raw;
}

// ---- items ------------------------------------------------------------------------------------

void Internals::add_changed(Transaction& txn, Type* type, const std::string* sub) {
    Item* item = type->item_;
    if (item) {
        auto it = txn.before_state_.find(item->client);
        Clock before = it == txn.before_state_.end() ? 0 : it->second;
        // A type that was created in this transaction or is deleted is not reported by itself; its
        // parent's change covers it. Roots have no item and skip this test.
        if (!(item->clock < before && !item->deleted())) return;
    }
    // An empty optional stands for a change in the list part, a string for the key that changed.
    txn.changed_[type].insert(sub ? std::optional<std::string>(*sub) : std::nullopt);
}

// Puts an item into its parent's list or key chain so that all peers reach the same order,
// whatever order the items arrive in. The caller has set ids, origins, parent, payload and the
// neighbours it knows of.
void Internals::integrate(Transaction& txn, Item* it) {
    Doc& doc = *txn.doc_;
    Type* parent = it->parent;
    const std::string* sub = it->parent_sub;
    Item* left = it->left;
    Item* right = it->right;
    // If left and right are still adjacent, or right is still first and there is no left, nothing
    // was inserted in between and the search can be skipped.
    if ((!left && (!right || right->left)) || (left && left->right != right)) {
        Item* o;
        if (left) {
            o = left->right;
        } else if (sub) {
            o = parent->map_[*sub];
            while (o && o->left) o = o->left;
        } else {
            o = parent->start_;
        }
        // before_origin collects every item passed so far; conflicting holds only those passed
        // since left last moved.
        std::unordered_set<Item*> conflicting, before_origin;
        while (o && o != right) {
            before_origin.insert(o);
            conflicting.insert(o);
            if (it->origin() == o->origin()) {
                // Among items with the same origin the lower client id goes first. If clients 1
                // and 2 insert at one spot, 2 moves past 1, while 1 stops before 2, so both
                // arrival orders give 1, 2.
                if (o->client < it->client) {
                    left = o;
                    conflicting.clear();
                } else if (it->right_origin() == o->right_origin()) {
                    break;
                }
            } else if (o->origin() && before_origin.count(doc.find_item(*o->origin()))) {
                // o hangs on an item already passed. If that item is settled to the left of the
                // new one, o belongs there as well; otherwise it stays undecided with the item it
                // follows.
                if (!conflicting.count(doc.find_item(*o->origin()))) {
                    left = o;
                    conflicting.clear();
                }
            } else {
                // The origin of o lies before the scanned stretch, so neither o nor what follows
                // can belong between left and the new item.
                break;
            }
            o = o->right;
        }
        it->left = left;
    }
    if (it->left) {
        it->right = it->left->right;
        it->left->right = it;
    } else {
        Item* r;
        if (sub) {
            // Without a left neighbour the item goes to the front of the key's chain, and the slot
            // gives only its last item, hence the walk back.
            r = parent->map_[*sub];
            while (r && r->left) r = r->left;
        } else {
            r = parent->start_;
            parent->start_ = it;
        }
        it->right = r;
    }
    if (it->right) {
        it->right->left = it;
    } else if (sub) {
        // The last item of a chain is the key's current value, so the value it follows is deleted.
        parent->map_[*sub] = it;
        if (it->left) remove(txn, it->left);
    }
    if (!sub) {
        if (counted(it)) parent->length_ += it->length;
        if (parent->index_) parent->index_->insert_after(it->left, it);
    }
    // Only now does the client's state grow to include the item.
    add_struct(doc, it);
    if (it->ref == ContentRef::Type) {
        auto& tc = std::get<TypeContent>(*it->payload);
        // A payload may arrive with only the kind and name of a nested type; the type object is
        // then made here.
        if (!tc.type) tc.type.reset(new_type(doc, tc.ref, tc.name));
        tc.type->item_ = it;
    } else if (it->ref == ContentRef::Format) {
        parent->has_formatting_ = true;
        parent->formats_seen_ = true;
        parent->markers_.reset();
    }
    add_changed(txn, parent, sub);
    // An item is deleted at once if its parent is already deleted or if a later value for the same
    // key stands to its right.
    if ((parent->item_ && parent->item_->deleted()) || (sub && it->right)) remove(txn, it);
}

// Deleting a type deletes everything inside it, depth first in document order. An explicit
// stack keeps deeply nested content from exhausting the call stack.
void Internals::remove(Transaction& txn, Item* root) {
    // Tells whether the item existed before this transaction.
    auto before = [&](Item* x) {
        auto b = txn.before_state_.find(x->client);
        return x->clock < (b == txn.before_state_.end() ? 0 : b->second);
    };
    // Marks one item as deleted with all the bookkeeping and returns its nested type, if it has
    // one, for the loop below to descend into.
    auto mark = [&](Item* it) -> Type* {
        Type* parent = it->parent;
        if (it->countable() && !it->parent_sub) parent->length_ -= it->length;
        it->flags |= Item::Deleted;
        // Must come before the add below, which creates the client's entry; delete_order_ keeps
        // the order in which clients were first touched.
        if (!txn.delete_set_.clients.count(it->client)) txn.delete_order_.push_back(it->client);
        txn.delete_set_.add(it->client, it->clock, it->length);
        add_changed(txn, parent, it->parent_sub);
        if (!it->parent_sub && parent->index_) parent->index_->update(it);
        return it->ref == ContentRef::Type ? it->type() : nullptr;
    };
    // Progress through one type: first its list through next, then its keys through key, an index
    // into map_order_.
    struct Frame {
        Type* type;
        Item* next;
        std::size_t key;
    };
    if (root->deleted()) return;
    std::vector<Frame> stack;
    if (Type* t = mark(root)) stack.push_back({t, t->start_, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        Item* c;
        if (f.next) {
            c = f.next;
            // Advanced before anything is pushed, because push_back may move the frames and leave
            // f dangling.
            f.next = c->right;
        } else if (f.key < f.type->map_order_.size()) {
            // Only the current value is visited; integrate has already deleted the values it
            // replaced.
            c = f.type->map_[*f.type->map_order_[f.key++]];
            if (!c) continue;
        } else {
            // Changes inside a deleted type need no report, so its entry is dropped once its
            // content is done.
            txn.changed_.erase(f.type);
            stack.pop_back();
            continue;
        }
        if (!c->deleted()) {
            if (Type* t = mark(c)) stack.push_back({t, t->start_, 0});
        } else if (before(c)) {
            // It was deleted earlier and may now equal its newly deleted neighbours, so finish
            // gets a chance to merge it.
            txn.merge_structs_.push_back(c);
        }
    }
}

// Frees the content of a deleted item and of everything inside it. The item itself stays in its
// parent's list as a Deleted placeholder, because others may name it as origin; items inside a
// collected type lose their links and become bare Gc ranges.
void Internals::gc(Doc& doc, Item* root, bool root_parent_gced) {
    std::vector<std::pair<Item*, bool>> work{{root, root_parent_gced}};
    while (!work.empty()) {
        auto [it, parent_gced] = work.back();
        work.pop_back();
        if (it->ref == ContentRef::Type) {
            Type* t = it->type();
            // All children are queued before any is changed, since handling one clears the links
            // this walk follows.
            for (Item* c = t->start_; c; c = c->right) work.emplace_back(c, true);
            t->start_ = nullptr;
            for (const std::string* k : t->map_order_)
                for (Item* c = t->map_[*k]; c; c = c->left) work.emplace_back(c, true);
            // The entries stay with empty values because items point to their keys.
            for (auto& kv : t->map_) kv.second = nullptr;
            t->index_.reset();
            t->markers_.reset();
            // The type object outlives its content: callers may still hold handles to it.
            t->collected_ = true;
            t->length_ = 0;
            // The type must leave the payload before the delete below, which would destroy it.
            doc.collected_types_.push_back(std::move(std::get<TypeContent>(*it->payload).type));
        }
        delete it->payload;
        it->payload = nullptr;
        if (parent_gced) {
            // Becomes a plain garbage-collected range in the store.
            it->ref = ContentRef::Gc;
            it->flags = Item::Deleted;
            it->left = it->right = nullptr;
            it->parent = nullptr;
            it->parent_sub = nullptr;
            it->chunk = nullptr;
        } else {
            it->ref = ContentRef::Deleted;
            // A placeholder no longer counts towards lengths.
            it->flags &= static_cast<std::uint8_t>(~Item::Countable);
        }
    }
}

// Appends right to left if the two continue each other. On success the caller must drop and
// release right; on failure both are unchanged.
bool Internals::try_merge(Item* left, Item* right) {
    if (left->is_gc() || right->is_gc()) {
        // Gc ranges carry no links to compare. The caller passes neighbours from one client's
        // vector, so their clocks already meet.
        if (!(left->is_gc() && right->is_gc())) return false;
        left->length += right->length;
        return true;
    }
    if (left->ref != right->ref || left->right != right || left->client != right->client ||
        left->clock + left->length != right->clock || left->deleted() != right->deleted())
        return false;
    // Merging discards right's own origin, so it must be the one that split would give back.
    if (right->origin() != std::optional<Id>(left->last_id()) || left->right_origin() != right->right_origin())
        return false;
    switch (left->ref) {
        case ContentRef::String: std::get<std::string>(*left->payload) += std::get<std::string>(*right->payload); break;
        case ContentRef::Any:
        case ContentRef::Json: {
            auto& a = std::get<std::vector<Any>>(*left->payload);
            auto& b = std::get<std::vector<Any>>(*right->payload);
            a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
            break;
        }
        case ContentRef::Deleted: break;
        default: return false;
    }
    Type* parent = left->parent;
    ListIndex* index = parent && !left->parent_sub ? parent->index_.get() : nullptr;
    // Done while the index still knows both items; left is updated once its length has grown.
    if (index) index->erase(right);
    if (parent && parent->markers_ && !left->parent_sub) {
        for (auto& m : *parent->markers_)
            if (m.p == right) {
                m.p = left;
                // The marker held the position where right starts and must now hold that of left.
                // With right at 7 and left of length 3 it becomes 4, so this must run before left
                // grows.
                if (counted(left)) m.index -= left->length;
            }
    }
    left->right = right->right;
    if (left->right) left->right->left = left;
    left->length += right->length;
    if (index) index->update(left);
    return true;
}

// Merges the struct at pos into its left neighbours as far as they allow and returns how many
// structs vanished. Later indexes shift down by that number.
std::size_t Internals::merge_left_run(Doc& doc, std::vector<Item*>& structs, std::size_t pos) {
    std::size_t i = pos;
    for (; i > 0; --i) {
        Item* left = structs[i - 1];
        Item* right = structs[i];
        if (left->deleted() == right->deleted() && left->is_gc() == right->is_gc() && try_merge(left, right)) {
            if (right->parent_sub && right->parent) {
                auto& slot = right->parent->map_[*right->parent_sub];
                // The slot would otherwise keep pointing to an item that is released below.
                if (slot == right) slot = left;
            }
            continue;
        }
        break;
    }
    std::size_t merged = pos - i;
    if (merged) {
        // Freed only after the loop, which still reads them. With pos 5 and a stop at i 3, structs
        // 4 and 5 go in a single erase.
        for (std::size_t k = i + 1; k <= pos; ++k) release(doc, structs[k]);
        structs.erase(structs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      structs.begin() + static_cast<std::ptrdiff_t>(pos) + 1);
    }
    return merged;
}

Item* Internals::new_local_item(Transaction& txn, Type* parent, Item* left, Item* right, const std::string* sub,
                                ContentRef ref, Payload* payload, Clock length) {
    Doc& doc = *txn.doc_;
    Item* it = alloc(doc);
    it->client = doc.client_id_;
    // Takes the next free clock of the local client. integrate must therefore run before another
    // local item is made, or both would get the same clock.
    it->clock = state(doc, doc.client_id_);
    it->length = length;
    // The present neighbours are stored as ids, which lets peers find the same spot even after
    // concurrent inserts.
    if (left) it->set_origin(left->last_id());
    if (right) it->set_right_origin(right->id());
    it->left = left;
    it->right = right;
    it->parent = parent;
    it->parent_sub = sub;
    it->ref = ref;
    it->payload = payload;
    if (is_countable(ref)) it->flags |= Item::Countable;
    integrate(txn, it);
    return it;
}

// ---- transactions -----------------------------------------------------------------------------

Transaction::Transaction(Doc* doc, bool local, std::string origin)
    : doc_(doc), local_(local), origin_(std::move(origin)), before_state_(doc->state_vector()) {}

// Meaningful only after finish, which sets after_state_.
bool Transaction::has_changes() const { return !delete_set_.empty() || before_state_ != after_state_; }

// Writes what a receiver with state vector from lacks: a count of clients, then for each its
// struct count, id, first clock and structs.
void Internals::write_structs(const Doc& doc, Encoder& e, const StateVector& from) {
    StateVector sm;
    for (const auto& [client, structs] : doc.clients_) {
        if (structs.empty()) continue;
        Clock st = state(doc, client);
        auto f = from.find(client);
        // A client unknown to the receiver is sent from the beginning; clients on which it is up
        // to date are left out.
        if (f == from.end()) sm[client] = 0;
        else if (st > f->second) sm[client] = f->second;
    }
    e.write_var_uint(sm.size());
    for (const auto& [client, clock0] : sm) {
        const auto& structs = doc.clients_.at(client);
        Clock clock = std::max(clock0, structs[0]->clock);
        std::size_t start = find_index(structs, clock);
        e.write_var_uint(structs.size() - start);
        e.write_var_uint(client);
        e.write_var_uint(clock);
        for (std::size_t i = start; i < structs.size(); ++i) {
            const Item* s = structs[i];
            // Only the first struct can be partly known. With a struct at clock 10 and a receiver
            // at 12, offset is 2 and the origin written below is clock 11 of the same client.
            Clock offset = i == start ? clock - s->clock : 0;
            if (s->is_gc()) {
                e.write_u8(0);
                e.write_var_uint(s->length - offset);
                continue;
            }
            std::optional<Id> origin = offset > 0 ? std::optional<Id>(Id{s->client, s->clock + offset - 1}) : s->origin();
            auto ro = s->right_origin();
            // The low bits give the kind of content, and the three high bits tell the reader which
            // optional fields to expect.
            e.write_u8(static_cast<std::uint8_t>(static_cast<std::uint8_t>(s->ref) | (origin ? 0x80 : 0) |
                                                 (ro ? 0x40 : 0) | (s->parent_sub ? 0x20 : 0)));
            if (origin) e.write_var_uint(origin->client), e.write_var_uint(origin->clock);
            if (ro) e.write_var_uint(ro->client), e.write_var_uint(ro->clock);
            // With either origin present the reader takes the parent from that neighbour, so
            // parent and key are written only when both are absent.
            if (!origin && !ro) {
                const Type* p = s->parent;
                if (!p->item_) {
                    // 1 announces a root by name, 0 a nested type by the id of its item.
                    e.write_var_uint(1);
                    e.write_string(p->name_);
                } else {
                    e.write_var_uint(0);
                    e.write_var_uint(p->item_->client);
                    e.write_var_uint(p->item_->clock);
                }
                if (s->parent_sub) e.write_string(*s->parent_sub);
            }
            encode_content(e, s->ref, s->payload, s->length, offset);
        }
    }
}

Bytes Transaction::encode_update() const {
    Encoder e;
    Internals::write_structs(*doc_, e, before_state_);
    delete_set_.encode(e);
    return e.take();
}

// Closes a transaction. The order matters: ranges are sorted before they are walked, formatting is
// planned while deleted items still show their content, and content is collected before merging so
// that placeholders can join.
void Internals::finish(Transaction& txn) {
    Doc& doc = *txn.doc_;
    txn.delete_set_.sort_and_merge();
    txn.after_state_ = doc.state_vector();
    if (!txn.local_) {
        // Changes from peers shift positions, so cached markers in the touched types no longer
        // hold.
        for (auto& [type, keys] : txn.changed_)
            if (type->markers_ && !(type->item_ && type->item_->deleted())) type->markers_->clear();
        plan_format_cleanup(txn);
    }
    // Drop the content of what this transaction deleted.
    if (doc.gc_) {
        for (const auto& [client, ranges] : txn.delete_set_.clients) {
            auto& structs = doc.clients_[client];
            for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
                std::uint64_t end = std::uint64_t(r->clock) + r->length;
                for (std::size_t si = find_index(structs, r->clock); si < structs.size() && structs[si]->clock < end; ++si) {
                    Item* s = structs[si];
                    if (!s->is_gc() && s->deleted()) gc(doc, s, false);
                }
            }
        }
    }
    // Join neighbours that the deletions made alike.
    for (const auto& [client, ranges] : txn.delete_set_.clients) {
        auto& structs = doc.clients_[client];
        for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
            if (structs.empty()) break;
            // Starts one struct right of the range, so that this neighbour can join too, but no
            // further than the last struct.
            std::size_t si = std::min(structs.size() - 1,
                                      1 + find_index(structs, static_cast<Clock>(std::uint64_t(r->clock) + r->length - 1)));
            while (si > 0 && structs[si]->clock >= r->clock) {
                // Steps over the merged run. If the struct at 6 takes in two neighbours, the
                // result sits at 4 and the next try is at 3.
                std::size_t step = 1 + merge_left_run(doc, structs, si);
                if (step > si) break;
                si -= step;
            }
        }
    }
    // Join the new structs with their predecessors.
    for (const auto& [client, after] : txn.after_state_) {
        auto b = txn.before_state_.find(client);
        Clock before = b == txn.before_state_.end() ? 0 : b->second;
        if (before == after) continue;
        auto& structs = doc.clients_[client];
        // Starts at index 1 or later, since the first struct has no predecessor.
        std::size_t first = std::max<std::size_t>(find_index(structs, before), 1);
        for (std::size_t i = structs.size() - 1; i >= first;) {
            std::size_t step = 1 + merge_left_run(doc, structs, i);
            if (i < step) break;
            i -= step;
        }
    }
    // Join the halves of items split during the transaction.
    std::vector<Id> split_ids;
    split_ids.reserve(txn.merge_structs_.size());
    // release leaves client and clock in place, so items that the passes above merged away still
    // yield their ids.
    for (Item* it : txn.merge_structs_) split_ids.push_back(it->id());
    // Ids are taken up front: merging frees items.
    for (auto k = split_ids.size(); k-- > 0;) {
        Id id = split_ids[k];
        auto& structs = doc.clients_[id.client];
        std::size_t pos = find_index(structs, id.clock);
        // More than one merge means that the item itself has also gone into its left neighbour, so
        // nothing remains to try.
        if (pos + 1 < structs.size() && merge_left_run(doc, structs, pos + 1) > 1) continue;
        if (pos > 0) merge_left_run(doc, structs, pos);
    }
}

void Doc::transact(const std::function<void(Transaction&)>& fn, std::string origin) {
    // A nested call joins the open transaction: it is finished and reported once, by the outermost
    // call, and the inner origin is not used.
    if (current_) {
        fn(*current_);
        return;
    }
    Transaction txn(this, true, std::move(origin));
    current_ = &txn;
    try {
        fn(txn);
    } catch (...) {
        // There is no rollback. What fn did before it threw stays, so the store is brought into
        // order before the exception goes on.
        Internals::finish(txn);
        current_ = nullptr;
        throw;
    }
    Internals::finish(txn);
    // Cleared before the observers run, so a callback that edits the document opens a transaction
    // of its own.
    current_ = nullptr;
    if (txn.has_changes() || !txn.changed_.empty()) {
        auto observers = observers_;
        for (auto& [h, cb] : observers) cb(txn);
    }
    run_format_cleanup();
}

// Only notes which texts need cleaning after a remote change. The edits wait for
// run_format_cleanup, since this transaction is already closing.
void Internals::plan_format_cleanup(Transaction& txn) {
    Doc& doc = *txn.doc_;
    bool wanted = false;
    for (const auto& [type, keys] : txn.changed_)
        if ((type->ref_ == TypeRef::Text || type->ref_ == TypeRef::XmlText) && type->has_formatting_ && !type->deleted())
            wanted = true;
    if (!wanted) return;
    Doc::FormatCleanup plan;
    auto add_full = [&](Type* t) {
        if (std::find(plan.full.begin(), plan.full.end(), t) == plan.full.end()) plan.full.push_back(t);
    };
    // Visits each struct that overlaps clocks from up to, but not including, to. The first one may
    // begin before from.
    auto overlapping = [&](ClientId client, Clock from, Clock to, auto&& fn) {
        auto it = doc.clients_.find(client);
        if (it == doc.clients_.end() || it->second.empty() || from >= to) return;
        auto& structs = it->second;
        for (std::size_t i = find_index(structs, from); i < structs.size() && structs[i]->clock < to; ++i) fn(structs[i]);
    };
    // New formatting anywhere in a text asks for a full pass over it.
    for (const auto& [client, after] : txn.after_state_) {
        auto b = txn.before_state_.find(client);
        Clock before = b == txn.before_state_.end() ? 0 : b->second;
        overlapping(client, before, after, [&](Item* it) {
            if (!it->is_gc() && !it->deleted() && it->ref == ContentRef::Format) add_full(it->parent);
        });
    }
    // Deletions leave gaps whose formatting may now be pointless.
    for (ClientId client : txn.delete_order_) {
        auto ranges = txn.delete_set_.clients.find(client);
        if (ranges == txn.delete_set_.clients.end()) continue;
        for (const auto& r : ranges->second)
            overlapping(client, r.clock, static_cast<Clock>(std::uint64_t(r.clock) + r.length), [&](Item* it) {
                if (it->is_gc() || !it->parent || !it->parent->has_formatting_) return;
                Type* parent = it->parent;
                // A full pass covers the whole text, so its single gaps need no entry.
                if (std::find(plan.full.begin(), plan.full.end(), parent) != plan.full.end()) return;
                if (it->ref == ContentRef::Format) add_full(parent);
                else plan.gaps.push_back(it->id());
            });
    }
    doc.format_cleanup_ = std::move(plan);
}

void Doc::run_format_cleanup() {
    if (!format_cleanup_) return;
    auto plan = std::move(*format_cleanup_);
    // Cleared first: transact ends by calling this method again, which must then find nothing to
    // do.
    format_cleanup_.reset();
    transact([&](Transaction& txn) {
        for (Id id : plan.gaps)
            if (Item* it = find_item(id); it && !it->is_gc()) Internals::cleanup_contextless_gap(txn, it);
        for (Type* t : plan.full)
            if (!t->deleted()) Internals::cleanup_text_formatting(txn, t);
    });
}

int Doc::observe_after_transaction(Observer fn) {
    // Numbers keep rising, so the handle of a removed observer is not given to a later one.
    int h = next_observer_++;
    observers_.emplace_back(h, std::move(fn));
    return h;
}

void Doc::unobserve(int handle) {
    // When called from a callback this takes effect from the next transaction, as the running loop
    // uses a copy.
    std::erase_if(observers_, [&](const auto& p) { return p.first == handle; });
}

// ---- document ---------------------------------------------------------------------------------

Doc::Doc(DocOptions options)
    : client_id_(options.client_id ? (*options.client_id & max_safe_integer) : random_client_id()),
      guid_(options.guid.empty() ? random_uuid_v4() : options.guid),
      gc_(options.gc),
      pool_(std::make_unique<Pool>()) {}

Doc::~Doc() {
    // Types own nested types through their items' payloads; free payloads first.
    for (auto& [client, structs] : clients_)
        for (Item* it : structs) {
            // The items themselves belong to the pool's blocks, so only their payloads are deleted
            // here.
            delete it->payload;
            it->payload = nullptr;
        }
}

Type* Doc::get(const std::string& name, TypeRef kind) {
    Type* t = Internals::root(*this, name);
    // The first real kind stays. A later call with another kind returns the same type unchanged.
    if (t->ref_ == TypeRef::Unknown && kind != TypeRef::Unknown) {
        t->ref_ = kind;
        // What a peer's placeholder for the root learnt about formatting is lost with it; a text
        // that holds formatting then finds positions through search markers, which matters.
        t->has_formatting_ = false;
        bool formats = false;
        for (Item* it = t->start_; it && !formats; it = it->right) formats = it->ref == ContentRef::Format;
        if (formats && (kind == TypeRef::Text || kind == TypeRef::XmlText)) t->markers_.emplace();
    }
    return t;
}

Text Doc::get_text(const std::string& name) { return Text(get(name, TypeRef::Text)); }
XmlText Doc::get_xml_text(const std::string& name) { return XmlText(get(name, TypeRef::XmlText)); }
XmlFragment Doc::get_xml_fragment(const std::string& name) { return XmlFragment(get(name, TypeRef::XmlFragment)); }
XmlElement Doc::get_xml_element(const std::string& name) { return XmlElement(get(name, TypeRef::XmlElement)); }
Map Doc::get_map(const std::string& name) { return Map(get(name, TypeRef::Map)); }
Array Doc::get_array(const std::string& name) { return Array(get(name, TypeRef::Array)); }

std::vector<std::pair<std::string, Type*>> Doc::roots() const {
    std::vector<std::pair<std::string, Type*>> out;
    for (const auto& [n, t] : roots_) out.emplace_back(n, t.get());
    return out;
}

// Unlike get, this does not create a missing root.
Type* Doc::find_root(const std::string& name) const {
    auto it = root_index_.find(name);
    return it == root_index_.end() ? nullptr : it->second;
}

StateVector Doc::state_vector() const {
    StateVector sv;
    for (const auto& [client, structs] : clients_)
        if (!structs.empty()) sv[client] = structs.back()->clock + structs.back()->length;
    return sv;
}

Bytes Doc::encode_state_vector() const { return crdt::encode_state_vector(state_vector()); }

// Built anew from the items' flags, so it covers all deletions and not just those of one
// transaction.
DeleteSet Doc::delete_set() const {
    DeleteSet ds;
    for (const auto& [client, structs] : clients_) {
        std::vector<DeleteRange> ranges;
        for (std::size_t i = 0; i < structs.size(); ++i) {
            if (!structs[i]->deleted()) continue;
            Clock clock = structs[i]->clock;
            Clock len = structs[i]->length;
            while (i + 1 < structs.size() && structs[i + 1]->deleted()) len += structs[++i]->length;
            // Neighbours in the vector have adjoining clocks, so deleted structs over 3 to 4 and 5
            // to 9 become one range at 3 with length 7.
            ranges.push_back({clock, len});
        }
        if (!ranges.empty()) ds.clients[client] = std::move(ranges);
    }
    return ds;
}

Result<Bytes> Doc::try_encode_state_as_update(const Bytes& state_vector) const {
    StateVector sv;
    // Empty input means a receiver that has nothing, so the whole document is written.
    if (!state_vector.empty()) {
        auto r = crdt::decode_state_vector(state_vector);
        if (!r) return r.error();
        sv = *r;
    }
    Encoder e;
    Internals::write_structs(*this, e, sv);
    delete_set().encode(e);
    if (!has_pending()) return e.take();
    // Pending structs and deletions travel along, so that nothing received is lost.
    Bytes own = e.take();
    std::vector<ParsedUpdate> parts;
    // The merge works on parsed updates, so the document's own bytes are read back first.
    parts.push_back(parse_update(own.data(), own.size()));
    if (!pending_ds_.empty()) {
        ParsedUpdate ds_only;
        ds_only.delete_set = pending_ds_;
        parts.push_back(std::move(ds_only));
    }
    if (pending_) {
        // Pending structs are also cut down to what the receiver's state vector lacks.
        Bytes diff = diff_parsed_update(*pending_, sv);
        parts.push_back(parse_update(diff.data(), diff.size()));
    }
    std::vector<const ParsedUpdate*> ptrs;
    // Pointers are taken only once parts is complete, as a further push_back could move its
    // elements.
    for (const auto& p : parts) ptrs.push_back(&p);
    return merge_parsed_updates(ptrs);
}

Bytes Doc::encode_state_as_update(const Bytes& state_vector) const {
    auto r = try_encode_state_as_update(state_vector);
    // A malformed state vector gives empty bytes here; callers that need the reason use
    // try_encode_state_as_update.
    return r ? std::move(r).value() : Bytes{};
}

Type::~Type() = default;

Item* Type::map_item(std::string_view key) const {
    auto it = map_.find(std::string(key));
    // A key can exist without a value, because map_key registers it before any item is integrated
    // and gc empties it.
    if (it == map_.end() || !it->second || it->second->deleted()) return nullptr;
    return it->second;
}

std::vector<std::string> Type::map_keys() const {
    std::vector<std::string> out;
    // Follows the order in which keys first appeared, so a key that is deleted and set again keeps
    // its old place.
    for (const auto* k : map_order_) {
        auto it = map_.find(*k);
        if (it->second && !it->second->deleted()) out.push_back(*k);
    }
    return out;
}

}  // namespace crdt
