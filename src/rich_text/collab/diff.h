#pragma once

// Patching a shared text to hold a run of ProseMirror text nodes: one deletion and one insertion
// found from the common prefix and suffix in UTF-16 code units (never cutting a surrogate pair),
// then the formatting of the whole run set again node by node.

#include <vector>

#include "crdt/doc.h"
#include "sdk/json.h"

namespace rich_text::collab::diff {

struct TextChange {
    size_t index = 0;
    size_t removed = 0;
    std::u16string inserted;
    friend bool operator==(const TextChange&, const TextChange&) = default;
};
// The single change that turns `before` into `after`.
TextChange simple_diff(const std::u16string& before, const std::u16string& after);

void update_text(crdt::Transaction& txn, crdt::XmlText text, const std::vector<const sdk::Json*>& run);

}  // namespace rich_text::collab::diff
