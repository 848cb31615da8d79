#pragma once

// The mapping between a shared description's XML fragment and the editor's ProseMirror JSON:
// reading the fragment as JSON, and bringing the fragment in line with a canonical document by
// changing only what differs (equal elements untouched, changed ones updated in place, changed
// texts patched), writing the same items as the JavaScript binding does for the same change.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/doc.h"
#include "sdk/json.h"

namespace rich_text::collab::y_prosemirror {

using Json = sdk::Json;

// The mark type of a formatting attribute: a trailing "--" and 8 characters of [A-Za-z0-9+/=]
// are cut off.
std::string mark_name(std::string_view attribute);
Json any_to_json(const crdt::Any& value);
crdt::Any json_to_any(const Json& value);
// An attribute or map value; a shared type reads as null.
Json value_to_json(const crdt::Value& value);

// Elements are read at most `max_element_depth` levels below the fragment: the children of an
// element at that depth are left out (`cut`, when given, tells whether any were), so no fragment
// can exhaust the call stack, and the JSON stays shallow enough for the editor to keep whole.
// Comparing and updating stop at the same depth and leave what lies below untouched.
inline constexpr size_t max_element_depth = 120;

Json fragment_to_json(crdt::XmlFragment fragment, bool* cut = nullptr);
Json element_to_json(crdt::XmlElement element, bool* cut = nullptr);
// None when the insert is not a string.
std::optional<Json> text_to_json(const crdt::DeltaInsert& insert);
Json attribute_to_mark(const std::string& name, const crdt::Any& value);

// One entry of a node's grouped content: a run of adjacent text nodes, or any other child.
struct ContentEntry {
    bool text_run = false;
    std::vector<const Json*> texts;  // text_run
    const Json* node = nullptr;      // otherwise
};
std::vector<ContentEntry> group_content(const Json& node);

bool attrs_equal(const Json& a, const Json& b);
bool equal_text(crdt::XmlText text, const std::vector<const Json*>& run);
// `depth` is the level of `child` below the fragment (its children are at 1).
bool equal_node(crdt::Type* child, const ContentEntry& entry, size_t depth = 1);
size_t matching_children(crdt::Type* child, const ContentEntry& entry, size_t depth = 1);

// The formatting attributes of a text node's marks ("ychange" skipped, the later of one type wins).
crdt::Attributes marks_to_attributes(const Json& text_node);

// Brings the children of `parent` (the root fragment or an element) in line with the canonical
// node's content. `depth` is the level of the children of `parent` (1 for the fragment's).
void update_fragment(crdt::Transaction& txn, crdt::XmlFragment parent, const Json& node, size_t depth = 1);
void update_element(crdt::Transaction& txn, crdt::XmlElement element, const Json& node, size_t depth = 1);
void insert_node(crdt::Transaction& txn, crdt::XmlFragment parent, uint32_t index, const ContentEntry& entry);

}  // namespace rich_text::collab::y_prosemirror
