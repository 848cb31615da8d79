/*
 * Builds documents from short strings and turns them back into strings, so that a test can state
 * its input and its expected result on one line. para wraps plain text in JSON and passes it to
 * doc, which parses it and takes the selection markers out. out and texts go the other way, the
 * first with the full structure and the second with the text alone.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "rich_text/model.h"

namespace rt_test {

using rich_text::Block;
using rich_text::Json;
using rich_text::RichDocument;
using rich_text::Selection;
using rich_text::TextPosition;

inline Json json(const std::string& text) { return Json::parse(text); }

inline std::vector<Block> blocks(const std::string& doc_json) { return RichDocument::from_json(json(doc_json)); }

// A document from ProseMirror JSON; "|" in a text marks the caret, "[" and "]" the anchor and
// the head of a selection (the markers are removed from the text).
inline RichDocument doc(const std::string& doc_json) {
    RichDocument document;
    document.blocks = blocks(doc_json);
    std::optional<TextPosition> anchor;
    std::optional<TextPosition> head;
    for (uint64_t b = 0; b < document.blocks.size(); ++b) {
        Block& block = document.blocks[b];
        // At most one marker of each kind is removed per block, and a marker in a later block
        // overrides an earlier one. Offsets are in bytes.
        for (const char marker : {'|', '[', ']'}) {
            const size_t at = block.text.find(marker);
            if (at == std::string::npos) continue;
            block = block.replace_range(at, at + 1, "", {});
            const TextPosition position{b, at};
            if (marker == '|') anchor = head = position;
            if (marker == '[') anchor = position;
            if (marker == ']') {
                head = position;
                // A head placed before its anchor makes a backward selection. In "]ab[" the anchor
                // is first found at 3, and removing "]" moves it to 2.
                if (anchor && anchor->block == b && anchor->offset > at) anchor->offset -= 1;
            }
        }
    }
    // With no markers both ends take the default position; with "[" alone the selection collapses
    // onto the anchor.
    document.selection = {anchor.value_or(TextPosition{}), head.value_or(anchor.value_or(TextPosition{}))};
    return document;
}

// One paragraph of plain text with markers.
inline RichDocument para(const std::string& text) {
    Json d = {{"type", "doc"}, {"content", Json::array({{{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}}})}};
    // An empty paragraph is written without a content key, not with an empty text run.
    if (text.empty()) d["content"][0].erase("content");
    return doc(d.dump());
}

inline std::string out(const std::vector<Block>& list) { return RichDocument::to_json(list).dump(); }
inline std::string out(const RichDocument& document) { return out(document.blocks); }

inline std::string texts(const RichDocument& document) {
    std::string result;
    for (size_t i = 0; i < document.blocks.size(); ++i) {
        if (i) result += " / ";
        result += document.blocks[i].text;
    }
    return result;
}

inline TextPosition pos(uint64_t block, uint64_t offset) { return {block, offset}; }

}  // namespace rt_test
