/*
 * Turns an index in a shared type into a position tied to an item id, and back into an index after
 * the document has changed. Creating one records the type as scope and, where it can, the id of
 * the neighbouring unit. Resolving one counts the countable units left of that item, or falls back
 * to an end of the scope type. The other functions carry positions through JSON and a binary form:
 * JSON keeps each key that is set, while binary writes just one of item, tname or type, in that
 * order of preference.
 */
#include "crdt/relative_position.h"

#include "crdt/internals.h"

namespace crdt {

namespace {
Any id_any(Id id) { return Any(Any::Map{{"client", Any(std::int64_t(id.client))}, {"clock", Any(std::int64_t(id.clock))}}); }

// Null and undefined mean the id is absent and leave bad alone. A missing, negative, fractional or
// oversized part sets bad, so the caller can refuse the whole position.
std::optional<Id> id_from_any(const Any& v, bool& bad) {
    if (v.is_null() || v.is_undefined()) return std::nullopt;
    const Any* c = v.find("client");
    const Any* k = v.find("clock");
    auto as_uint = [](const Any* a) -> std::optional<std::uint64_t> {
        if (!a) return std::nullopt;
        if (a->is_int() && a->as_int() >= 0) return static_cast<std::uint64_t>(a->as_int());
        // The range test must come before the cast, which is undefined for NaN or huge values. 3.0
        // passes, while 3.5 fails the round trip.
        if (a->is_float() && a->as_float() >= 0 && a->as_float() <= double(max_safe_integer) &&
            a->as_float() == static_cast<double>(static_cast<std::uint64_t>(a->as_float())))
            return static_cast<std::uint64_t>(a->as_float());
        return std::nullopt;
    };
    auto client = as_uint(c);
    auto clock = as_uint(k);
    if (!client || !clock || *clock > 0xffffffffull) {
        bad = true;
        return std::nullopt;
    }
    return Id{*client & max_safe_integer, static_cast<Clock>(*clock)};
}

void scope_of(const Type* type, RelativePosition& r) {
    if (type->item()) r.type = type->item()->id();
    else r.tname = type->name();
}
}  // namespace

RelativePosition create_relative_position_from_type_index(const Type* type, std::uint32_t index, std::int64_t assoc) {
    // The scope is written even when an item pins the position, as peers do.
    RelativePosition r;
    r.assoc = assoc;
    scope_of(type, r);
    if (assoc < 0) {
        // Nothing lies before index 0, so the scope alone is kept; resolving it with a negative
        // assoc gives 0 again.
        if (index == 0) return r;
        --index;
    }
    for (const Item* t = type->start(); t; t = t->right) {
        if (counted(t)) {
            if (t->length > index) {
                r.item = Id{t->client, t->clock + index};
                return r;
            }
            index -= t->length;
        }
        // Reached when index lies beyond the last countable unit. The position then sticks to the
        // list's last unit, whether or not that is countable.
        if (!t->right && assoc < 0) {
            r.item = t->last_id();
            return r;
        }
    }
    // With assoc >= 0 no unit follows the end of the list, so the bare scope stands for it and
    // resolves to the type's length at that time.
    return r;
}

std::optional<AbsolutePosition> create_absolute_position_from_relative_position(const RelativePosition& rpos, Doc& doc) {
    if (rpos.item) {
        // A clock at or past the client's state has not arrived yet, so there is nothing to
        // resolve it to.
        if (Internals::state(doc, rpos.item->client) <= rpos.item->clock) return std::nullopt;
        Item* right = doc.find_item(*rpos.item);
        if (!right || right->is_gc() || !right->parent) return std::nullopt;
        Type* type = right->parent;
        if (type->item() && type->item()->deleted()) return std::nullopt;
        // Offset within the item: for an item at clock 10 and a pinned clock 12, assoc 0 gives 2
        // and a negative assoc gives 3, one past the pinned unit. A deleted item has no width, so
        // the position collapses to where it stood.
        std::uint32_t index = (right->deleted() || !right->countable())
                                  ? 0
                                  : (rpos.item->clock - right->clock) + (rpos.assoc >= 0 ? 0 : 1);
        for (const Item* n = right->left; n; n = n->left)
            if (counted(n)) index += n->length;
        return AbsolutePosition{type, index, rpos.assoc};
    }
    Type* type = nullptr;
    if (rpos.tname) {
        type = doc.get(*rpos.tname, TypeRef::Unknown);
    } else if (rpos.type) {
        if (Internals::state(doc, rpos.type->client) <= rpos.type->clock) return std::nullopt;
        Item* it = doc.find_item(*rpos.type);
        if (!it || it->is_gc() || it->ref != ContentRef::Type) return std::nullopt;
        type = it->type();
    } else {
        return std::nullopt;
    }
    return AbsolutePosition{type, rpos.assoc >= 0 ? type->length() : 0, rpos.assoc};
}

Any relative_position_to_any(const RelativePosition& rpos) {
    Any::Map m;
    if (rpos.type) m.emplace_back("type", id_any(*rpos.type));
    if (rpos.tname) m.emplace_back("tname", Any(*rpos.tname));
    if (rpos.item) m.emplace_back("item", id_any(*rpos.item));
    m.emplace_back("assoc", Any(rpos.assoc));
    return Any(std::move(m));
}

std::string relative_position_to_json(const RelativePosition& rpos) { return relative_position_to_any(rpos).to_json(); }

std::optional<RelativePosition> relative_position_from_any(const Any& v) {
    if (!v.is_map()) return std::nullopt;
    RelativePosition r;
    bool bad = false;
    if (const Any* t = v.find("type")) r.type = id_from_any(*t, bad);
    if (const Any* n = v.find("tname"); n && n->is_string()) r.tname = n->as_string();
    if (const Any* i = v.find("item")) r.item = id_from_any(*i, bad);
    if (bad) return std::nullopt;
    if (const Any* a = v.find("assoc")) {
        if (a->is_int()) r.assoc = a->as_int();
        else if (a->is_float()) r.assoc = a->as_float() < 0 ? -1 : 0;
    }
    // Without a scope or an item there is nothing to resolve the position against.
    if (!r.type && !r.tname && !r.item) return std::nullopt;
    return r;
}

std::optional<RelativePosition> relative_position_from_json(std::string_view json) {
    auto v = Any::from_json(json);
    if (!v) return std::nullopt;
    return relative_position_from_any(*v);
}

Bytes encode_relative_position(const RelativePosition& rpos) {
    Encoder e;
    if (rpos.item) {
        e.write_var_uint(0);
        e.write_var_uint(rpos.item->client);
        e.write_var_uint(rpos.item->clock);
    } else if (rpos.tname) {
        e.write_u8(1);
        e.write_string(*rpos.tname);
    } else if (rpos.type) {
        e.write_u8(2);
        e.write_var_uint(rpos.type->client);
        e.write_var_uint(rpos.type->clock);
    }
    e.write_var_int(rpos.assoc);
    return e.take();
}

Result<RelativePosition> decode_relative_position(const Bytes& bytes) {
    try {
        Decoder d(bytes);
        RelativePosition r;
        auto read_id = [&] {
            auto client = d.read_var_uint();
            auto clock = d.read_var_uint();
            if (clock > 0xffffffffull) throw DecodeError("clock out of range");
            return Id{client, static_cast<Clock>(clock)};
        };
        switch (d.read_var_uint()) {
            case 0: r.item = read_id(); break;
            case 1: r.tname = d.read_string(); break;
            case 2: r.type = read_id(); break;
            default: throw DecodeError("unknown relative position kind");
        }
        // The trailing assoc is optional; when the bytes end early it stays 0.
        if (d.has_content()) r.assoc = d.read_var_int();
        return r;
    } catch (const DecodeError& e) {
        return Error{std::string("malformed relative position: ") + e.what()};
    }
}

}  // namespace crdt
