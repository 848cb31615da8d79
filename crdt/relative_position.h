#pragma once

// Positions that stay attached to the same content while others edit: relative positions as
// peers write them, in JSON and in binary form.

#include <optional>
#include <string>
#include <string_view>

#include "crdt/doc.h"

namespace crdt {

struct RelativePosition {
    std::optional<Id> type;           // scope: the item that holds a nested type
    std::optional<std::string> tname; // scope: a root type by name
    std::optional<Id> item;           // scope: the item next to the position
    std::int64_t assoc = 0;           // >= 0: sticks to the item after; < 0: to the item before

    bool operator==(const RelativePosition&) const = default;
};

struct AbsolutePosition {
    Type* type = nullptr;
    std::uint32_t index = 0;
    std::int64_t assoc = 0;
};

RelativePosition create_relative_position_from_type_index(const Type* type, std::uint32_t index, std::int64_t assoc = 0);
// Nothing when the position names content the document does not have.
std::optional<AbsolutePosition> create_absolute_position_from_relative_position(const RelativePosition& rpos, Doc& doc);

// {"type":{"client":..,"clock":..},"tname":"..","item":{..},"assoc":0}, keys present as set.
std::string relative_position_to_json(const RelativePosition& rpos);
Any relative_position_to_any(const RelativePosition& rpos);
std::optional<RelativePosition> relative_position_from_json(std::string_view json);
std::optional<RelativePosition> relative_position_from_any(const Any& value);

Bytes encode_relative_position(const RelativePosition& rpos);
Result<RelativePosition> decode_relative_position(const Bytes& bytes);

}  // namespace crdt
