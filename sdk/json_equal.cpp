/*
 * Walks two JSON trees in step: integers are settled first, then the types must match, and arrays
 * and objects recurse until the first difference. The == of ordered_json would not do here, as it
 * takes member order into account and lets an integer equal a float.
 */
#include "sdk/json_equal.h"

namespace sdk {

namespace {

bool integers_equal(const Json& a, const Json& b) {
    // Either may be stored signed or unsigned; a negative value never equals an unsigned one.
    if (a.is_number_unsigned() && b.is_number_unsigned())
        return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    if (!a.is_number_unsigned() && !b.is_number_unsigned())
        return a.get<std::int64_t>() == b.get<std::int64_t>();
    const Json& unsigned_one = a.is_number_unsigned() ? a : b;
    const Json& signed_one = a.is_number_unsigned() ? b : a;
    const std::int64_t s = signed_one.get<std::int64_t>();
    // The sign test has to come before the cast: -1 would become 18446744073709551615 and match
    // that unsigned value.
    return s >= 0 && static_cast<std::uint64_t>(s) == unsigned_one.get<std::uint64_t>();
}

}  // namespace

bool json_equal(const Json& a, const Json& b) {
    const bool a_integer = a.is_number_integer();  // signed or unsigned
    const bool b_integer = b.is_number_integer();
    // Comes before the type check because a signed 5 and an unsigned 5 differ in type yet are
    // equal.
    if (a_integer || b_integer) return a_integer && b_integer && integers_equal(a, b);
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::null:
        return true;
    case Json::value_t::boolean:
        return a.get<bool>() == b.get<bool>();
    case Json::value_t::number_float:
        return a.get<double>() == b.get<double>();
    case Json::value_t::string:
        return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case Json::value_t::binary:
        return a.get_binary() == b.get_binary();
    case Json::value_t::array: {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!json_equal(a[i], b[i])) return false;
        return true;
    }
    case Json::value_t::object: {
        // Keys are unique within an object, so with equal sizes, finding each key of a in b also
        // rules out extra keys in b.
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !json_equal(value, *other)) return false;
        }
        return true;
    }
    default:
        return false;
    }
}

}  // namespace sdk
