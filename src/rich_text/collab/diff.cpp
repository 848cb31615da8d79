/*
 * Brings a shared text in line with a run of JSON text nodes while replacing as little as
 * possible. The old and new strings are compared to find one changed stretch, which is removed and
 * inserted, so characters outside it keep their items. A second pass over the new text then sets
 * the formatting node by node.
 */
#include "rich_text/collab/diff.h"

#include <QString>

#include "rich_text/collab/y_prosemirror.h"

namespace rich_text::collab::diff {

namespace {

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string to_utf16(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toStdU16String();
}

std::string node_text(const sdk::Json* node) {
    if (!node->is_object()) return {};
    auto it = node->find("text");
    return it != node->end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Trims the common start, then the common end: "abcd" to "abxd" gives index 2, 1 removed, "x"
// inserted.
TextChange simple_diff(const std::u16string& a, const std::u16string& b) {
    size_t left = 0;
    const size_t shorter = std::min(a.size(), b.size());
    while (left < shorter && a[left] == b[left]) ++left;
    // A change must not split a surrogate pair. If two emoji share only their first unit, stepping
    // back replaces the pair whole.
    if (left > 0 && is_high_surrogate(a[left - 1])) --left;
    size_t right = 0;
    // Counting `left` in keeps the two ends from overlapping: "aa" to "aaa" has left 2 and right
    // 0, where an overlap would make the removed length wrap.
    while (left + right < a.size() && left + right < b.size() && a[a.size() - 1 - right] == b[b.size() - 1 - right])
        ++right;
    // The kept end would start with the second half of a pair, so that half joins the change.
    if (right > 0 && is_low_surrogate(a[a.size() - right])) --right;
    return {left, a.size() - left - right, b.substr(left, b.size() - left - right)};
}

void update_text(crdt::Transaction& txn, crdt::XmlText text, const std::vector<const sdk::Json*>& run) {
    // The current string and every formatting name that occurs in the text, in item order.
    std::string before;
    crdt::Attributes nulled;
    for (const crdt::Item* item = text.raw()->start(); item; item = item->right) {
        if (item->deleted()) continue;
        if (item->ref == crdt::ContentRef::String) {
            before += item->str();
        } else if (item->ref == crdt::ContentRef::Format) {
            const std::string& key = item->format().key;
            bool seen = false;
            for (const auto& entry : nulled) seen = seen || entry.first == key;
            if (!seen) nulled.emplace_back(key, crdt::Any(nullptr));
        }
    }
    std::string after;
    for (const sdk::Json* node : run) after += node_text(node);

    const TextChange change = simple_diff(to_utf16(before), to_utf16(after));
    if (change.removed > 0) text.remove_range(txn, uint32_t(change.index), uint32_t(change.removed));
    if (!change.inserted.empty())
        text.insert(txn, uint32_t(change.index), QString::fromStdU16String(change.inserted).toStdString());

    std::vector<crdt::DeltaOp> delta;
    for (const sdk::Json* node : run) {
        crdt::DeltaOp op;
        op.kind = crdt::DeltaOp::Retain;
        op.length = uint32_t(to_utf16(node_text(node)).size());
        // Starting from null for each name found in the text clears marks the node no longer has;
        // its own marks then replace their entries.
        op.attributes = nulled;
        for (auto& [key, value] : y_prosemirror::marks_to_attributes(*node)) {
            bool replaced = false;
            for (auto& entry : op.attributes)
                if (entry.first == key) entry.second = value, replaced = true;
            if (!replaced) op.attributes.emplace_back(key, value);
        }
        delta.push_back(std::move(op));
    }
    // Has to follow the edit, since the retained lengths measure the new text.
    text.apply_delta(txn, delta);
}

}  // namespace rich_text::collab::diff
