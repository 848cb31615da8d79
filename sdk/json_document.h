#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/json.h"

// The reader's tree types, declared only: units that walk a tree include <simdjson.h>.
namespace simdjson::dom {
class element;
class object;
}  // namespace simdjson::dom

namespace sdk {

// A parsed response body. Records are read straight from its tree (see sdk/record.h); only
// members typed as free JSON values are copied into sdk::Json.
//
// Parsing never fails: an empty body, text that is not JSON (trailing text, invalid UTF-8,
// numbers beyond the float range, arrays and objects nested 128 or more levels deep) gives a
// document whose value is JSON null. Integers beyond 64 bits are read as floats.
//
// An object that repeats a key holds the value of the key's last occurrence at the position of
// its first occurrence; to_json() and the record reader both see it that way.
//
// Move-only; the tree lives as long as the document. Elements handed out by root() and
// member() must not outlive it.
class JsonDocument {
public:
    JsonDocument();  // a null document
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    static JsonDocument parse(std::string body);
    static JsonDocument parse(std::string_view body);
    static JsonDocument parse(const char* body) { return parse(std::string_view(body)); }
    // A document holding a copy of a JSON value (for records read from a value already built).
    static JsonDocument from_json(const Json& value);

    bool is_null() const;
    // The whole value as an ordered_json (member order kept).
    Json to_json() const;

    // The root of the tree.
    simdjson::dom::element root() const;
    // The member with this key when the root is an object that has it (the last occurrence of a
    // repeated key), else a null element.
    simdjson::dom::element member(std::string_view key) const;

    // The deepest nesting of arrays and objects that parses; one more level gives null.
    static constexpr std::size_t max_depth = 127;

    struct Tree;  // the parsed tree; defined where documents are parsed

private:
    std::unique_ptr<Tree> tree_;
};

// An element as an ordered_json, with the repeated-key rule above. The element must come from a
// document parsed here (its nesting is bounded).
Json element_to_json(simdjson::dom::element element);

// A JSON null element that lives for the whole program.
simdjson::dom::element null_element();

// Whether an object repeats a key.
bool has_repeated_key(simdjson::dom::object object);
// The members of an object in order, a repeated key once, at its first position, with the
// value of its last occurrence.
std::vector<std::pair<std::string_view, simdjson::dom::element>> unique_members(simdjson::dom::object object);

}  // namespace sdk
