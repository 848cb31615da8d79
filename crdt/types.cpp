// Shared types: list positions, text with formatting, maps, arrays and XML.

#include <algorithm>
#include <atomic>
#include <map>
#include <stdexcept>

#include "crdt/internals.h"
#include "crdt/list_index.h"

namespace crdt {

namespace {

// ---- attribute values, compared as a JavaScript peer compares them ---------------------------

// A formatting value with the identity of the object it stands for: peers compare objects by
// identity (===) in some places and shallowly in others, and the items they write depend on it.
struct AttrValue {
    Any value;
    // Zero means no identity has been given. Objects then never compare as identical, because
    // identical() asks for a non-zero match; primitives compare by value and ignore this field.
    std::uint64_t ident = 0;
};
// In the order entries were added (a JavaScript Map).
using AttrMap = std::vector<std::pair<std::string, AttrValue>>;

// Counting starts at 1 so that 0 stays free as the mark for "no identity yet". The counter is
// atomic because it is one static shared by the whole process, whichever thread or document asks.
std::uint64_t fresh_ident() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

bool is_object(const Any& a) { return a.is_map() || a.is_array() || a.is_bytes(); }

AttrValue format_value(const FormatContent& f) {
    // The identity is written back into the content, which is why that field is mutable. Reading
    // the same format twice gives the same number, and a format written from this copy carries it
    // on, so the two stay identical even when the value is an object.
    if (!f.ident) f.ident = fresh_ident();
    return {f.value, f.ident};
}

// Stands in for an attribute that is not set. It has static lifetime because attr_or_null hands
// out a reference to it.
const AttrValue null_value{Any(nullptr), 0};

// `a === b` for values that are not objects; objects are never identical here.
bool primitive_identical(const Any& a, const Any& b) {
    // equal_flat relies on this for nested values: two maps that each hold an equal inner map
    // still count as different, since the inner maps are objects.
    if (is_object(a) || is_object(b)) return false;
    // Undefined is settled before the general comparison, so it equals undefined alone and not
    // null.
    if (a.is_undefined() || b.is_undefined()) return a.is_undefined() && b.is_undefined();
    return a == b;  // numbers by value, whether stored as integer or float
}

bool identical(const AttrValue& a, const AttrValue& b) {
    // An object against a primitive is unequal, whatever the identities say.
    if (is_object(a.value) || is_object(b.value))
        return is_object(a.value) && is_object(b.value) && a.ident != 0 && a.ident == b.ident;
    return primitive_identical(a.value, b.value);
}

// Own enumerable properties of an object value.
std::vector<std::pair<std::string, Any>> properties(const Any& a) {
    std::vector<std::pair<std::string, Any>> out;
    if (a.is_map()) {
        for (const auto& kv : a.as_map()) out.push_back(kv);
    } else if (a.is_array()) {
        // Indices become decimal strings, so an array takes the same form as a map. equal_flat
        // therefore finds the array [1, 2] equal to the map {"0": 1, "1": 2}, as both list the
        // properties 0 and 1 with the same numbers.
        for (std::size_t i = 0; i < a.as_array().size(); ++i) out.emplace_back(std::to_string(i), a.as_array()[i]);
    } else if (a.is_bytes()) {
        for (std::size_t i = 0; i < a.as_bytes().size(); ++i) out.emplace_back(std::to_string(i), Any(int(a.as_bytes()[i])));
    }
    return out;
}

// Same number of properties, each present in both and identical.
bool equal_flat(const Any& a, const Any& b) {
    auto pa = properties(a);
    auto pb = properties(b);
    if (pa.size() != pb.size()) return false;
    for (const auto& entry : pa) {
        // Matching goes by key and not by position, so two maps with the same entries in a
        // different order are equal.
        auto w = std::find_if(pb.begin(), pb.end(), [&](const auto& kv) { return kv.first == entry.first; });
        if (w == pb.end() || !primitive_identical(w->second, entry.second)) return false;
    }
    return true;
}

// Equality of formatting values: identical, or objects equal property by property. A null
// pointer stands for a missing (undefined) value.
bool equal_attrs(const AttrValue* a, const AttrValue* b) {
    // Two missing values are equal, and a missing value differs from a present one, even from
    // null. Callers that want missing and null to be the same go through attr_or_null first.
    if (!a || !b) return !a && !b;
    if (identical(*a, *b)) return true;
    return is_object(a->value) && is_object(b->value) && equal_flat(a->value, b->value);
}

const AttrValue* find_attr(const AttrMap& a, const std::string& key) {
    for (const auto& [k, v] : a)
        if (k == key) return &v;
    return nullptr;
}

// The result points into the map or at the shared null value. Copy it before changing the map, as
// insert_attributes does.
const AttrValue& attr_or_null(const AttrMap& a, const std::string& key) {
    const AttrValue* v = find_attr(a, key);
    return v ? *v : null_value;
}

void set_attr(AttrMap& a, const std::string& key, const AttrValue& value) {
    // A known key keeps its place and changes its value, as in a JavaScript Map; a new key goes to
    // the end.
    for (auto& [k, v] : a)
        if (k == key) {
            v = value;
            return;
        }
    a.emplace_back(key, value);
}

void erase_attr(AttrMap& a, const std::string& key) {
    std::erase_if(a, [&](const auto& kv) { return kv.first == key; });
}

void update_current(AttrMap& a, const FormatContent& f) {
    // A null format closes its attribute. The key is erased rather than stored as null, so
    // "closed" and "never opened" are the same state in the map.
    if (f.value.is_null()) erase_attr(a, f.key);
    else set_attr(a, f.key, format_value(f));
}

// Attributes handed in by a caller: values the document has not seen, each its own object.
AttrMap attr_map(const Attributes& given) {
    AttrMap out;
    // Going through set_attr means that a repeated key keeps its last value. Two objects with the
    // same contents get different identities here, so they are equal to equal_attrs but not to
    // identical().
    for (const auto& [k, v] : given) set_attr(out, k, AttrValue{v, is_object(v) ? fresh_ident() : 0});
    return out;
}

// The order a JavaScript object built from `a` enumerates its keys in.
AttrMap object_order(const AttrMap& a) {
    // The map handed to js_key_order carries positions as its values, so the result can be traced
    // back to the full entries with their identities. For keys b, 2, 1 the positions are 0, 1, 2;
    // JavaScript lists integer keys first in ascending order, so the output takes entries 2, 1, 0.
    Any::Map positions;
    for (std::size_t i = 0; i < a.size(); ++i) positions.emplace_back(a[i].first, Any(static_cast<std::int64_t>(i)));
    AttrMap out;
    for (const auto& [k, i] : js_key_order(positions)) out.push_back(a[static_cast<std::size_t>(i.as_int())]);
    return out;
}

// ---- positions in a text --------------------------------------------------------------------

// Splits `it` after `count` units unless that would cut a surrogate pair, in which case the cut
// moves by one unit (`forward` chooses the direction). Returns the units actually kept on the left.
Clock split_text_item(Transaction& txn, Item* it, Clock count, bool forward) {
    if (it->ref == ContentRef::String) {
        // Counts are UTF-16 units. In a text of one letter, one emoji and one letter (4 units), a
        // count of 2 falls inside the emoji's pair and becomes 3 going forward or 1 going back.
        // With the emoji at the start of the item, a count of 1 becomes 2 or 0, so callers must
        // expect 0 when going back.
        bool inside = false;
        utf8_offset_of_utf16(it->str(), count, &inside);
        if (inside) count = forward ? count + 1 : count - 1;
    }
    // At 0 or at the full length the item border is already where the cut belongs, and splitting
    // would leave an empty item.
    if (count > 0 && count < it->length) Internals::split(txn, it, count);
    return count;
}

// A gap between two neighbouring items. A null `left` is the start of the text and a null `right`
// its end. The fields move together: stepping over an item without updating `index` and `attrs`
// would make later formatting decisions wrong.
struct TextPos {
    Item* left = nullptr;
    Item* right = nullptr;
    std::uint32_t index = 0;
    AttrMap attrs;  // formatting in force between left and right

    void forward() {
        // The caller must make sure that `right` is not null. Live formats change `attrs`, other
        // live items add their length to `index`, and deleted items change neither.
        Item* r = right;
        if (r->ref == ContentRef::Format) {
            if (!r->deleted()) update_current(attrs, r->format());
        } else if (!r->deleted()) {
            index += r->length;
        }
        left = r;
        right = r->right;
    }
};

bool is_text_content(const Item* it) {
    return it->ref == ContentRef::String || it->ref == ContentRef::Embed || it->ref == ContentRef::Type;
}

// Walks `count` units from `pos`, collecting formatting on the way.
void find_next_position(Transaction& txn, TextPos& pos, std::uint32_t count) {
    // The walk stops as soon as the count is used up, so formats that sit right at the target stay
    // to the right of the position and are not yet in force.
    while (pos.right && count > 0) {
        Item* r = pos.right;
        if (r->ref == ContentRef::Format) {
            if (!r->deleted()) update_current(pos.attrs, r->format());
        } else if (!r->deleted()) {
            if (count < r->length) {
                // After the split `r` ends at the target, and the count is set to the units really
                // kept so that the subtraction below brings it to zero. When nothing is kept, the
                // target lies inside a pair that opens the item, and the position stays in front
                // of that item.
                Clock kept = split_text_item(txn, r, count, false);
                if (kept == 0) break;
                count = kept;
            }
            pos.index += r->length;
            count -= std::min(count, r->length);
        }
        pos.left = r;
        pos.right = r->right;
    }
}

// The position right after the unit before `index`, with the formatting in force there (from
// the search marker used, where markers are kept: peers collect formatting from there).
// `index` may move back by one so as not to split a surrogate pair.
TextPos find_position(Transaction& txn, Type* t, std::uint32_t index, bool use_markers) {
    TextPos pos;
    if (use_markers && Internals::keeps_markers(t)) {
        if (auto* m = Internals::find_marker(t, index)) {
            pos.left = m->p->left;
            pos.right = m->p;
            pos.index = m->index;
            // find_marker walks back until its position is not past `index`, so this difference
            // does not wrap. `attrs` starts empty at the marker, so formats before the marker are
            // not in the result.
            find_next_position(txn, pos, index - m->index);
            return pos;
        }
    }
    if (!Internals::formats_seen(t)) {
        // No formatting to collect on the way: jump there.
        std::uint32_t at = std::min(index, t->length());
        // item_before may lower `at` to keep a surrogate pair whole, so `pos.index` has to be
        // taken from it afterwards and not from `index`.
        pos.left = Internals::item_before(txn, t, at);
        pos.right = pos.left ? pos.left->right : t->start();
        pos.index = at;
        return pos;
    }
    pos.right = t->start();
    find_next_position(txn, pos, index);
    return pos;
}

Item* insert_item_at(Transaction& txn, Type* t, TextPos& pos, ContentRef ref, Payload* payload, Clock length) {
    Item* it = Internals::new_local_item(txn, t, pos.left, pos.right, nullptr, ref, payload, length);
    // Placing the new item on the right and stepping over it lets forward() do the bookkeeping:
    // content raises the index, a format updates the attributes in force. Successive inserts
    // through the same position therefore land one after the other.
    pos.right = it;
    pos.forward();
    return it;
}

void insert_format_at(Transaction& txn, Type* t, TextPos& pos, const std::string& key, const AttrValue& value) {
    insert_item_at(txn, t, pos, ContentRef::Format, new Payload(FormatContent{key, value.value, value.ident}), 1);
}

// Moves over deleted items and formats that already say what `attributes` says.
void minimize_attribute_changes(TextPos& pos, const AttrMap& attributes) {
    // Going past these formats lets new content use them instead of writing duplicates. A key
    // missing from `attributes` counts as null, so a format that closes such a key is passed as
    // well. The walk ends at the first live content or at a format that disagrees.
    while (pos.right) {
        Item* r = pos.right;
        if (!r->deleted()) {
            if (r->ref != ContentRef::Format) break;
            AttrValue here = format_value(r->format());
            if (!equal_attrs(&attr_or_null(attributes, r->format().key), &here)) break;
        }
        pos.forward();
    }
}

// Opens the attributes not yet in force; returns what closes them again.
AttrMap insert_attributes(Transaction& txn, Type* t, TextPos& pos, const AttrMap& attributes) {
    // For each attribute it opens, this records the value that was in force before. If bold is
    // unset and bold = true is asked for, one format is inserted and bold = null is returned; if
    // bold is already true, nothing is inserted or returned for it.
    AttrMap negated;
    for (const auto& [key, value] : object_order(attributes)) {
        // This has to be a copy: inserting the format below changes `pos.attrs`, which
        // attr_or_null may point into.
        AttrValue current = attr_or_null(pos.attrs, key);
        if (equal_attrs(&current, &value)) continue;
        set_attr(negated, key, current);
        insert_format_at(txn, t, pos, key, value);
    }
    return negated;
}

void insert_negated_attributes(Transaction& txn, Type* t, TextPos& pos, AttrMap negated) {
    // Formats that already close an attribute are reused. If the next item is a live bold = null
    // and bold = null is still to be written, the walk passes over it and drops the key, so no
    // second one is added. A format for a key not in `negated` ends the search.
    while (pos.right) {
        Item* r = pos.right;
        if (!r->deleted()) {
            if (r->ref != ContentRef::Format) break;
            AttrValue here = format_value(r->format());
            if (!equal_attrs(find_attr(negated, r->format().key), &here)) break;
            erase_attr(negated, r->format().key);
        }
        pos.forward();
    }
    for (const auto& [key, value] : negated) insert_format_at(txn, t, pos, key, value);
}

void insert_content(Transaction& txn, Type* t, TextPos& pos, ContentRef ref, Payload* payload, Clock length,
                    AttrMap attributes) {
    // Attributes in force that the new content does not name are switched off explicitly.
    // Unformatted text inserted inside bold text gets bold = null here, so the result is bold =
    // null, the text, bold = true, and the text to the right stays bold.
    for (const auto& [k, v] : pos.attrs)
        if (!find_attr(attributes, k)) attributes.emplace_back(k, null_value);
    minimize_attribute_changes(pos, attributes);
    AttrMap negated = insert_attributes(txn, t, pos, attributes);
    // This must come before the insert, while `pos.index` is still the index in front of the
    // content. insert_item_at moves it on by `length`.
    if (Internals::keeps_markers(t)) Internals::update_marker_changes(t, pos.index, length);
    insert_item_at(txn, t, pos, ref, payload, length);
    insert_negated_attributes(txn, t, pos, std::move(negated));
}

// Removes formatting items that a deletion left without effect. Values compare by identity.
void cleanup_formatting_gap(Transaction& txn, Item* start, Item* curr, const AttrMap& start_attrs, AttrMap& curr_attrs) {
    // `end` becomes the first live countable item from `start` on, or null. On the way the last
    // live format of each key is recorded, as that is the one that decides what applies after the
    // gap.
    Item* end = start;
    std::vector<std::pair<std::string, Item*>> end_formats;
    while (end && (!end->countable() || end->deleted())) {
        if (!end->deleted() && end->ref == ContentRef::Format) {
            auto f = std::find_if(end_formats.begin(), end_formats.end(), [&](const auto& kv) { return kv.first == end->format().key; });
            if (f == end_formats.end()) end_formats.emplace_back(end->format().key, end);
            else f->second = end;
        }
        end = end->right;
    }
    bool reached_curr = false;
    while (start != end) {
        if (curr == start) reached_curr = true;
        if (!start->deleted() && start->ref == ContentRef::Format) {
            // Key and value are copied before the item may be removed, because both are still
            // needed afterwards to correct `curr_attrs`.
            const std::string key = start->format().key;
            const AttrValue value = format_value(start->format());
            const AttrValue start_value = attr_or_null(start_attrs, key);
            auto ef = std::find_if(end_formats.begin(), end_formats.end(), [&](const auto& kv) { return kv.first == key; });
            // A format has no effect if a later one in the gap sets the same key, or if it sets
            // the value that was in force before the gap. When the text between bold = true and
            // bold = null is deleted, the first goes for the first reason and the second for the
            // second, given that bold was unset before.
            if (ef == end_formats.end() || ef->second != start || identical(start_value, value)) {
                Internals::remove(txn, start);
                // Up to `curr`, the caller's attributes may come from the format just removed, so
                // they go back to the value from before the gap. In the case above bold = true is
                // taken out of `curr_attrs`. Without this the position would claim formatting that
                // no item backs any more.
                if (!reached_curr && identical(attr_or_null(curr_attrs, key), value) && !identical(start_value, value)) {
                    if (start_value.value.is_null()) erase_attr(curr_attrs, key);
                    else set_attr(curr_attrs, key, start_value);
                }
            }
            if (!reached_curr && !start->deleted()) update_current(curr_attrs, start->format());
        }
        start = start->right;
    }
}

void delete_text(Transaction& txn, Type* t, TextPos& pos, std::uint32_t count) {
    // Signed, because cutting forward around a surrogate pair can remove one unit more than asked.
    // Deleting 1 unit of a two-unit emoji removes both and leaves -1.
    std::int64_t length = count;
    // The state before the deletion is saved here, since the loop moves `pos` and collects formats
    // into its attributes. The cleanup needs both ends of the gap to judge which formats still
    // matter.
    AttrMap start_attrs = pos.attrs;
    Item* start = pos.right;
    while (length > 0 && pos.right) {
        Item* r = pos.right;
        if (!r->deleted() && is_text_content(r)) {
            if (length < r->length) split_text_item(txn, r, static_cast<Clock>(length), true);
            length -= r->length;
            // The item is removed before the position steps over it, so forward() does not count
            // it and `pos.index` stays at the start of the deletion.
            Internals::remove(txn, r);
        }
        pos.forward();
    }
    // Without formatting items there is nothing to tidy.
    if (start && Internals::formats_seen(t)) cleanup_formatting_gap(txn, start, pos.right, start_attrs, pos.attrs);
    // The difference is minus the number of units really removed. Of 5 requested units with 2 left
    // over at the end of the text it is 2 - 5 = -3; for the emoji cut in half it is -1 - 1 = -2.
    if (Internals::keeps_markers(t)) Internals::update_marker_changes(t, pos.index, length - count);
}

void format_text(Transaction& txn, Type* t, TextPos& pos, std::uint32_t count, const AttrMap& attributes) {
    std::int64_t length = count;
    // `negated` holds what must be in force again after the range. It starts with the values from
    // before the range and is corrected in the loop whenever an existing format for the same key
    // is met.
    minimize_attribute_changes(pos, attributes);
    AttrMap negated = insert_attributes(txn, t, pos, attributes);
    // Once the length is used up, the walk goes on through deleted items and formats as long as
    // something is left to close, because a format directly behind the range may already do it.
    while (pos.right && (length > 0 || (!negated.empty() && (pos.right->deleted() || pos.right->ref == ContentRef::Format)))) {
        Item* r = pos.right;
        if (!r->deleted()) {
            if (r->ref == ContentRef::Format) {
                const std::string key = r->format().key;
                AttrValue value = format_value(r->format());
                // Formats of the keys being set are removed inside the range, as they would
                // override the new value. If color = red is applied across an existing color =
                // blue, the blue format goes and blue becomes the value restored behind the range.
                // If the old format already said red, what follows is red anyway and nothing has
                // to be restored.
                if (const AttrValue* want = find_attr(attributes, key)) {
                    if (equal_attrs(want, &value)) {
                        erase_attr(negated, key);
                    } else {
                        // Behind the range, a format with a different value belongs to the text
                        // that follows and has to stay.
                        if (length == 0) break;
                        set_attr(negated, key, value);
                    }
                    Internals::remove(txn, r);
                } else {
                    set_attr(pos.attrs, key, value);
                }
            } else {
                if (length < r->length) split_text_item(txn, r, static_cast<Clock>(length), true);
                length -= r->length;
            }
        }
        pos.forward();
    }
    if (length > 0) {
        // Formatting beyond the end pads the text with newlines, as peers do.
        auto n = static_cast<Clock>(length);
        // The padding goes in before the closing formats are written, so the newlines carry the
        // attributes being applied.
        insert_item_at(txn, t, pos, ContentRef::String, new Payload(std::string(n, '\n')), n);
    }
    insert_negated_attributes(txn, t, pos, std::move(negated));
}

Value item_value(const Item* it, std::size_t i) {
    Value v;
    // `i` is a unit offset inside the item and matters for value lists and strings. Kinds without
    // a payload, such as Deleted and Gc, fall to the default and give an empty Value without
    // touching the null payload.
    switch (it->ref) {
        case ContentRef::Any:
        case ContentRef::Json: v.any = std::get<std::vector<Any>>(*it->payload)[i]; break;
        case ContentRef::Binary: v.any = Any(std::get<Bytes>(*it->payload)); break;
        case ContentRef::Embed: v.any = std::get<Any>(*it->payload); break;
        case ContentRef::Type: v.type = it->type(); break;
        case ContentRef::Doc: v.any = Any(Any::Map{{"guid", Any(std::get<DocContent>(*it->payload).guid)}}); break;
        case ContentRef::String: {
            const auto& s = it->str();
            std::size_t a = utf8_offset_of_utf16(s, static_cast<Clock>(i));
            std::size_t b = utf8_offset_of_utf16(s, static_cast<Clock>(i + 1));
            v.any = Any(s.substr(a, b - a));
            break;
        }
        case ContentRef::Format: v.any = it->format().value; break;
        default: break;
    }
    return v;
}

Type* insert_type_at(Transaction& txn, Type* t, std::uint32_t index, TypeRef kind, const std::string& tag) {
    Item* left = Internals::item_before(txn, t, index);
    Item* right = left ? left->right : t->start();
    // The type pointer starts out null and is set when the item is integrated, so type() can be
    // called on what new_local_item returns. The Type belongs to the item's payload, and the
    // returned pointer does not own it.
    auto* payload = new Payload(TypeContent{kind, tag, nullptr});
    return Internals::new_local_item(txn, t, left, right, nullptr, ContentRef::Type, payload, 1)->type();
}

void list_delete(Transaction& txn, Type* t, std::uint32_t index, std::uint32_t length) {
    if (length == 0) return;
    Item* left = Internals::item_before(txn, t, index);
    Item* n = left ? left->right : t->start();
    while (length > 0 && n) {
        // Already deleted items use up none of the length. A length beyond the end of the list
        // removes what is there and stops.
        if (!n->deleted()) {
            // After the split `n` holds exactly the units still to be removed, and the remainder
            // becomes its right neighbour.
            if (length < n->length) Internals::split(txn, n, length);
            length -= std::min(length, n->length);
            Internals::remove(txn, n);
        }
        n = n->right;
    }
}

void map_set_item(Transaction& txn, Type* t, const std::string& key, ContentRef ref, Payload* payload, Clock length) {
    // An item points at its key instead of copying it, so the pointer has to come from the type
    // and not from the argument, which may be gone after the call.
    const std::string* sub = Internals::map_key(t, key);
    // The current value, even a deleted one, is the left neighbour of the new value.
    Item* left = Internals::map_slot(t, key);
    Internals::new_local_item(txn, t, left, nullptr, sub, ref, payload, length);
}

// Byte strings are stored as binary content, everything else as a plain value.
void map_set_value(Transaction& txn, Type* t, const std::string& key, const Any& value) {
    if (value.is_bytes()) map_set_item(txn, t, key, ContentRef::Binary, new Payload(value.as_bytes()), 1);
    else map_set_item(txn, t, key, ContentRef::Any, new Payload(std::vector<Any>{value}), 1);
}

}  // namespace

// ---- formatting cleanup ---------------------------------------------------------------------

void Internals::cleanup_contextless_gap(Transaction& txn, Item* item) {
    while (item && item->right && (item->right->deleted() || !item->right->countable())) item = item->right;
    // `item` is now the last item of the gap. Nothing is known here about the formatting in force
    // before it, so a format is removed just for being repeated: with bold = true followed by bold
    // = null, the walk meets the null first, keeps it and removes the other. A format that repeats
    // an older value stays.
    std::vector<std::string> seen;
    // Walking back through the gap, an earlier format of a key already set later is redundant.
    while (item && (item->deleted() || !item->countable())) {
        if (!item->deleted() && item->ref == ContentRef::Format) {
            const std::string& key = item->format().key;
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) remove(txn, item);
            else seen.push_back(key);
        }
        item = item->left;
    }
}

void Internals::cleanup_text_formatting(Transaction& txn, Type* text) {
    Item* start = text->start_;
    AttrMap start_attrs;
    AttrMap current;
    for (Item* end = text->start_; end; end = end->right) {
        if (end->deleted()) continue;
        if (end->ref == ContentRef::Format) {
            update_current(current, end->format());
        } else {
            cleanup_formatting_gap(txn, start, end, start_attrs, current);
            start_attrs = current;
            start = end;
        }
    }
}

// ---- list positions -------------------------------------------------------------------------

// ---- search markers ---------------------------------------------------------------------------

namespace {
constexpr std::size_t max_search_markers = 80;
// A running number instead of a clock time: it just has to tell which marker was used last.
std::uint64_t next_marker_timestamp() {
    static std::atomic<std::uint64_t> next{0};
    return next++;
}

void overwrite_marker(Type::SearchMarker& m, Item* p, std::uint32_t index) {
    // The old flag is cleared before the new one is set, because `p` may be the item already
    // marked. In the other order that item would lose its flag.
    m.p->flags &= static_cast<std::uint8_t>(~Item::Marked);
    m.p = p;
    p->flags |= Item::Marked;
    m.index = index;
    m.timestamp = next_marker_timestamp();
}
}  // namespace

Type::SearchMarker* Internals::find_marker(Type* t, std::uint32_t index) {
    // The type must keep markers, otherwise the pointer is null; find_position and the editing
    // functions ask keeps_markers first. A null result means an empty list or index 0, where
    // scanning from the start costs nothing.
    auto& markers = *t->markers_;
    if (!t->start_ || index == 0) return nullptr;
    Type::SearchMarker* marker = nullptr;
    // The nearest marker is the starting point of the walk; without one it begins at the first
    // item. Positions are signed so that differences can go below zero.
    auto distance = [&](const Type::SearchMarker& m) { return std::abs(std::int64_t(index) - std::int64_t(m.index)); };
    for (auto& m : markers)
        if (!marker || !(distance(*marker) < distance(m))) marker = &m;
    Item* p = t->start_;
    std::int64_t pindex = 0;
    if (marker) {
        p = marker->p;
        pindex = marker->index;
        marker->timestamp = next_marker_timestamp();
    }
    // `pindex` is the index at the start of `p`. With items of 3 and 4 units and index 5, the walk
    // steps to the second item at 3 and stops, because 5 is less than 3 + 4. The marker then sits
    // at 3 and the caller walks the last 2 units.
    while (p->right && pindex < index) {
        if (counted(p)) {
            if (index < pindex + p->length) break;
            pindex += p->length;
        }
        p = p->right;
    }
    while (p->left && pindex > index) {
        p = p->left;
        if (counted(p)) pindex -= p->length;
    }
    // Never a position that could merge with its left neighbour.
    while (p->left && p->left->client == p->client && p->left->clock + p->left->length == p->clock) {
        p = p->left;
        if (counted(p)) pindex -= p->length;
    }
    auto at = static_cast<std::uint32_t>(pindex);
    // A marker is moved if its index shifts by less than one eightieth of the length; otherwise it
    // stays and a new one is made. At 8000 units that means less than 100. The division is done in
    // floating point, so at 40 units the limit is 0.5 and a marker is reused at an unchanged index
    // instead of not at all.
    if (marker && double(std::abs(std::int64_t(marker->index) - pindex)) < double(t->length_) / max_search_markers) {
        overwrite_marker(*marker, p, at);
        return marker;
    }
    // With the list full, the marker unused for longest is given the new position.
    if (markers.size() >= max_search_markers) {
        Type::SearchMarker* oldest = &markers[0];
        for (auto& m : markers)
            if (!(oldest->timestamp < m.timestamp)) oldest = &m;
        overwrite_marker(*oldest, p, at);
        return oldest;
    }
    p->flags |= Item::Marked;
    // The returned pointer refers into the vector, so it holds until markers are next added or
    // erased.
    markers.push_back({p, at, next_marker_timestamp()});
    return &markers.back();
}

void Internals::update_marker_changes(Type* t, std::uint32_t index, std::int64_t len) {
    auto& markers = *t->markers_;
    // Going from the back lets the current marker be erased without skipping another.
    for (std::size_t i = markers.size(); i-- > 0;) {
        auto& m = markers[i];
        // Before an insertion the marker is moved left to a live countable item, and its index is
        // reduced by the length of the item it lands on. Its own flag is cleared first, so a flag
        // found at the new place belongs to another marker. In that case, or if no such item
        // exists, the marker is dropped.
        if (len > 0) {
            Item* p = m.p;
            p->flags &= static_cast<std::uint8_t>(~Item::Marked);
            while (p && (p->deleted() || !p->countable())) {
                p = p->left;
                if (p && counted(p)) m.index -= p->length;
            }
            if (!p || (p->flags & Item::Marked)) {
                markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            m.p = p;
            p->flags |= Item::Marked;
        }
        // With a marker at 4, inserting 3 units at 2 moves it to 7, while deleting 5 units at 2
        // gives the larger of 2 and -1, which is 2: a marker inside the deleted range falls back
        // to its start. An insertion exactly at the marker pushes it on, a deletion there leaves
        // it.
        if (index < m.index || (len > 0 && index == m.index))
            m.index = static_cast<std::uint32_t>(std::max<std::int64_t>(index, std::int64_t(m.index) + len));
    }
}

ListIndex& Internals::index(Type* t) {
    // Built from the item list on first use, so types that are never addressed by position do not
    // pay for it.
    if (!t->index_) t->index_ = std::make_unique<ListIndex>(t->start_);
    return *t->index_;
}

Item* Internals::item_before(Transaction& txn, Type* t, std::uint32_t& index) {
    // `index` is in and out: it is cut to the length of the list and on return tells where the
    // returned item ends. Null means that the position is before the first item.
    index = std::min(index, t->length_);
    if (index == 0) return nullptr;
    std::uint32_t start = 0;
    // The lookup asks for the unit before the position. With items of 3 and 4 units and index 5,
    // unit 4 lies in the second item, which starts at 3; the item is then split after 2 units and
    // ends exactly at 5.
    Item* it = Internals::index(t).locate(index - 1, start);
    if (!it) throw std::logic_error("list index out of step with its type");
    Clock count = index - start;
    if (count < it->length && split_text_item(txn, it, count, false) == 0) {
        // The unit is the second half of a surrogate pair: stop before the pair.
        index = start;
        return item_before(txn, t, index);
    }
    // Computed from the item's length after the split, so it also reports a cut that was moved
    // back by one unit.
    index = start + it->length;
    return it;
}

// ---- text -----------------------------------------------------------------------------------

std::string Text::to_string() const {
    std::string out;
    for (Item* n = t_->start(); n; n = n->right)
        if (!n->deleted() && n->ref == ContentRef::String) out += n->str();
    return out;
}

void Text::insert(Transaction& txn, std::uint32_t index, std::string_view text, const std::optional<Attributes>& attributes) {
    if (text.empty()) return;
    // With explicit attributes the search starts at the beginning, since insert_content compares
    // them with the formatting in force and a marker yields just the formats behind it. Without
    // them the text takes over what was collected, so there is nothing to open.
    TextPos pos = find_position(txn, t_, index, !attributes);
    // Without attributes the text takes the formatting in force on its left.
    AttrMap attrs = attributes ? attr_map(*attributes) : pos.attrs;
    // Lengths and indexes are UTF-16 units while the payload is UTF-8, so the byte size of the
    // string must not be used here.
    insert_content(txn, t_, pos, ContentRef::String, new Payload(std::string(text)),
                   static_cast<Clock>(utf16_length(text)), std::move(attrs));
}

void Text::insert_embed(Transaction& txn, std::uint32_t index, const Any& embed, const std::optional<Attributes>& attributes) {
    TextPos pos = find_position(txn, t_, index, !attributes);
    // Without attributes an embed is unformatted.
    insert_content(txn, t_, pos, ContentRef::Embed, new Payload(embed), 1, attributes ? attr_map(*attributes) : AttrMap{});
}

void Text::remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length) {
    if (length == 0) return;
    TextPos pos = find_position(txn, t_, index, true);
    delete_text(txn, t_, pos, length);
}

void Text::format(Transaction& txn, std::uint32_t index, std::uint32_t length, const Attributes& attributes) {
    if (length == 0) return;
    TextPos pos = find_position(txn, t_, index, false);
    // At the end of the text this does nothing, whereas a retain in apply_delta calls format_text
    // directly and pads with newlines.
    if (!pos.right) return;
    format_text(txn, t_, pos, length, attr_map(attributes));
}

std::vector<DeltaInsert> Text::to_delta() const {
    std::vector<DeltaInsert> ops;
    Attributes current;
    std::string str;
    // Text gathers over several items and is emitted when an embed, a type or a format comes up.
    // The clear() is needed because a string that was moved from has no specified content.
    auto pack = [&] {
        if (str.empty()) return;
        DeltaInsert d;
        d.text = std::move(str);
        d.attributes = current;
        ops.push_back(std::move(d));
        str.clear();
    };
    for (Item* n = t_->start(); n; n = n->right) {
        if (n->deleted()) continue;
        switch (n->ref) {
            case ContentRef::String: str += n->str(); break;
            case ContentRef::Embed:
            case ContentRef::Type: {
                pack();
                DeltaInsert d;
                if (n->ref == ContentRef::Embed) d.embed = std::get<Any>(*n->payload);
                else d.type = n->type();
                d.attributes = current;
                ops.push_back(std::move(d));
                break;
            }
            case ContentRef::Format:
                // The text so far goes out before `current` changes, as it still has the old
                // attributes. A format that changes nothing also ends the run, so two neighbouring
                // inserts may have equal attributes.
                pack();
                if (n->format().value.is_null()) std::erase_if(current, [&](const auto& kv) { return kv.first == n->format().key; });
                else if (auto c = std::find_if(current.begin(), current.end(), [&](const auto& kv) { return kv.first == n->format().key; }); c != current.end()) c->second = n->format().value;
                else current.emplace_back(n->format().key, n->format().value);
                break;
            default: break;
        }
    }
    pack();
    return ops;
}

void Text::apply_delta(Transaction& txn, const std::vector<DeltaOp>& delta) {
    // One position serves the whole delta: an operation starts where the one before it ended, with
    // the attributes collected so far. Starting at the first item and without a marker makes those
    // attributes complete.
    TextPos pos;
    pos.right = t_->start();
    for (const auto& op : delta) {
        switch (op.kind) {
            case DeltaOp::Insert:
                if (op.embed) {
                    insert_content(txn, t_, pos, ContentRef::Embed, new Payload(*op.embed), 1, attr_map(op.attributes));
                } else if (!op.text.empty()) {
                    insert_content(txn, t_, pos, ContentRef::String, new Payload(op.text),
                                   static_cast<Clock>(utf16_length(op.text)), attr_map(op.attributes));
                }
                break;
            // Without attributes format_text opens and closes nothing and just moves the position
            // on, which is how a plain retain works.
            case DeltaOp::Retain: format_text(txn, t_, pos, op.length, attr_map(op.attributes)); break;
            case DeltaOp::Delete: delete_text(txn, t_, pos, op.length); break;
        }
    }
}

void Text::insert(std::uint32_t index, std::string_view text, const std::optional<Attributes>& attributes) {
    // The overloads without a transaction run the same edit inside transact(), so several calls
    // are separate calls to it. Use the other form to group edits.
    doc().transact([&](Transaction& txn) { insert(txn, index, text, attributes); });
}
void Text::remove_range(std::uint32_t index, std::uint32_t length) {
    doc().transact([&](Transaction& txn) { remove_range(txn, index, length); });
}
void Text::format(std::uint32_t index, std::uint32_t length, const Attributes& attributes) {
    doc().transact([&](Transaction& txn) { format(txn, index, length, attributes); });
}

void XmlText::set_attribute(Transaction& txn, const std::string& name, const Any& value) { map_set_value(txn, t_, name, value); }

std::optional<Any> XmlText::get_attribute(const std::string& name) const {
    Item* it = t_->map_item(name);
    if (!it) return std::nullopt;
    // An item may hold several values under one key; the last one is the current value. The other
    // map readers below do the same.
    return item_value(it, it->length - 1).any;
}

// ---- XML --------------------------------------------------------------------------------------

std::vector<Type*> XmlFragment::children() const {
    std::vector<Type*> out;
    for (Item* n = t_->start(); n; n = n->right)
        if (!n->deleted() && n->ref == ContentRef::Type) out.push_back(n->type());
    return out;
}

Type* XmlFragment::get(std::uint32_t index) const {
    // The index counts units of countable items, not child elements. Null is returned both past
    // the end and when the unit found is not a type.
    for (Item* n = t_->start(); n; n = n->right) {
        if (!counted(n)) continue;
        if (index < n->length) return n->ref == ContentRef::Type ? n->type() : nullptr;
        index -= n->length;
    }
    return nullptr;
}

XmlElement XmlFragment::insert_element(Transaction& txn, std::uint32_t index, const std::string& tag) {
    return XmlElement(insert_type_at(txn, t_, std::min(index, t_->length()), TypeRef::XmlElement, tag));
}

XmlText XmlFragment::insert_text(Transaction& txn, std::uint32_t index) {
    return XmlText(insert_type_at(txn, t_, std::min(index, t_->length()), TypeRef::XmlText, {}));
}

void XmlFragment::remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length) {
    list_delete(txn, t_, index, length);
}

namespace {
// Declared ahead because value_text needs it for attributes that hold a type, while xml_string
// itself calls value_text.
std::string xml_string(const Type* t);

// String(value) in JavaScript.
std::string js_string(const Any& v) {
    if (v.is_string()) return v.as_string();
    if (v.is_map()) return "[object Object]";
    if (v.is_null()) return "null";
    if (v.is_undefined()) return "undefined";
    if (v.is_array() || v.is_bytes()) {
        // Elements joined by commas; null and undefined elements print as nothing.
        std::string out;
        // The separator depends on the position and not on the output, so empty elements still get
        // their comma: [1, [2, null], 3] gives "2," for the inner array and "1,2,,3" in all.
        bool first = true;
        for (const auto& [k, e] : properties(v)) {
            if (!first) out += ',';
            first = false;
            if (!e.is_null() && !e.is_undefined()) out += js_string(e);
        }
        return out;
    }
    return v.to_json();  // numbers, booleans, big integers
}

std::string value_text(const Value& v) { return v.type ? xml_string(v.type) : js_string(v.any); }

// JavaScript compares strings by UTF-16 code units: code points above U+FFFF sort below
// U+E000..U+FFFF, unlike UTF-8 byte order.
bool js_less(const std::string& a, const std::string& b) {
    auto units = [](const std::string& s) {
        std::u16string out;
        for (std::size_t i = 0; i < s.size();) {
            auto c = static_cast<unsigned char>(s[i]);
            std::uint32_t cp = c;
            // The lead byte gives the length of the sequence, and the mask keeps its payload bits:
            // 0x1f for two bytes, 0x0f for three, 0x07 for four. The loop below also checks the
            // end of the string, so a sequence cut short is not read past it.
            std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            if (n > 1) cp = c & (0xff >> (n + 1));
            for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
            i += n;
            if (cp >= 0x10000) {
                // U+1F600 leaves 0xf600, which gives the units 0xd83d and 0xde00. It therefore
                // sorts before U+FF5E, although its UTF-8 bytes sort after it.
                cp -= 0x10000;
                out += static_cast<char16_t>(0xd800 + (cp >> 10));
                out += static_cast<char16_t>(0xdc00 + (cp & 0x3ff));
            } else {
                out += static_cast<char16_t>(cp);
            }
        }
        return out;
    };
    return units(a) < units(b);
}

// Properties `for (key in value)` visits: characters of a string, indices of an array, keys of
// an object; none for other values.
std::vector<std::pair<std::string, std::string>> enumerated(const Any& v) {
    std::vector<std::pair<std::string, std::string>> out;
    if (v.is_string()) {
        std::size_t index = 0;
        const std::string& s = v.as_string();
        for (std::size_t i = 0; i < s.size();) {
            auto c = static_cast<unsigned char>(s[i]);
            std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
            out.emplace_back(std::to_string(index), s.substr(i, n));
            // Names are UTF-16 indexes, so a four-byte character takes up two of them. A letter,
            // an emoji and a letter are listed as 0, 1 and 3, with the emoji as one entry.
            index += n == 4 ? 2 : 1;
            i += n;
        }
    } else if (v.is_map()) {
        for (const auto& [k, e] : js_key_order(v.as_map())) out.emplace_back(k, js_string(e));
    } else {
        for (const auto& [k, e] : properties(v)) out.emplace_back(k, js_string(e));
    }
    return out;
}

std::string xml_string(const Type* t) {
    if (t->kind() == TypeRef::XmlText || t->kind() == TypeRef::Text) {
        // Each delta insert wrapped in one element per attribute, names sorted; an attribute's
        // value lends the element its enumerable properties as XML attributes.
        std::string out;
        for (const auto& d : Text(const_cast<Type*>(t)).to_delta()) {
            auto attrs = d.attributes;
            std::sort(attrs.begin(), attrs.end(), [](const auto& a, const auto& b) { return js_less(a.first, b.first); });
            std::string open, close;
            for (const auto& [name, value] : attrs) {
                open += "<" + name;
                auto props = enumerated(value);
                std::sort(props.begin(), props.end(), [](const auto& a, const auto& b) { return js_less(a.first, b.first); });
                for (const auto& [k, text] : props) open += " " + k + "=\"" + text + "\"";
                open += ">";
                // Closing tags are put in front of the earlier ones, so elements nest properly:
                // with attributes a and b, a opens first and closes last. A value of true has no
                // properties and gives a bare element, while the string "xy" gives the attributes
                // 0 and 1.
                close = "</" + name + ">" + close;
            }
            std::string body = d.text ? *d.text : d.embed ? js_string(*d.embed) : d.type ? xml_string(d.type) : "";
            out += open + body + close;
        }
        return out;
    }
    std::string inner;
    for (Item* n = t->start(); n; n = n->right)
        if (!n->deleted() && n->ref == ContentRef::Type) inner += xml_string(n->type());
    // Kinds other than XmlElement have no tag of their own here and yield just their children,
    // joined.
    if (t->kind() != TypeRef::XmlElement) return inner;
    std::string tag = t->name();
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can have for bytes outside ASCII.
    std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto attrs = XmlElement(const_cast<Type*>(t)).attributes();
    std::sort(attrs.begin(), attrs.end(), [](const auto& a, const auto& b) { return js_less(a.first, b.first); });
    std::string out = "<" + tag;
    for (const auto& [k, v] : attrs) out += " " + k + "=\"" + value_text(v) + "\"";
    return out + ">" + inner + "</" + tag + ">";
}
}  // namespace

std::string XmlFragment::to_string() const { return xml_string(t_); }

void XmlElement::set_attribute(Transaction& txn, const std::string& name, const Any& value) { map_set_value(txn, t_, name, value); }

void XmlElement::remove_attribute(Transaction& txn, const std::string& name) {
    if (Item* it = t_->map_item(name)) Internals::remove(txn, it);
}

std::optional<Value> XmlElement::get_attribute(const std::string& name) const {
    Item* it = t_->map_item(name);
    if (!it) return std::nullopt;
    return item_value(it, it->length - 1);
}

std::vector<std::pair<std::string, Value>> XmlElement::attributes() const {
    std::vector<std::pair<std::string, Value>> out;
    for (const auto& k : t_->map_keys()) {
        Item* it = t_->map_item(k);
        // The item is used without a null check, so this relies on map_keys listing just the keys
        // for which map_item finds an item. Map::entries depends on the same rule.
        out.emplace_back(k, item_value(it, it->length - 1));
    }
    return out;
}

// ---- map and array ----------------------------------------------------------------------------

void Map::set(Transaction& txn, const std::string& key, const Any& value) { map_set_value(txn, t_, key, value); }

Type* Map::set_type(Transaction& txn, const std::string& key, TypeRef kind, const std::string& tag) {
    map_set_item(txn, t_, key, ContentRef::Type, new Payload(TypeContent{kind, tag, nullptr}), 1);
    // The item was integrated by the call above and is now the current value of the key, so
    // looking the key up gives the new type.
    return t_->map_item(key)->type();
}

void Map::remove(Transaction& txn, const std::string& key) {
    if (Item* it = t_->map_item(key)) Internals::remove(txn, it);
}

std::optional<Value> Map::get(const std::string& key) const {
    Item* it = t_->map_item(key);
    if (!it) return std::nullopt;
    return item_value(it, it->length - 1);
}

std::vector<std::pair<std::string, Value>> Map::entries() const {
    std::vector<std::pair<std::string, Value>> out;
    for (const auto& k : t_->map_keys()) {
        Item* it = t_->map_item(k);
        out.emplace_back(k, item_value(it, it->length - 1));
    }
    return out;
}

std::size_t Map::size() const { return t_->map_keys().size(); }

namespace {
// Inserts values after `left`: runs of plain values share an item, byte strings get their own.
void insert_values_after(Transaction& txn, Type* t, Item* left, const std::vector<Any>& values) {
    // `right` stays fixed while `left` moves to the item last inserted, so the new items line up
    // in order between the two old neighbours.
    Item* right = left ? left->right : t->start();
    std::vector<Any> run;
    auto flush = [&] {
        if (run.empty()) return;
        // Counted before the vector is moved into the payload, after which its size can no longer
        // be relied on.
        Clock n = static_cast<Clock>(run.size());
        left = Internals::new_local_item(txn, t, left, right, nullptr, ContentRef::Any, new Payload(std::move(run)), n);
        run = {};
    };
    for (const auto& v : values) {
        if (v.is_bytes()) {
            // Plain values collected so far must go in first to keep the order. The list 1, 2,
            // bytes, 3 becomes an item of length 2, a binary item of length 1 and another item of
            // length 1.
            flush();
            left = Internals::new_local_item(txn, t, left, right, nullptr, ContentRef::Binary, new Payload(v.as_bytes()), 1);
        } else {
            run.push_back(v);
        }
    }
    flush();
}
}  // namespace

void Array::insert(Transaction& txn, std::uint32_t index, const std::vector<Any>& values) {
    // Returning early matters because item_before may split an item, which would change the
    // structure for nothing.
    if (values.empty()) return;
    insert_values_after(txn, t_, Internals::item_before(txn, t_, index), values);
}

void Array::push(Transaction& txn, const std::vector<Any>& values) {
    if (values.empty()) return;
    // After the very last item, deleted or not.
    insert_values_after(txn, t_, t_->start() ? Internals::index(t_).last() : nullptr, values);
}

Type* Array::insert_type(Transaction& txn, std::uint32_t index, TypeRef kind, const std::string& tag) {
    return insert_type_at(txn, t_, std::min(index, t_->length()), kind, tag);
}

void Array::remove_range(Transaction& txn, std::uint32_t index, std::uint32_t length) {
    list_delete(txn, t_, index, length);
}

std::vector<Value> Array::values() const {
    std::vector<Value> out;
    for (Item* n = t_->start(); n; n = n->right) {
        if (!counted(n)) continue;
        // One entry per unit and not per item, so the positions in the result match the indexes
        // that insert and remove_range take.
        for (Clock i = 0; i < n->length; ++i) out.push_back(item_value(n, i));
    }
    return out;
}

// ---- JSON -------------------------------------------------------------------------------------

std::string type_to_json(const Type* t) {
    auto value_json = [](const Value& v) { return v.type ? type_to_json(v.type) : v.any.to_json(); };
    switch (t->kind()) {
        // Just the characters of the text, without embeds or formatting. XmlText goes to the
        // default branch instead and shows its formatting as elements.
        case TypeRef::Text: {
            std::string out;
            append_json_string(out, Text(const_cast<Type*>(t)).to_string());
            return out;
        }
        case TypeRef::Map: {
            // Keys in the order of a JavaScript object; undefined values are left out.
            Any::Map order;
            // The values stay here and `order` carries their positions through the key sorting,
            // since an entry may be a type, which does not fit into an Any.
            std::vector<Value> values;
            for (auto& [k, v] : Map(const_cast<Type*>(t)).entries()) {
                order.emplace_back(k, Any(static_cast<std::int64_t>(values.size())));
                values.push_back(std::move(v));
            }
            std::string out = "{";
            bool first = true;
            for (const auto& [k, i] : js_key_order(order)) {
                const Value& v = values[static_cast<std::size_t>(i.as_int())];
                // The type is tested first, because for a nested type `any` has not been set and
                // says nothing about the entry.
                if (!v.type && v.any.is_undefined()) continue;
                if (!first) out += ',';
                first = false;
                append_json_string(out, k);
                out += ':';
                out += value_json(v);
            }
            return out + "}";
        }
        case TypeRef::Array: {
            std::string out = "[";
            bool first = true;
            for (const auto& v : Array(const_cast<Type*>(t)).values()) {
                if (!first) out += ',';
                first = false;
                out += value_json(v);
            }
            return out + "]";
        }
        // XML types, and roots whose kind is still unknown, become one JSON string that holds
        // their XML text.
        default: {
            std::string out;
            append_json_string(out, xml_string(t));
            return out;
        }
    }
}

}  // namespace crdt
