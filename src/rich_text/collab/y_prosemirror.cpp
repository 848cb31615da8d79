/*
 * Converts between the shared XML tree and ProseMirror JSON, and edits the tree until it matches a
 * given JSON node. Reading walks elements down to a depth bound and reports when something was cut
 * off there. Writing groups neighbouring text nodes into runs, because one shared text holds a
 * whole run, then skips equal children at both ends, updates matching kinds in place and replaces
 * the others. Reading, comparing and updating must count depth in the same way, or content that
 * was never shown would be deleted. Edits go through the caller's transaction.
 */
#include "rich_text/collab/y_prosemirror.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rich_text/collab/diff.h"
#include "rich_text/collab/schema.h"

namespace rich_text::collab::y_prosemirror {

namespace {

const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string type_name(const Json& node) {
    const Json* type = find(node, "type");
    return type && type->is_string() ? type->get<std::string>() : std::string();
}

bool is_attribute_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Nulls are left out of the count because a null attribute is treated as a missing one. Anything
// but an object counts as 0.
size_t count_non_null(const Json& object) {
    if (!object.is_object()) return 0;
    size_t n = 0;
    for (const auto& v : object) n += v.is_null() ? 0 : 1;
    return n;
}

Json attribute_snapshot(crdt::XmlElement element) {
    Json snapshot = Json::object();
    for (const auto& [name, value] : element.attributes()) snapshot[name] = value_to_json(value);
    return snapshot;
}

bool is_text(crdt::Type* t) { return t && t->kind() == crdt::TypeRef::XmlText; }
bool is_element(crdt::Type* t) { return t && t->kind() == crdt::TypeRef::XmlElement; }

std::vector<crdt::Type*> children_of(crdt::XmlFragment parent) { return parent.children(); }

}  // namespace

// Strips a suffix of two dashes and eight characters from the base64 alphabet: "link--AbCd1234"
// gives "link". With only seven characters after the dashes, as in "link--AbCd123", the name is
// returned whole.
std::string mark_name(std::string_view attribute) {
    if (attribute.size() < 10) return std::string(attribute);
    const std::string_view tail = attribute.substr(attribute.size() - 10);
    if (tail[0] != '-' || tail[1] != '-') return std::string(attribute);
    for (size_t i = 2; i < 10; ++i)
        if (!is_attribute_char(tail[i])) return std::string(attribute);
    return std::string(attribute.substr(0, attribute.size() - 10));
}

Json any_to_json(const crdt::Any& value) {
    if (value.is_bool()) return value.as_bool();
    if (value.is_int()) return value.as_int();
    if (value.is_bigint()) return value.as_bigint();
    // JSON has no infinity or NaN, so such floats are read as null.
    if (value.is_float()) return std::isfinite(value.as_float()) ? Json(value.as_float()) : Json(nullptr);
    if (value.is_string()) return value.as_string();
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value.as_array()) out.push_back(any_to_json(element));
        return out;
    }
    if (value.is_map()) {
        Json out = Json::object();
        for (const auto& [key, element] : value.as_map()) out[key] = any_to_json(element);
        return out;
    }
    return nullptr;  // null, undefined, bytes
}

crdt::Any json_to_any(const Json& value) {
    if (value.is_boolean()) return crdt::Any(value.get<bool>());
    // Must come before the general integer test, which also accepts unsigned values. Those above
    // the signed 64-bit maximum become doubles, so 18446744073709551615 is stored as about
    // 1.8446744e19 and may lose its last digits.
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int64_t>::max())) return crdt::Any(static_cast<double>(u));
        return crdt::Any(static_cast<int64_t>(u));
    }
    if (value.is_number_integer()) return crdt::Any(value.get<int64_t>());
    if (value.is_number_float()) return crdt::Any(value.get<double>());
    if (value.is_string()) return crdt::Any(value.get<std::string>());
    if (value.is_array()) {
        crdt::Any::Array out;
        for (const auto& element : value) out.push_back(json_to_any(element));
        return crdt::Any(std::move(out));
    }
    if (value.is_object()) {
        crdt::Any::Map out;
        for (auto it = value.begin(); it != value.end(); ++it) out.emplace_back(it.key(), json_to_any(*it));
        return crdt::Any(std::move(out));
    }
    return crdt::Any(nullptr);
}

// A nested shared type has no plain JSON value here and reads as null.
Json value_to_json(const crdt::Value& value) { return value.is_type() ? Json(nullptr) : any_to_json(value.any); }

Json attribute_to_mark(const std::string& name, const crdt::Any& value) {
    Json mark = Json::object();
    mark["type"] = mark_name(name);
    mark["attrs"] = any_to_json(value);
    return mark;
}

std::optional<Json> text_to_json(const crdt::DeltaInsert& insert) {
    // An insert without text gives no node, and children_to_json then leaves it out.
    if (!insert.text) return std::nullopt;
    Json node = Json::object();
    node["type"] = "text";
    node["text"] = *insert.text;
    if (!insert.attributes.empty()) {
        std::vector<Json> marks;
        for (const auto& [name, value] : insert.attributes) marks.push_back(attribute_to_mark(name, value));
        // Sorting by rank gives the same order as normalize_mark's callers get in the canonical
        // form. Equal ranks keep the order of the attributes.
        std::stable_sort(marks.begin(), marks.end(), [](const Json& a, const Json& b) {
            return schema::mark_rank(a["type"].get<std::string>()) < schema::mark_rank(b["type"].get<std::string>());
        });
        node["marks"] = Json(marks);
    }
    return node;
}

namespace {

// Declared ahead because this function and element_at call each other.
void children_to_json(crdt::XmlFragment parent, Json& content, size_t depth, bool* cut);

Json element_at(crdt::XmlElement element, size_t depth, bool* cut) {
    Json node = Json::object();
    node["type"] = element.tag();
    Json attrs = attribute_snapshot(element);
    // Empty attributes and empty content are left out of an element, whereas fragment_to_json
    // writes "content" even when it is empty.
    if (!attrs.empty()) node["attrs"] = std::move(attrs);
    Json content = Json::array();
    // An element at the bound is still returned with its tag and attributes, but without children.
    // The flag is set only if there were some, and it is never cleared here.
    if (depth < max_element_depth) children_to_json(element, content, depth + 1, cut);
    else if (cut && !element.children().empty()) *cut = true;
    if (!content.empty()) node["content"] = std::move(content);
    return node;
}

void children_to_json(crdt::XmlFragment parent, Json& content, size_t depth, bool* cut) {
    for (crdt::Type* child : parent.children()) {
        if (is_element(child)) {
            // The depth is passed on unchanged because it already is the level of these children.
            // Only element_at adds one when going down.
            content.push_back(element_at(crdt::XmlElement(child), depth, cut));
        } else if (is_text(child)) {
            for (const auto& insert : crdt::XmlText(child).to_delta())
                if (auto node = text_to_json(insert)) content.push_back(std::move(*node));
        }
    }
}

}  // namespace

Json element_to_json(crdt::XmlElement element, bool* cut) { return element_at(element, 1, cut); }

Json fragment_to_json(crdt::XmlFragment fragment, bool* cut) {
    // Cleared here because the walk can only set it. element_to_json does not clear it, so its
    // caller has to start with false.
    if (cut) *cut = false;
    Json doc = Json::object();
    doc["type"] = "doc";
    Json content = Json::array();
    children_to_json(fragment, content, 1, cut);
    doc["content"] = std::move(content);
    return doc;
}

// Gives the JSON children the shape of the shared tree, with one entry for each run of
// neighbouring text nodes. Text, text, hardBreak, text becomes three entries: a run of two, a node
// and a run of one. The entries point into the node passed in, so it must outlive them and stay
// unmodified.
std::vector<ContentEntry> group_content(const Json& node) {
    std::vector<ContentEntry> entries;
    const Json* content = find(node, "content");
    if (!content || !content->is_array()) return entries;
    for (const Json& child : *content) {
        const Json* type = find(child, "type");
        if (type && type->is_string() && type->get_ref<const std::string&>() == "text") {
            if (entries.empty() || !entries.back().text_run) entries.push_back(ContentEntry{true, {}, nullptr});
            entries.back().texts.push_back(&child);
        } else {
            entries.push_back(ContentEntry{false, {}, &child});
        }
    }
    return entries;
}

// Compares stored attributes with wanted ones, taking null and missing as the same:
// {"level":1,"id":null} equals {"level":1}. Equal counts of non-null values together with a walk
// over one side cover both sides, so an extra key in the second object is noticed as well.
bool attrs_equal(const Json& a, const Json& b) {
    if (!a.is_object()) return !b.is_object() || count_non_null(b) == 0;
    if (count_non_null(a) != count_non_null(b)) return false;
    if (a.empty()) return count_non_null(b) == 0;
    for (auto it = a.begin(); it != a.end(); ++it) {
        if (it->is_null() || it.key() == "ychange") continue;
        const Json* other = find(b, it.key().c_str());
        const Json right = other ? *other : Json(nullptr);
        if (schema::json_equal(*it, right)) continue;
        // Nested objects get a second chance under the same null rule. Arrays do not and must be
        // equal as JSON.
        if (it->is_object() && right.is_object() && attrs_equal(*it, right)) continue;
        return false;
    }
    return true;
}

// Inserts and nodes are compared pair by pair, so a single insert "ab" does not equal the two
// nodes "a" and "b". The JSON should therefore already have neighbouring texts with equal marks
// joined, or the run counts as changed.
bool equal_text(crdt::XmlText text, const std::vector<const Json*>& run) {
    const auto delta = text.to_delta();
    if (delta.size() != run.size()) return false;
    for (size_t i = 0; i < delta.size(); ++i) {
        const Json& node = *run[i];
        const Json* node_text = find(node, "text");
        if (!delta[i].text || !node_text || !node_text->is_string() || *delta[i].text != node_text->get<std::string>())
            return false;
        const Json* marks = find(node, "marks");
        const size_t mark_count = marks && marks->is_array() ? marks->size() : 0;
        if (delta[i].attributes.size() != mark_count) return false;
        for (const auto& [name, value] : delta[i].attributes) {
            const std::string wanted = mark_name(name);
            const Json* mark = nullptr;
            // The list cannot be null here: the attribute and mark counts are equal, so having an
            // attribute means there is a mark.
            for (const Json& m : *marks)
                if (type_name(m) == wanted) {
                    mark = &m;
                    break;
                }
            if (!mark) return false;
            const Json* attrs = find(*mark, "attrs");
            if (!attrs_equal(any_to_json(value), attrs ? *attrs : Json(nullptr))) return false;
        }
    }
    return true;
}

// A shared text can only equal a run and an element only a node. The tag and the number of
// children are checked before the children themselves, because the loop indexes both lists up to
// the same length.
bool equal_node(crdt::Type* child, const ContentEntry& entry, size_t depth) {
    if (is_text(child) && entry.text_run) return equal_text(crdt::XmlText(child), entry.texts);
    if (!is_element(child) || entry.text_run) return false;
    crdt::XmlElement element(child);
    if (element.tag() != type_name(*entry.node)) return false;
    const Json* attrs = find(*entry.node, "attrs");
    // What lies below the deepest element read is neither shown nor compared.
    if (depth >= max_element_depth) return attrs_equal(attribute_snapshot(element), attrs ? *attrs : Json(nullptr));
    const auto ychildren = element.children();
    const auto pchildren = group_content(*entry.node);
    if (ychildren.size() != pchildren.size()) return false;
    if (!attrs_equal(attribute_snapshot(element), attrs ? *attrs : Json(nullptr))) return false;
    for (size_t i = 0; i < ychildren.size(); ++i)
        if (!equal_node(ychildren[i], pchildren[i], depth + 1)) return false;
    return true;
}

// Counts the equal children at the start and then at the end, as a score for which of two
// candidates resembles the entry more. Children A, B, C against A, X, C score 2. The bound on left
// + right keeps a child from being counted from both sides.
size_t matching_children(crdt::Type* child, const ContentEntry& entry, size_t depth) {
    if (!is_element(child) || entry.text_run) return 0;
    const auto ychildren = crdt::XmlElement(child).children();
    const auto pchildren = group_content(*entry.node);
    const size_t min = std::min(ychildren.size(), pchildren.size());
    size_t left = 0;
    while (left < min && equal_node(ychildren[left], pchildren[left], depth + 1)) ++left;
    size_t right = 0;
    while (left + right < min &&
           equal_node(ychildren[ychildren.size() - 1 - right], pchildren[pchildren.size() - 1 - right], depth + 1))
        ++right;
    return left + right;
}

crdt::Attributes marks_to_attributes(const Json& text_node) {
    crdt::Attributes attributes;
    const Json* marks = find(text_node, "marks");
    if (!marks || !marks->is_array()) return attributes;
    for (const Json& mark : *marks) {
        const std::string name = type_name(mark);
        if (name == "ychange") continue;
        const Json* attrs = find(mark, "attrs");
        // A mark without attributes is stored as an empty map, which attrs_equal takes as equal to
        // missing attributes when the text is read back.
        crdt::Any value = attrs ? json_to_any(*attrs) : crdt::Any(crdt::Any::Map{});
        // Attributes are keyed by the mark's type name alone, so of two marks of the same type in
        // one node the later one wins.
        auto it = std::find_if(attributes.begin(), attributes.end(), [&](const auto& e) { return e.first == name; });
        if (it != attributes.end()) it->second = std::move(value);
        else attributes.emplace_back(name, std::move(value));
    }
    return attributes;
}

// The index counts children of the shared parent, where a run of several text nodes takes up one
// place. That matches the entries of group_content, so their positions can be used directly.
void insert_node(crdt::Transaction& txn, crdt::XmlFragment parent, uint32_t index, const ContentEntry& entry) {
    if (entry.text_run) {
        crdt::XmlText text = parent.insert_text(txn, index);
        std::vector<crdt::DeltaOp> delta;
        for (const Json* node : entry.texts) {
            crdt::DeltaOp op;
            op.kind = crdt::DeltaOp::Insert;
            const Json* t = find(*node, "text");
            op.text = t && t->is_string() ? t->get<std::string>() : std::string();
            op.attributes = marks_to_attributes(*node);
            delta.push_back(std::move(op));
        }
        text.apply_delta(txn, delta);
        return;
    }
    crdt::XmlElement element = parent.insert_element(txn, index, type_name(*entry.node));
    uint32_t child_index = 0;
    // Children are written before the attributes. The order of writes decides the clocks of the
    // new items, so clients that seed the same body under one id depend on it staying the same.
    for (const auto& child : group_content(*entry.node)) insert_node(txn, element, child_index++, child);
    if (const Json* attrs = find(*entry.node, "attrs"); attrs && attrs->is_object())
        for (auto it = attrs->begin(); it != attrs->end(); ++it)
            if (!it->is_null() && it.key() != "ychange") element.set_attribute(txn, it.key(), json_to_any(*it));
}

// Brings the attributes into line first and then the children. The snapshot is taken before the
// first write, so both loops below judge by the values the element had on entry.
void update_element(crdt::Transaction& txn, crdt::XmlElement element, const Json& node, size_t depth) {
    const Json snapshot = attribute_snapshot(element);
    const Json* attrs = find(node, "attrs");
    if (attrs && attrs->is_object()) {
        for (auto it = attrs->begin(); it != attrs->end(); ++it) {
            if (it->is_null()) {
                element.remove_attribute(txn, it.key());
                continue;
            }
            auto current = snapshot.find(it.key());
            // An unchanged value is not written again, as that would add an item to the update and
            // could override another client's concurrent change.
            if (current != snapshot.end() && schema::json_equal(*current, *it)) continue;
            if (it.key() != "ychange") element.set_attribute(txn, it.key(), json_to_any(*it));
        }
    }
    // Attributes that the JSON does not name are removed, which means all of them when it has no
    // attribute object.
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
        if (!attrs || !attrs->is_object() || !attrs->contains(it.key())) element.remove_attribute(txn, it.key());
    // The children of the deepest element read were never shown, so they are kept as they are.
    if (depth < max_element_depth) update_fragment(txn, element, node, depth + 1);
}

void update_fragment(crdt::Transaction& txn, crdt::XmlFragment parent, const Json& node, size_t depth) {
    // Both lists are taken once, before any edit, and are not refreshed. That works because the
    // loop below replaces children one for one, so entries not yet handled keep their positions.
    const std::vector<crdt::Type*> y = children_of(parent);
    const std::vector<ContentEntry> p = group_content(node);
    const size_t ny = y.size();
    const size_t np = p.size();
    const size_t min = std::min(ny, np);
    size_t left = 0;
    size_t right = 0;
    while (left < min && equal_node(y[left], p[left], depth)) ++left;
    // The trailing scan may take every remaining child: an unchanged text next to an inserted
    // element stays as it is rather than being written anew (which would drop what someone else
    // is typing into it).
    while (left + right < min && equal_node(y[ny - 1 - right], p[np - 1 - right], depth)) ++right;

    // Each round settles one child on each side by advancing left or right, so the loop ends when
    // either list runs out. Since left + right never exceeds the shorter length, these unsigned
    // differences cannot wrap.
    while (ny - left - right > 0 && np - left - right > 0) {
        crdt::Type* ly = y[left];
        const ContentEntry& lp = p[left];
        crdt::Type* ry = y[ny - 1 - right];
        const ContentEntry& rp = p[np - 1 - right];
        if (is_text(ly) && lp.text_run) {
            // The shared text is edited in place rather than replaced, so concurrent typing in it
            // by other clients is kept.
            if (!equal_text(crdt::XmlText(ly), lp.texts)) diff::update_text(txn, crdt::XmlText(ly), lp.texts);
            ++left;
            continue;
        }
        // An element can be updated in place only if its tag matches, since the tag is fixed when
        // the element is created. Both ends are tried, because a child inserted or removed in the
        // middle shifts just one of them.
        bool update_left = is_element(ly) && !lp.text_run && crdt::XmlElement(ly).tag() == type_name(*lp.node);
        bool update_right = is_element(ry) && !rp.text_run && crdt::XmlElement(ry).tag() == type_name(*rp.node);
        if (update_left && update_right) {
            // When both ends qualify, the one sharing more children is updated and the other waits
            // for a later round. On a tie the left end goes first: scores of 1 and 3 pick the
            // right, 2 and 2 the left.
            if (matching_children(ly, lp, depth) < matching_children(ry, rp, depth)) update_left = false;
            else update_right = false;
        }
        if (update_left) {
            update_element(txn, crdt::XmlElement(ly), *lp.node, depth);
            ++left;
        } else if (update_right) {
            update_element(txn, crdt::XmlElement(ry), *rp.node, depth);
            ++right;
        } else {
            // Nothing at this place can be reused. Removing one child and inserting one at the
            // same index leaves the positions of the following children unchanged.
            parent.remove_range(txn, uint32_t(left), 1);
            insert_node(txn, parent, uint32_t(left), lp);
            ++left;
        }
    }
    // When no content is wanted and a single text is left, it is emptied but stays in the tree, so
    // that text typed into it elsewhere at the same time still has a place to land.
    if (np == 0 && ny == 1 && is_text(y[0])) {
        crdt::XmlText text(y[0]);
        if (text.length() > 0) text.remove_range(txn, 0, text.length());
    } else if (ny - left - right > 0) {
        parent.remove_range(txn, uint32_t(left), uint32_t(ny - left - right));
    }
    // After the loop at most one side has children left, so either the removal above or this
    // insertion has work to do. Going from A, C to A, B, C, left and right are both 1, nothing is
    // removed, and B is inserted at index 1. The index in the list equals the index in the tree
    // because everything before it is already in place.
    for (size_t i = left; i < np - right; ++i) insert_node(txn, parent, uint32_t(i), p[i]);
}

}  // namespace rich_text::collab::y_prosemirror
