#pragma once

// Documents nested `depth` deep for the codec's tests and benchmark, built by moving each level
// into the next: copying, comparing or serialising such a value whole would recurse.

#include <string>

#include "rich_text/model.h"

namespace rt_test {

using rich_text::Json;

inline Json wrap(const char* type, Json inner, Json first = nullptr) {
    Json content = Json::array();
    if (!first.is_null()) content.push_back(std::move(first));
    content.push_back(std::move(inner));
    Json node = Json::object();
    node["type"] = type;
    node["content"] = std::move(content);
    return node;
}

inline Json paragraph(const std::string& text) {
    return Json{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}};
}

enum class Shape { List, BareList, Quote, BareQuote, Unknown };

// `depth` nested containers. List and Quote hold a paragraph "i" at every level i; the others
// hold only the next container, down to one paragraph.
inline Json deep_doc(Shape shape, size_t depth) {
    Json node = paragraph(std::to_string(depth - 1));
    for (size_t i = depth; i-- > 0;) {
        const bool innermost = i + 1 == depth;
        Json first = shape == Shape::List || shape == Shape::Quote ? paragraph(std::to_string(i)) : Json();
        switch (shape) {
        case Shape::List:
        case Shape::BareList:
            node = wrap("bulletList", wrap("listItem", std::move(node), innermost ? Json() : std::move(first)));
            break;
        case Shape::Quote:
        case Shape::BareQuote: node = wrap("blockquote", std::move(node), innermost ? Json() : std::move(first)); break;
        case Shape::Unknown: node = wrap("wrapper", std::move(node)); break;
        }
    }
    return wrap("doc", std::move(node));
}

}  // namespace rt_test
