/*
 * Translates cursors between editor positions (block and byte offset) and positions tied to the
 * shared document. Both directions pass through a flat list of elements, whose entry i stands for
 * editor block i, and an offset in UTF-16 units inside that block. The flattening therefore has to
 * split the tree just as the editor does, and the block list passed in must match the current
 * document, or cursors land in the wrong block. Positions also go to and from JSON, which is how
 * the cursors of other clients arrive.
 */
#include "rich_text/collab/cursors.h"

#include <algorithm>

#include "rich_text/collab/y_prosemirror.h"

namespace rich_text::collab::cursors {

namespace {

bool is_container(const std::string& name) {
    return name == "blockquote" || name == "bulletList" || name == "orderedList" || name == "taskList" ||
           name == "listItem" || name == "taskItem";
}

// Text children are left out, so an index into this list is not an index into the element's
// children.
std::vector<crdt::Type*> element_children(crdt::Type* element) {
    std::vector<crdt::Type*> out;
    for (crdt::Type* child : crdt::XmlElement(element).children())
        if (child->kind() == crdt::TypeRef::XmlElement) out.push_back(child);
    return out;
}

// The same measure as in offset_to_relative: a text child spans its code units, any other child
// one position. The two must stay equal for offsets to survive a round trip.
size_t positions_of(crdt::Type* child) { return child->kind() == crdt::TypeRef::XmlText ? child->length() : 1; }

crdt::RelativePosition relative_at(crdt::Type* type, size_t index, int64_t assoc) {
    return crdt::create_relative_position_from_type_index(type, uint32_t(index), assoc);
}

// The width of a character is read from its lead byte; four-byte characters take two UTF-16 units.
// In "é😀x" byte offset 6 gives 1 + 2 = 3 units. An offset inside a character counts that character
// whole.
size_t utf16_before(const std::string& text, size_t byte_offset) {
    size_t units = 0;
    for (size_t i = 0; i < byte_offset && i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += width == 4 ? 2 : 1;
        i += width;
    }
    return units;
}

// The inverse of utf16_before. A count that falls between the two units of a pair moves past the
// character: in "é😀x" 2 units give byte 6. A count beyond the text gives its end, so the result is
// a character boundary in valid UTF-8.
size_t byte_at_utf16(const std::string& text, size_t units) {
    size_t sum = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (sum >= units) return i;
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t width = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        sum += width == 4 ? 2 : 1;
        i += width;
    }
    return text.size();
}

std::optional<crdt::Id> id_from_json(const sdk::Json& value) {
    if (!value.is_object()) return std::nullopt;
    auto client = value.find("client");
    auto clock = value.find("clock");
    if (client == value.end() || clock == value.end()) return std::nullopt;
    if (!client->is_number_integer() || !clock->is_number_integer()) return std::nullopt;
    // Negative numbers are refused here because the unsigned reads below would wrap them into
    // large ids.
    if (!client->is_number_unsigned() && client->get<int64_t>() < 0) return std::nullopt;
    if (!clock->is_number_unsigned() && clock->get<int64_t>() < 0) return std::nullopt;
    return crdt::Id{client->get<uint64_t>(), static_cast<uint32_t>(clock->get<uint64_t>())};
}

}  // namespace

// Appends the blocks under `element` in document order. A quote holds blocks directly, so its
// children are one level down; a list holds items that hold blocks, so the recursion skips a level
// and passes depth + 2. The depth check also bounds the recursion.
void collect_blocks(crdt::Type* element, FlatBlocks& out, size_t depth) {
    const std::string& name = element->name();
    // An element at the deepest level read is one block: what lies below it is not shown.
    if (!is_container(name) || depth >= y_prosemirror::max_element_depth) {
        out.push_back(element);
        return;
    }
    const auto kids = element_children(element);
    if (name == "blockquote") {
        // `out` already holds earlier blocks, so only growth past this mark shows that the quote
        // gave any.
        const size_t first = out.size();
        for (crdt::Type* kid : kids) collect_blocks(kid, out, depth + 1);
        // The editor reads a quote without blocks (none, or only empty lists) as one empty paragraph.
        if (out.size() == first) out.push_back(element);
        return;
    }
    for (crdt::Type* kid : kids) {
        const auto grandkids = element_children(kid);
        // An item stands for itself when it has no child elements or when those would lie below
        // the deepest level read. Children of a list are treated as items whatever their name.
        if (grandkids.empty() || depth + 1 >= y_prosemirror::max_element_depth) {
            out.push_back(kid);
            continue;
        }
        // out[first] can be the null entry a nested list has just put in. Null is not among the
        // grandkids, so the search below settles that case before the name is read; the two tests
        // must keep their order.
        const size_t first = out.size();
        for (crdt::Type* grandkid : grandkids) collect_blocks(grandkid, out, depth + 2);
        // The editor reads an item whose first block is not a paragraph of its own - a heading,
        // code block, rule or other node, or a block inside a quote or list in it - with an empty
        // paragraph before that block (and an item without blocks as one empty paragraph).
        if (out.size() == first) {
            out.push_back(kid);
        } else if (std::find(grandkids.begin(), grandkids.end(), out[first]) == grandkids.end() ||
                   out[first]->name() != "paragraph") {
            // The null entry keeps later indexes in step with the editor: an item holding only a
            // heading gives two entries, null and the heading.
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(first), nullptr);
        }
    }
}

FlatBlocks flatten_fragment(crdt::XmlFragment fragment) {
    FlatBlocks out;
    for (crdt::Type* child : fragment.children()) {
        const auto kind = child->kind();
        // Text and fragments at the top level are passed over, while a child of another kind ends
        // the walk, so elements after it get no entry.
        if (kind == crdt::TypeRef::XmlElement) collect_blocks(child, out);
        else if (kind != crdt::TypeRef::XmlText && kind != crdt::TypeRef::XmlFragment) break;
    }
    if (out.empty()) out.push_back(nullptr);
    return out;
}

// Walks the children, using up `n` until it falls inside one. With the children "abc", an image
// and "de", offset 3 is the end of "abc", and offset 4 is index 0 of "de". Null entries give none,
// as there is no element to tie a position to.
std::optional<crdt::RelativePosition> offset_to_relative(const FlatBlocks& flat, size_t block, size_t n) {
    if (block >= flat.size() || !flat[block]) return std::nullopt;
    crdt::Type* element = flat[block];
    const auto children = crdt::XmlElement(element).children();
    if (children.empty()) return relative_at(element, 0, -1);
    for (size_t k = 0; k < children.size(); ++k) {
        crdt::Type* child = children[k];
        if (child->kind() == crdt::TypeRef::XmlText) {
            // With >= an offset on the border between two texts goes to the end of the first, not
            // the start of the second.
            if (child->length() >= n) return relative_at(child, n, -1);
            n -= child->length();
        } else {
            // The position just before a child that is not text is held by the parent, as an index
            // among its children.
            if (n == 0) return relative_at(element, k, 0);
            n -= 1;
        }
    }
    // Offsets past the content end up after the last child.
    return relative_at(element, children.size(), -1);
}

// Offsets beyond the block's text are cut to its end. Since a child that is not text counts as one
// position, the block's text must hold exactly one UTF-16 unit for it.
std::optional<crdt::RelativePosition> position_to_relative(const FlatBlocks& flat, const std::vector<Block>& blocks,
                                                           const TextPosition& position) {
    if (position.block >= blocks.size()) return std::nullopt;
    const std::string& text = blocks[position.block].text;
    const size_t offset = std::min<size_t>(position.offset, text.size());
    return offset_to_relative(flat, position.block, utf16_before(text, offset));
}

std::optional<RelativeSelection> selection_to_relative(crdt::Doc& doc, const std::vector<Block>& blocks,
                                                       const Selection& selection) {
    // Built once for both ends, since flattening walks the whole fragment. If either end fails
    // there is no selection.
    const FlatBlocks flat = flatten_fragment(doc.get_xml_fragment("default"));
    auto anchor = position_to_relative(flat, blocks, selection.anchor);
    if (!anchor) return std::nullopt;
    auto head = position_to_relative(flat, blocks, selection.head);
    if (!head) return std::nullopt;
    return RelativeSelection{*anchor, *head};
}

// Gives the block index and UTF-16 offset, or none when the position's target is gone or is not in
// a listed block.
std::optional<std::pair<size_t, size_t>> relative_to_offset(crdt::Doc& doc, const FlatBlocks& flat,
                                                            const crdt::RelativePosition& rpos) {
    const auto absolute = crdt::create_absolute_position_from_relative_position(rpos, doc);
    if (!absolute || !absolute->type) return std::nullopt;
    crdt::Type* type = absolute->type;
    crdt::Type* block = nullptr;
    size_t n = 0;
    if (type->kind() == crdt::TypeRef::XmlElement) {
        block = type;
        const auto children = crdt::XmlElement(type).children();
        // Here the index counts children, so the spans of those before it are added up: index 2
        // after "abc" and an image gives 3 + 1 = 4.
        for (size_t k = 0; k < absolute->index && k < children.size(); ++k) n += positions_of(children[k]);
    } else if (type->kind() == crdt::TypeRef::XmlText && type->parent() &&
               type->parent()->kind() == crdt::TypeRef::XmlElement) {
        // In a text the index counts code units, and the spans of the siblings before it are
        // added.
        block = type->parent();
        for (crdt::Type* child : crdt::XmlElement(block).children()) {
            if (child == type) break;
            n += positions_of(child);
        }
        n += absolute->index;
    } else {
        return std::nullopt;
    }
    // Containers that were replaced by their blocks are not in the list, so a position held
    // directly by such a quote or list resolves to none.
    auto it = std::find(flat.begin(), flat.end(), block);
    if (it == flat.end()) return std::nullopt;
    return std::pair<size_t, size_t>{size_t(it - flat.begin()), n};
}

std::optional<TextPosition> relative_to_position(crdt::Doc& doc, const FlatBlocks& flat,
                                                 const std::vector<Block>& blocks, const crdt::RelativePosition& rpos) {
    const auto offset = relative_to_offset(doc, flat, rpos);
    if (!offset) return std::nullopt;
    const auto [j, n] = *offset;
    // The flat list can be longer than the editor's blocks, and only text kinds have a byte offset
    // to point at.
    if (j >= blocks.size() || !is_text_kind(blocks[j].kind)) return std::nullopt;
    return TextPosition{j, byte_at_utf16(blocks[j].text, n)};
}

std::optional<Selection> relative_to_selection(crdt::Doc& doc, const RichDocument& document,
                                               const RelativeSelection& relative) {
    const FlatBlocks flat = flatten_fragment(doc.get_xml_fragment("default"));
    auto anchor = relative_to_position(doc, flat, document.blocks, relative.first);
    if (!anchor) return std::nullopt;
    auto head = relative_to_position(doc, flat, document.blocks, relative.second);
    if (!head) return std::nullopt;
    return Selection{*anchor, *head};
}

sdk::Json id_to_json(const crdt::Id& id) {
    sdk::Json out = sdk::Json::object();
    // Keeps the low 53 bits, the range in which a double holds every integer exactly.
    out["client"] = id.client & ((uint64_t(1) << 53) - 1);
    out["clock"] = uint64_t(id.clock);
    return out;
}

// Writes a single scope key, trying item, type and tname in the same order in which
// relative_from_json looks for them.
sdk::Json relative_to_json(const crdt::RelativePosition& rpos) {
    sdk::Json out = sdk::Json::object();
    if (rpos.item) out["item"] = id_to_json(*rpos.item);
    else if (rpos.type) out["type"] = id_to_json(*rpos.type);
    else out["tname"] = rpos.tname.value_or(std::string());
    // Only the sign survives: -5 is written as -1, and 3 as 0.
    out["assoc"] = rpos.assoc < 0 ? -1 : 0;
    return out;
}

std::optional<crdt::RelativePosition> relative_from_json(const sdk::Json& value) {
    if (!value.is_object()) return std::nullopt;
    crdt::RelativePosition rpos;
    auto assoc = value.find("assoc");
    // A missing or non-integer "assoc" counts as 0. Unsigned values are ruled out before the
    // signed read, which could turn one of 2^63 or more negative.
    rpos.assoc = assoc != value.end() && assoc->is_number_integer() && !assoc->is_number_unsigned() &&
                         assoc->get<int64_t>() < 0
                     ? -1
                     : 0;
    auto item = value.find("item");
    auto type = value.find("type");
    auto tname = value.find("tname");
    // A null key counts as absent and the next one is tried, but a malformed item or type rejects
    // the whole position instead of falling through.
    if (item != value.end() && !item->is_null()) {
        rpos.item = id_from_json(*item);
        if (!rpos.item) return std::nullopt;
    } else if (type != value.end() && !type->is_null()) {
        rpos.type = id_from_json(*type);
        if (!rpos.type) return std::nullopt;
    } else if (tname != value.end() && tname->is_string()) {
        rpos.tname = tname->get<std::string>();
    } else {
        return std::nullopt;
    }
    return rpos;
}

sdk::Json selection_to_json(const RelativeSelection& relative) {
    sdk::Json out = sdk::Json::object();
    out["anchor"] = relative_to_json(relative.first);
    out["head"] = relative_to_json(relative.second);
    return out;
}

std::optional<RemoteCursor> cursor_for_peer(const RemotePresence& peer, crdt::Doc& doc, const FlatBlocks& flat,
                                            const std::vector<Block>& blocks) {
    if (!peer.cursor || !peer.cursor->is_object()) return std::nullopt;
    const sdk::Json& cursor = *peer.cursor;
    auto resolve = [&](const char* key) -> std::optional<TextPosition> {
        auto it = cursor.find(key);
        if (it == cursor.end()) return std::nullopt;
        auto rpos = relative_from_json(*it);
        if (!rpos) return std::nullopt;
        return relative_to_position(doc, flat, blocks, *rpos);
    };
    // The head is required, while an anchor that is missing or does not resolve falls back to it,
    // showing a bare caret. relative_to_selection is stricter and needs both ends.
    const auto head = resolve("head");
    if (!head) return std::nullopt;
    const auto anchor = resolve("anchor");
    return RemoteCursor{peer.name, peer.color, *head, anchor.value_or(*head)};
}

std::vector<RemoteCursor> remote_cursors(const Presence& presence, crdt::Doc& doc, const std::vector<Block>& blocks) {
    const auto peers = presence.remote_cursors(doc.client_id());
    // One list serves all peers, and a peer whose cursor does not resolve is left out without
    // affecting the others.
    const FlatBlocks flat = flatten_fragment(doc.get_xml_fragment("default"));
    std::vector<RemoteCursor> out;
    for (const auto& peer : peers)
        if (auto cursor = cursor_for_peer(peer, doc, flat, blocks)) out.push_back(std::move(*cursor));
    return out;
}

}  // namespace rich_text::collab::cursors
