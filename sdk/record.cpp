/*
 * Compiles the parts of the codecs that need no template parameter, and the codecs of the common
 * member types. The failure helpers run after a read has refused a value, and they only choose the
 * error text.
 */
#include "sdk/record.h"

namespace sdk {

void JsonCodec<std::int64_t>::fail(simdjson::dom::element value, std::string& error) {
    // simdjson gives UINT64 to integers above the int64 maximum, so 9223372036854775808 is
    // reported as a bad value and not as a bad type.
    if (value.type() == simdjson::dom::element_type::UINT64)
        error = invalid_value_text(describe_value(value), "i64");
    else
        error = invalid_type(value, "i64");
}

bool JsonCodec<Instant>::read(simdjson::dom::element value, Instant& out, std::string& error) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        error = invalid_type(value, "an RFC 3339 formatted date and time string");
        return false;
    }
    auto parsed = Instant::parse(text);
    if (!parsed) {
        error = to_string(parsed.error());
        return false;
    }
    out = *parsed;
    return true;
}

std::string enum_object_failure(simdjson::dom::element value) {
    // The value must already be an object, since value_unsafe checks nothing. {"open": 3} is
    // reported for its 3, {} for not having a single key.
    const auto members = unique_members(value.get_object().value_unsafe());
    if (members.size() == 1) return invalid_type(members[0].second, "unit");
    return invalid_value_text("map", "map with a single key");
}

VURO_SDK_VALUE_CODEC(std::string)
VURO_SDK_VALUE_CODEC(std::int64_t)
VURO_SDK_VALUE_CODEC(bool)
VURO_SDK_VALUE_CODEC(Json)
VURO_SDK_VALUE_CODEC(std::optional<std::string>)
VURO_SDK_VALUE_CODEC(std::vector<std::string>)
VURO_SDK_VALUE_CODEC(MapOrList<std::string>)
VURO_SDK_VALUE_CODEC(MapOrList<Json>)

}  // namespace sdk
