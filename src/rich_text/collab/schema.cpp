/*
 * Brings editor JSON into one canonical form, so that equal content compares equal and is written
 * in the same way. Attribute tables per type supply names and defaults, and a fixed ranking orders
 * the marks. Normalizing a node works from the bottom up: each child is normalized first, and only
 * then compared with its left neighbour and perhaps joined to it. Unknown types pass through with
 * their attributes as given, so whoever needs schema types only has to ask for that check
 * separately.
 */
#include "rich_text/collab/schema.h"

#include <algorithm>

namespace rich_text::collab::schema {

namespace {

const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string type_of(const Json& value) {
    const Json* type = find(value, "type");
    return type && type->is_string() ? type->get<std::string>() : std::string();
}


}  // namespace

// An empty table means a known type without attributes, and none means an unknown type. The
// difference matters to normalize_attrs, which drops all attributes in the first case and copies
// them in the second, and to is_supported, which rejects only the second.
std::optional<AttrSpec> node_attrs(std::string_view type) {
    if (type == "doc" || type == "text" || type == "paragraph" || type == "hardBreak" || type == "blockquote" ||
        type == "bulletList" || type == "listItem" || type == "taskList" || type == "horizontalRule")
        return AttrSpec{};
    if (type == "heading") return AttrSpec{{"level", Json(1)}};
    if (type == "codeBlock") return AttrSpec{{"language", Json(nullptr)}};
    if (type == "orderedList") return AttrSpec{{"start", Json(1)}, {"type", Json(nullptr)}};
    if (type == "taskItem") return AttrSpec{{"checked", Json(false)}};
    if (type == "mention")
        return AttrSpec{{"id", Json(nullptr)}, {"label", Json(nullptr)}, {"mentionSuggestionChar", Json("@")}};
    if (type == "agentRequest" || type == "automationProposal") return AttrSpec{{"proposalId", Json(nullptr)}};
    return std::nullopt;
}

std::optional<AttrSpec> mark_attrs(std::string_view type) {
    if (type == "link")
        return AttrSpec{{"href", Json(nullptr)},
                        {"target", Json("_blank")},
                        {"rel", Json("noopener noreferrer nofollow")},
                        {"class", Json(nullptr)},
                        {"title", Json(nullptr)}};
    if (type == "bold" || type == "italic" || type == "underline" || type == "strike" || type == "code")
        return AttrSpec{};
    return std::nullopt;
}

// A heading given {"level":null,"x":1} becomes {"level":null}, while one without attributes
// becomes {"level":1}. Anything that is not an object counts as {}.
Json normalize_attrs(const std::optional<AttrSpec>& table, const Json* given) {
    Json copy = given && given->is_object() ? *given : Json::object();
    if (!table) return copy;
    Json out = Json::object();
    for (const auto& [name, fallback] : *table) {
        auto it = copy.find(name);
        out[name] = it != copy.end() ? *it : fallback;
    }
    return out;
}

Json normalize_mark(const Json& mark) {
    const std::string type = type_of(mark);
    Json out = Json::object();
    out["type"] = type;
    out["attrs"] = normalize_attrs(mark_attrs(type), find(mark, "attrs"));
    return out;
}

int mark_rank(std::string_view type) {
    // The position in this list is the rank, so the loop bound and the last return value must
    // change along with it.
    static const char* const order[] = {"link", "bold", "code", "italic", "strike", "underline"};
    for (int i = 0; i < 6; ++i)
        if (type == order[i]) return i;
    return 6;
}

Json normalize_node(const Json& node) {
    const std::string type = type_of(node);
    Json out = Json::object();
    out["type"] = type;
    // Written for each node, text included, and as {} when the type has no attributes.
    out["attrs"] = normalize_attrs(node_attrs(type), find(node, "attrs"));
    if (const Json* text = find(node, "text")) out["text"] = *text;
    // Missing, empty and malformed marks all end up as no "marks" key, so the neighbour check
    // below treats them alike.
    if (const Json* marks = find(node, "marks"); marks && marks->is_array() && !marks->empty()) {
        std::vector<std::pair<int, Json>> list;
        for (const Json& mark : *marks) {
            Json canonical = normalize_mark(mark);
            // The rank is taken before the mark is moved into the list, since the move empties it.
            const int rank = mark_rank(canonical["type"].get_ref<const std::string&>());
            list.emplace_back(rank, std::move(canonical));
        }
        // Unknown marks share rank 6, so the sort has to be stable to keep them in the order
        // given.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Json sorted = Json::array();
        for (auto& entry : list) sorted.push_back(std::move(entry.second));
        out["marks"] = std::move(sorted);
    }
    if (const Json* content = find(node, "content"); content && content->is_array()) {
        Json children = Json::array();
        for (const Json& child : *content) {
            Json next = normalize_node(child);
            if (!children.empty()) {
                Json& last = children.back();
                // Both lists are sorted by now, so bold with italic matches italic with bold. Text
                // without marks matches only text without marks.
                const auto marks_match = [&] {
                    const Json* last_marks = find(last, "marks");
                    const Json* next_marks = find(next, "marks");
                    return (!last_marks && !next_marks) ||
                           (last_marks && next_marks && json_equal(*last_marks, *next_marks));
                };
                if (last["type"].get_ref<const std::string&>() == "text" &&
                    next["type"].get_ref<const std::string&>() == "text" && marks_match()) {
                    // Unmarked "ab" followed by unmarked "cd" becomes a single "abcd". The joined
                    // node stays last in the list, so a third matching text is added to it as
                    // well. A text that is not a string counts as empty.
                    const Json* a = find(last, "text");
                    const Json* b = find(next, "text");
                    std::string joined = a && a->is_string() ? a->get<std::string>() : std::string();
                    joined += b && b->is_string() ? b->get_ref<const std::string&>() : std::string();
                    last["text"] = std::move(joined);
                    continue;
                }
            }
            children.push_back(std::move(next));
        }
        out["content"] = std::move(children);
    }
    return out;
}

bool is_supported(const Json& node) {
    // A node whose type is missing or not a string has the empty type name, which is in no table,
    // so it is unsupported.
    if (!node_attrs(type_of(node))) return false;
    if (const Json* marks = find(node, "marks"); marks && marks->is_array())
        for (const Json& mark : *marks)
            if (!mark_attrs(type_of(mark))) return false;
    if (const Json* content = find(node, "content"); content && content->is_array())
        for (const Json& child : *content)
            if (!is_supported(child)) return false;
    return true;
}

bool json_equal(const Json& a, const Json& b) {
    // Numbers are handled before the type comparison below, because the same integer may be stored
    // as signed or unsigned and those are different types. So 5 equals 5 in either storage, but 1
    // never equals 1.0.
    if (a.is_number() || b.is_number()) {
        if (!a.is_number() || !b.is_number()) return false;
        if (a.is_number_float() != b.is_number_float()) return false;
        if (a.is_number_float()) return a.get<double>() == b.get<double>();
        if (a.is_number_unsigned() && b.is_number_unsigned()) return a.get<uint64_t>() == b.get<uint64_t>();
        if (a.is_number_unsigned() || b.is_number_unsigned()) {
            const Json& u = a.is_number_unsigned() ? a : b;
            const Json& s = a.is_number_unsigned() ? b : a;
            // The sign is tested before the cast: -1 cast to unsigned would otherwise equal
            // 18446744073709551615.
            const int64_t sv = s.get<int64_t>();
            return sv >= 0 && static_cast<uint64_t>(sv) == u.get<uint64_t>();
        }
        return a.get<int64_t>() == b.get<int64_t>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!json_equal(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        // Keys are unique within an object, so with equal sizes it is enough to find each key of
        // one side in the other.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !json_equal(*it, *other)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace rich_text::collab::schema
