/*
 * Turns parsed JSON into C++ values and back, picking a JsonCodec for each type at compile time.
 * decode and from_member start a read, and the codecs then call one another down through
 * optionals, lists, maps and records until a plain value is reached. A record is driven by its
 * member table, which supplies the keys, the order and what may be absent. The first failure stops
 * the read, and its text travels up through the shared error string until decode wraps it in an
 * Error. A failed read can leave its output half filled, so callers must drop it.
 */
#pragma once

// The reader and writer of records (see sdk/record_table.h for how a record is declared and
// read): the codec of every member type, and the definitions of decode, from_member and
// to_json. Include it where records are compiled (the .cpp files of sdk/ that instantiate them,
// tests of the reader with records of their own); anything else includes sdk/record_table.h.
//
// Another type can be read and written by specialising sdk::JsonCodec<T> (see below).

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "sdk/decode_text.h"
#include "sdk/enums.h"
#include "sdk/error.h"
#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/json_document.h"
#include "sdk/map_or_list.h"
#include "sdk/record_table.h"
#include "sdk/result.h"

namespace sdk {

// ---------------------------------------------------------------------------------------------
// Codecs: how one type is read from a tree element and written as Json. read() fills `out` and
// returns true, or puts the failure text into `error` and returns false.

template <class T>
struct JsonCodec {
    // The condition depends on T, so it fires only when this general template is instantiated,
    // that is, when a type has no specialisation.
    static_assert(sizeof(T) == 0,
                  "no JSON codec for this member type: use std::string, std::int64_t, double, bool, sdk::Instant, "
                  "sdk::Json, std::vector, sdk::MapOrList, std::optional, a string enumeration or a record, "
                  "or specialise sdk::JsonCodec");
};

template <>
struct JsonCodec<std::string> {
    static bool read(simdjson::dom::element value, std::string& out, std::string& error) {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS) {
            error = invalid_type(value, "a string");
            return false;
        }
        // Copies the text out of the parsed document, so the string stays valid after the document
        // is gone.
        out.assign(text);
        return true;
    }
    static Json write(const std::string& value) { return Json(value); }
};

template <>
struct JsonCodec<std::int64_t> {
    static bool read(simdjson::dom::element value, std::int64_t& out, std::string& error) {
        // Only a whole number within the int64 range passes. 3.0 is a double to simdjson and is
        // refused even though its value is whole, and 9223372036854775808 is a UINT64 and goes to
        // fail.
        if (value.type() == simdjson::dom::element_type::INT64) {
            out = value.get_int64().value_unsafe();
            return true;
        }
        fail(value, error);
        return false;
    }
    static Json write(std::int64_t value) { return Json(value); }
    static void fail(simdjson::dom::element value, std::string& error);
};

template <>
struct JsonCodec<double> {
    static bool read(simdjson::dom::element value, double& out, std::string& error) {
        switch (value.type()) {
        case simdjson::dom::element_type::DOUBLE: out = value.get_double().value_unsafe(); return true;
        case simdjson::dom::element_type::INT64:
            // A JSON number without a fraction arrives as an integer, so 5 must be accepted here
            // as 5.0. Beyond 2^53 the conversion may round: 9007199254740993 becomes
            // 9007199254740992.
            out = static_cast<double>(value.get_int64().value_unsafe());
            return true;
        case simdjson::dom::element_type::UINT64:
            out = static_cast<double>(value.get_uint64().value_unsafe());
            return true;
        default: error = invalid_type(value, "f64"); return false;
        }
    }
    static Json write(double value) { return Json(value); }
};

template <>
struct JsonCodec<bool> {
    static bool read(simdjson::dom::element value, bool& out, std::string& error) {
        if (value.get_bool().get(out) != simdjson::SUCCESS) {
            error = invalid_type(value, "a boolean");
            return false;
        }
        return true;
    }
    static Json write(bool value) { return Json(value); }
};

template <>
struct JsonCodec<Instant> {
    static bool read(simdjson::dom::element value, Instant& out, std::string& error);
    static Json write(const Instant& value) { return Json(value.to_rfc3339()); }
};

template <>
struct JsonCodec<Json> {
    // Accepts every kind of value, null included, and so has no use for the error argument.
    static bool read(simdjson::dom::element value, Json& out, std::string&) {
        out = element_to_json(value);
        return true;
    }
    static Json write(const Json& value) { return value; }
};

template <class X>
struct JsonCodec<std::optional<X>> {
    static bool read(simdjson::dom::element value, std::optional<X>& out, std::string& error) {
        // Null has to be caught before X's codec sees it, because a codec such as the one for
        // strings would refuse it.
        if (value.is_null()) {
            out.reset();
            return true;
        }
        // emplace makes the optional hold a default X before the read, so after a failure it is
        // set but not usable.
        return JsonCodec<X>::read(value, out.emplace(), error);
    }
    // An empty optional becomes null here. Record members marked Optional do not get this far when
    // empty, because write_member leaves them out first.
    static Json write(const std::optional<X>& value) { return value ? JsonCodec<X>::write(*value) : Json(); }
};

template <class X>
struct JsonCodec<std::vector<X>> {
    static bool read(simdjson::dom::element value, std::vector<X>& out, std::string& error) {
        simdjson::dom::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) {
            error = invalid_type(value, "a sequence");
            return false;
        }
        out.clear();
        out.reserve(array.size());
        // Each item is read in place into a new element at the end. The first refused item ends
        // the read with that item's own error text, which carries no index, and the items before
        // it stay in out.
        for (simdjson::dom::element item : array)
            if (!JsonCodec<X>::read(item, out.emplace_back(), error)) return false;
        return true;
    }
    static Json write(const std::vector<X>& value) {
        Json out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(value.size());
        for (const X& item : value) items.push_back(JsonCodec<X>::write(item));
        return out;
    }
};

// MapOrList<X>: an object whose every value reads as X, or any array (an empty map).
template <class X>
struct JsonCodec<std::map<std::string, X>> {
    static bool read(simdjson::dom::element value, std::map<std::string, X>& out, std::string& error) {
        out.clear();
        simdjson::dom::object object;
        if (value.get_object().get(object) == simdjson::SUCCESS) {
            if (read_members(object, out)) return true;
            // A repeated key may fail on a value that a later one replaces. In {"a": 1, "a": "x"}
            // read as strings, the walk stops at 1, but unique_members keeps only "x" and the
            // second try succeeds. The check runs only after a failure, so ordinary objects are
            // walked once.
            if (has_repeated_key(object)) {
                out.clear();
                if (read_members(unique_members(object), out)) return true;
            }
        }
        // A failed walk may have left entries behind, and an array must give an empty map.
        out.clear();
        if (value.is_array()) return true;
        // The item's own error was put into ignored, so the caller sees this general text
        // whichever value was wrong.
        error = map_or_list_text;
        return false;
    }
    static Json write(const std::map<std::string, X>& value) {
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(value.size());
        // The keys of a std::map are unique, so members can be appended without looking for an
        // earlier one. They come out in sorted key order, not in the order in which they were
        // read.
        for (const auto& [key, item] : value) members.emplace_back(key, JsonCodec<X>::write(item));
        return out;
    }

private:
    template <class Members>
    static bool read_members(const Members& members, std::map<std::string, X>& out) {
        std::string ignored;
        for (auto [key, item] : members) {
            X read_value{};
            if (!JsonCodec<X>::read(item, read_value, ignored)) return false;
            // For a repeated key the later value replaces the earlier one, so a walk that succeeds
            // needs no second pass.
            out.insert_or_assign(std::string(key), std::move(read_value));
        }
        return true;
    }
};

// String enumerations: a string (unknown ones give Unrecognized), or an object with one member
// whose value is null, read by its key.
std::string enum_object_failure(simdjson::dom::element value);

template <StringEnumeration E>
struct JsonCodec<E> {
    // Ties the enumeration to its name list: with three wire names, Unrecognized must be 3. Adding
    // a name without moving Unrecognized stops the build.
    static_assert(E::Unrecognized == E::wire_names.size(), "Unrecognized comes right after the wire names");

    static bool read(simdjson::dom::element value, E& out, std::string& error) {
        std::string_view text;
        if (value.get_string().get(text) == simdjson::SUCCESS) {
            out = E::from_wire(text);
            return true;
        }
        simdjson::dom::object object;
        if (value.get_object().get(object) == simdjson::SUCCESS) {
            // {"open": null} means the same as "open". With any other value the object is refused
            // below.
            if (object.size() == 1) {
                auto field = *object.begin();
                if (field.value.is_null()) {
                    out = E::from_wire(field.key);
                    return true;
                }
            } else if (object.size() > 1 && has_repeated_key(object)) {
                // Two members can still be one key: {"open": 1, "open": null} reduces to a single
                // member with the last value, null, and reads as "open".
                auto members = unique_members(object);
                if (members.size() == 1 && members[0].second.is_null()) {
                    out = E::from_wire(members[0].first);
                    return true;
                }
            }
        }
        // enum_object_failure may only be given an object, so the kind of value is tested first.
        error = value.is_object() ? enum_object_failure(value) : invalid_type(value, "string or map");
        return false;
    }
    static Json write(const E& value) { return Json(std::string(value.wire())); }
};

// ---------------------------------------------------------------------------------------------
// Records

namespace detail {

// A record's member table: in its struct, or the specialisation of record_table beside its reader.
template <class R>
constexpr const auto& table_of() {
    // A table inside the struct wins over a specialisation of record_table.
    if constexpr (requires { R::json_record; }) return R::json_record;
    else {
        // The check recognises a record without a table by the nullptr_t type of record_table.
        // This is why a .cpp file has to specialise the table above the line that compiles the
        // reader.
        static_assert(!std::is_same_v<std::remove_cvref_t<decltype(record_table<R>)>, std::nullptr_t>,
                      "the record's member table (record_table) is not declared before its reader is compiled");
        return record_table<R>;
    }
}

// Reads and writes one record type from its table. Keys, readers and absent handlers are arrays
// built at compile time and share one index, the member's position in the table, so a key found at
// run time leads straight to the function for its member.
template <class R>
struct RecordCodecImpl {
    static constexpr const auto& table = table_of<R>();
    using Spec = std::remove_cvref_t<decltype(table)>;
    static constexpr std::size_t size = Spec::size;

    template <std::size_t I>
    using MemberAt = std::tuple_element_t<I, decltype(Spec::members)>;

    template <std::size_t... I>
    static constexpr std::array<std::string_view, size> make_keys(std::index_sequence<I...>) {
        return {std::get<I>(table.members).key...};
    }
    static constexpr std::array<std::string_view, size> keys = make_keys(std::make_index_sequence<size>{});

    static constexpr bool keys_unique() {
        for (std::size_t i = 0; i < size; ++i)
            for (std::size_t j = i + 1; j < size; ++j)
                if (keys[i] == keys[j]) return false;
        return true;
    }
    // With a key listed twice, the index that find returns would depend on the hint, and one of
    // the two members could be reported as missing.
    static_assert(keys_unique(), "a record table names a key twice");

    using Reader = bool (*)(R&, simdjson::dom::element, std::string&);
    using Absent = bool (*)(R&);  // false: the member is required

    // Giving each member its own function with the same signature lets members of different types
    // sit in one array and be called by a run-time index.
    template <std::size_t I>
    static bool read_member(R& out, simdjson::dom::element value, std::string& error) {
        using M = typename MemberAt<I>::member_type;
        return JsonCodec<M>::read(value, out.*(std::get<I>(table.members).pointer), error);
    }

    template <std::size_t I>
    static bool absent_member(R& out) {
        constexpr Presence presence = MemberAt<I>::presence;
        if constexpr (presence == Presence::Required) {
            // False makes the caller report the member as missing; the absent handler sets no
            // error text itself.
            return false;
        } else if constexpr (presence == Presence::Optional || presence == Presence::OptionalOrNull) {
            (out.*(std::get<I>(table.members).pointer)).reset();
            return true;
        } else {
            // Any other presence leaves the member as it is, so it keeps the value that the record
            // was created with.
            return true;
        }
    }

    template <std::size_t... I>
    static constexpr std::array<Reader, size> make_readers(std::index_sequence<I...>) {
        return {&read_member<I>...};
    }
    template <std::size_t... I>
    static constexpr std::array<Absent, size> make_absent(std::index_sequence<I...>) {
        return {&absent_member<I>...};
    }
    static constexpr std::array<Reader, size> readers = make_readers(std::make_index_sequence<size>{});
    static constexpr std::array<Absent, size> absent = make_absent(std::make_index_sequence<size>{});

    // Servers mostly send members in declaration order, so the member after the last one
    // found is tried first.
    static std::size_t find(std::string_view key, std::size_t hint) {
        // The hint can equal size after the last member, so the range is tested before keys is
        // indexed.
        if (hint < size && keys[hint] == key) return hint;
        // Out of order, the whole table is searched. If member 1 is left out and key 2 follows key
        // 0, the hint 1 misses, the search gives 2 and the next hint is 3. An unknown key gives
        // size.
        for (std::size_t i = 0; i < size; ++i)
            if (keys[i] == key) return i;
        return size;
    }

    template <class Members>
    static bool read_members(const Members& members, R& out, std::string& error, bool& repeated) {
        std::bitset<size == 0 ? 1 : size> seen;
        std::size_t hint = 0;
        for (auto&& [key, value] : members) {
            const std::size_t i = find(key, hint);
            // Unknown keys are skipped without touching the hint, so a new member from the server
            // neither fails the read nor upsets the order.
            if (i == size) continue;
            // A repeat stops the walk without setting an error text, since read answers the
            // repeated flag by starting again on the members without repeats.
            if (seen[i]) {
                repeated = true;
                return false;
            }
            seen.set(i);
            hint = i + 1;
            if (!readers[i](out, value, error)) return false;
        }
        // Runs after the walk, when it is known which keys were present. The first missing
        // required member in table order is the one reported, and absent optional members are
        // reset.
        for (std::size_t i = 0; i < size; ++i) {
            if (!seen[i] && !absent[i](out)) {
                error = missing_field_text(keys[i]);
                return false;
            }
        }
        return true;
    }

    static bool read(simdjson::dom::element value, R& out, std::string& error) {
        switch (value.type()) {
        case simdjson::dom::element_type::OBJECT: {
            const simdjson::dom::object object = value.get_object().value_unsafe();
            bool repeated = false;
            if (read_members(object, out, error, repeated)) return true;
            // A repeated key keeps its last value at its first position; the quick walk above
            // cannot tell, so the members are read again without repeats.
            if (!repeated && !has_repeated_key(object)) return false;
            // The first walk may have filled some members, so the second starts from a fresh
            // record. It is needed even if no repeat was met: {"size": "x", "size": 5} can fail on
            // "x" before the second key is seen, yet its last value, 5, is the one that counts.
            out = R{};
            return read_members(unique_members(object), out, error, repeated);
        }
        case simdjson::dom::element_type::ARRAY: {
            const simdjson::dom::array array = value.get_array().value_unsafe();
            auto it = array.begin();
            const auto end = array.end();
            // An array is matched to the table by position. Members past its end are treated as
            // absent, so a short array is accepted as long as the ones left over may be absent.
            for (std::size_t i = 0; i < size; ++i) {
                if (it != end) {
                    if (!readers[i](out, *it, error)) return false;
                    ++it;
                } else if (!absent[i](out)) {
                    // i is the position of the first required member past the end. With elements
                    // for members 0 and 1, an optional member 2 and a required member 3, it is 3.
                    error = short_array_text(i);
                    return false;
                }
            }
            if (it != end) {
                // More elements than members is an error, unlike unknown keys in an object.
                // Walking the array gives the exact length for the message, where simdjson's
                // size() saturates for very large arrays.
                std::size_t length = 0;
                for (auto item : array) {
                    (void)item;
                    ++length;
                }
                error = invalid_length_text(length, "fewer elements in array");
                return false;
            }
            return true;
        }
        default:
            error = invalid_type(value, expected());
            return false;
        }
    }

    static std::string expected() {
        std::string text = "struct ";
        text += table.name;
        return text;
    }
    static std::string short_array_text(std::size_t position) {
        std::string expected_text = expected();
        expected_text += " with ";
        expected_text += std::to_string(size);
        expected_text += " elements";
        return invalid_length_text(position, expected_text);
    }

    template <std::size_t I>
    static void write_member(const R& value, Json::object_t& out) {
        constexpr auto& member = std::get<I>(table.members);
        using M = typename MemberAt<I>::member_type;
        const M& field = value.*(member.pointer);
        // Only Optional drops an empty member. An empty OptionalOrNull goes on to the codec of its
        // optional type and is written as null, so the key stays in the object.
        if constexpr (MemberAt<I>::presence == Presence::Optional) {
            if (!field) return;
        }
        out.emplace_back(std::string(member.key), JsonCodec<M>::write(field));
    }

    template <std::size_t... I>
    static Json write(const R& value, std::index_sequence<I...>) {
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        // size is the upper limit, as empty optional members are not added. The fold below runs
        // from left to right, so the keys come out in table order.
        members.reserve(size);
        (write_member<I>(value, members), ...);
        return out;
    }
};

}  // namespace detail

template <Record R>
struct JsonCodec<R> {
    // Hands over to read_record, so a record inside a list, an optional or another record is read
    // in the same way as one at the top.
    static bool read(simdjson::dom::element value, R& out, std::string& error) {
        return read_record<R>(value, out, error);
    }
    static Json write(const R& value) { return write_record<R>(value); }
};

template <class R>
bool read_record(simdjson::dom::element value, R& out, std::string& error) {
    return detail::RecordCodecImpl<R>::read(value, out, error);
}

template <class R>
Json write_record(const R& value) {
    // The index sequence numbers the table's members from 0, which lets write expand into one
    // write_member call for each.
    return detail::RecordCodecImpl<R>::write(value, std::make_index_sequence<detail::RecordCodecImpl<R>::size>{});
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

// Reads a T (a record, a list, any type with a codec) from one element of a document.
template <class T>
Result<T> decode(simdjson::dom::element value) {
    // T needs a default constructor. On failure this half-filled value is dropped, and the caller
    // gets just the error.
    T out{};
    std::string error;
    if (!JsonCodec<T>::read(value, out, error)) return Result<T>(Error::decode(std::move(error)));
    return Result<T>(std::move(out));
}

// The whole document as a T.
template <class T>
Result<T> decode(const JsonDocument& document) {
    return decode<T>(document.root());
}

// A Json value (realtime event data, a free JSON member) as a T.
template <class T>
Result<T> decode(const Json& value) {
    // The codecs read simdjson elements and not Json, so the value is turned into a document
    // first. The document has to outlive the decode call, because its elements point into it.
    const JsonDocument document = JsonDocument::from_json(value);
    return decode<T>(document.root());
}

// The whole answer of ApiClient::send as a T; its Error is passed on unchanged.
template <class T>
Result<T> decode(const Result<JsonDocument>& response) {
    if (!response) return Result<T>(response.error());
    return decode<T>(*response);
}

// The member `key` of the document as a T. An absent member, or a document that is not an
// object, reads as null.
template <class T>
Result<T> from_member(const JsonDocument& document, std::string_view key) {
    // Since an absent member reads as null, T decides what absence means: a std::optional comes
    // back empty, while a std::string fails as an invalid type.
    return decode<T>(document.member(key));
}

template <class T>
Result<T> from_member(const Result<JsonDocument>& response, std::string_view key) {
    // A failed request returns here with its own error, so it cannot be mistaken for an answer
    // that lacks the member.
    if (!response) return Result<T>(response.error());
    return decode<T>(response->member(key));
}

// A value as Json: a request record becomes its body object.
template <class T>
Json to_json(const T& value) {
    // There is no failure path as in decode: a codec's write returns the Json directly.
    return JsonCodec<T>::write(value);
}

}  // namespace sdk
