#pragma once

// Records of the API: plain structs that declare their JSON members once, in a table; the
// generic reader and writer (sdk/record.h) do the rest.
//
// This header is what a record's declaration and its users need: the member tables and the
// reading and writing functions, declared only. Their definitions are in sdk/record.h, which
// brings the JSON reader (simdjson) and every codec along; they are compiled once for each record
// of the API, in sdk/ (the record header lists its records with VURO_SDK_EXTERN_CODEC, its .cpp
// with VURO_SDK_CODEC, see the end of this file), so that a unit using records includes no reader
// and compiles no decoder. A type that no .cpp of sdk/ compiles is read and written where
// sdk/record.h is included.
//
// Declaring a record: the struct in its family's header (sdk/models/<family>.h), its member table
// in the family's .cpp, beside the line that compiles its reader and writer. Members are listed
// in the order of the table; that order is the array form, the order in which missing members
// are reported and the order a request is written in. The header:
//
//     struct UserBrief {
//         std::string id;                           // required
//         std::optional<std::string> email;         // optional: absent or null is none
//         std::optional<std::string> display_name;
//         bool is_agent = false;                    // defaulted: absent keeps the initializer
//         std::vector<std::string> tags;
//         sdk::Json extra;                          // a free JSON value (null when absent)
//         std::optional<sdk::Instant> last_seen_at; // an RFC 3339 date-time
//     };
//     VURO_SDK_EXTERN_CODEC(UserBrief)
//
// and the .cpp (after including sdk/record.h, inside namespace sdk):
//
//     template <>
//     constexpr auto record_table<UserBrief> = record("UserBrief",
//         required("id", &UserBrief::id),
//         optional("email", &UserBrief::email),
//         optional("display_name", &UserBrief::display_name),
//         defaulted("is_agent", &UserBrief::is_agent),
//         required("tags", &UserBrief::tags),
//         defaulted("extra", &UserBrief::extra),
//         optional("last_seen_at", &UserBrief::last_seen_at));
//     VURO_SDK_CODEC(UserBrief)
//
// The tables stay out of the headers: each one is a tuple of member descriptions that every unit
// including the header would instantiate again. A record read in one unit only (a view's own
// reader, a test's) may hold its table itself, as `static constexpr auto json_record = record(...)`
// in the struct.
//
// "UserBrief" is the name in the error texts ("struct UserBrief", "struct UserBrief with 7
// elements"). Member types: std::string, std::int64_t, double, bool, sdk::Instant, sdk::Json,
// std::vector<X>, sdk::MapOrList<X>, a string enumeration (sdk/enums.h), another record, and
// std::optional<X> of any of them for optional members. Another type can be read and written by
// specialising sdk::JsonCodec<T> (see below).
//
// Request records use the same table. An optional member without a value is left out of the
// written object; declare it with sdk::optional_or_null(...) where the request sends null instead.
//
//     struct RoleSave {
//         std::string name;
//         std::optional<std::string> color;
//         sdk::AbilityScope edit_tasks = sdk::AbilityScope::Own;
//     };
//     template <>
//     constexpr auto record_table<RoleSave> = record("RoleSave",
//         required("name", &RoleSave::name),
//         optional("color", &RoleSave::color),
//         required("edit_tasks", &RoleSave::edit_tasks));
//     std::optional<sdk::Json> body = sdk::to_json(RoleSave{.name = "Editor"});
//         // {"name":"Editor","edit_tasks":"own"}
//
// Decoding in an endpoint function (the response is the Result<JsonDocument> of
// ApiClient::send; an Error in it is passed on unchanged):
//
//     auto response = co_await client->send("GET", path, std::move(query), std::nullopt);
//     co_return sdk::from_member<std::vector<Project>>(response, "projects");
//     co_return sdk::decode<Project>(response);        // the whole body
//     co_return sdk::discard(response);                 // Result<void>
//
// Realtime event data already held as sdk::Json reads the same way: sdk::decode<Task>(data).
//
// A failure is Error::Decode holding the reader's text, e.g. "missing field `id`" or
// "invalid type: null, expected struct UserBrief".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sdk/enums.h"
#include "sdk/error.h"
#include "sdk/instant.h"
#include "sdk/json.h"
#include "sdk/json_document.h"
#include "sdk/map_or_list.h"
#include "sdk/result.h"

namespace sdk {

// ---------------------------------------------------------------------------------------------
// Member tables

enum class Presence : std::uint8_t {
    Required,        // must be present; null only for a free JSON value
    Optional,        // absent or null is none; left out when written without a value
    OptionalOrNull,  // as Optional, but written as null without a value
    Defaulted,       // absent keeps the member's initializer; a present value must read
};

template <class R, class M, Presence P>
struct MemberSpec {
    using record_type = R;
    using member_type = M;
    static constexpr Presence presence = P;
    std::string_view key;
    M R::*pointer;
};

namespace detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
}  // namespace detail

template <class R, class M>
constexpr MemberSpec<R, M, Presence::Required> required(std::string_view key, M R::*pointer) {
    static_assert(!detail::is_optional<M>, "a std::optional member is declared with sdk::optional");
    return {key, pointer};
}

template <class R, class M>
constexpr MemberSpec<R, M, Presence::Optional> optional(std::string_view key, M R::*pointer) {
    static_assert(detail::is_optional<M>, "an optional member is a std::optional");
    return {key, pointer};
}

template <class R, class M>
constexpr MemberSpec<R, M, Presence::OptionalOrNull> optional_or_null(std::string_view key, M R::*pointer) {
    static_assert(detail::is_optional<M>, "an optional member is a std::optional");
    return {key, pointer};
}

template <class R, class M>
constexpr MemberSpec<R, M, Presence::Defaulted> defaulted(std::string_view key, M R::*pointer) {
    return {key, pointer};
}

template <class R, class... Members>
struct RecordSpec {
    std::string_view name;
    std::tuple<Members...> members;
    static constexpr std::size_t size = sizeof...(Members);
};

template <class First, class... Rest>
constexpr auto record(std::string_view name, First first, Rest... rest) {
    using R = typename First::record_type;
    static_assert((std::is_same_v<R, typename Rest::record_type> && ...),
                  "every member of a record table belongs to that record");
    return RecordSpec<R, First, Rest...>{name, {first, rest...}};
}

// A record without members (a request with an empty body, an answer that is only checked).
template <class R>
constexpr auto empty_record(std::string_view name) {
    return RecordSpec<R>{name, {}};
}

// The member table of a record whose table is not in its struct: an explicit specialisation in the
// one .cpp that compiles the record's reader and writer (see the top of this file).
template <class T>
inline constexpr std::nullptr_t record_table = nullptr;

// A record declared in a header with VURO_SDK_EXTERN_CODEC: its table is elsewhere, but the units
// that read a record holding one know it as a record.
template <class T>
inline constexpr bool declared_record = false;

template <class T>
concept Record = requires { T::json_record; } || declared_record<T>;

// ---------------------------------------------------------------------------------------------
// Reading and writing (defined in sdk/record.h)

// (sdk/record.h adds decode<T>(simdjson::dom::element): a T from one element of a document.)

// The whole document as a T.
template <class T>
Result<T> decode(const JsonDocument& document);
// A Json value (realtime event data, a free JSON member) as a T.
template <class T>
Result<T> decode(const Json& value);
// The whole answer of ApiClient::send as a T; its Error is passed on unchanged.
template <class T>
Result<T> decode(const Result<JsonDocument>& response);

// The member `key` of the document as a T. An absent member, or a document that is not an
// object, reads as null.
template <class T>
Result<T> from_member(const JsonDocument& document, std::string_view key);
template <class T>
Result<T> from_member(const Result<JsonDocument>& response, std::string_view key);

// For calls whose answer is not used: any success (an empty body included) is a success.
inline Result<void> discard(const Result<JsonDocument>& response) {
    if (!response) return Result<void>(response.error());
    return Result<void>();
}

// A value as Json: a request record becomes its body object.
template <class T>
Json to_json(const T& value);

// The reader and writer of one record (what JsonCodec<R> calls): read() fills `out` and returns
// true, or puts the failure text into `error` and returns false.
template <class R>
bool read_record(simdjson::dom::element value, R& out, std::string& error);
template <class R>
Json write_record(const R& value);

}  // namespace sdk

// The reading and writing functions of a type, and of a list of it, compiled in one .cpp of
// sdk/: the record's header says so at namespace sdk scope, the .cpp compiles them after
// including sdk/record.h.
//
//     VURO_SDK_EXTERN_CODEC(Task)   // sdk/models/tasks.h, inside namespace sdk
//     VURO_SDK_CODEC(Task)          // sdk/models/tasks.cpp, inside namespace sdk
#define VURO_SDK_CODEC_FUNCTIONS(prefix, ...)                                                 \
    prefix template Result<__VA_ARGS__> decode<__VA_ARGS__>(const JsonDocument&);              \
    prefix template Result<__VA_ARGS__> decode<__VA_ARGS__>(const Json&);                      \
    prefix template Result<__VA_ARGS__> decode<__VA_ARGS__>(const Result<JsonDocument>&);      \
    prefix template Result<__VA_ARGS__> from_member<__VA_ARGS__>(const JsonDocument&,          \
                                                                 std::string_view);           \
    prefix template Result<__VA_ARGS__> from_member<__VA_ARGS__>(const Result<JsonDocument>&,  \
                                                                 std::string_view);           \
    prefix template Json to_json<__VA_ARGS__>(const __VA_ARGS__&);
#define VURO_SDK_RECORD_FUNCTIONS(prefix, ...)                                                \
    prefix template bool read_record<__VA_ARGS__>(simdjson::dom::element, __VA_ARGS__&,        \
                                                  std::string&);                              \
    prefix template Json write_record<__VA_ARGS__>(const __VA_ARGS__&);                       \
    VURO_SDK_CODEC_FUNCTIONS(prefix, __VA_ARGS__)                                             \
    VURO_SDK_CODEC_FUNCTIONS(prefix, std::vector<__VA_ARGS__>)
// A record: its reader and writer, and the functions above for it and for a list of it.
#define VURO_SDK_EXTERN_CODEC(...)                                                             \
    template <>                                                                                \
    inline constexpr bool declared_record<__VA_ARGS__> = true;                                 \
    VURO_SDK_RECORD_FUNCTIONS(extern, __VA_ARGS__)
#define VURO_SDK_CODEC(...) VURO_SDK_RECORD_FUNCTIONS(, __VA_ARGS__)
// Any other type (a list, a map, text): only the functions above, for it alone.
#define VURO_SDK_EXTERN_VALUE_CODEC(...) VURO_SDK_CODEC_FUNCTIONS(extern, __VA_ARGS__)
#define VURO_SDK_VALUE_CODEC(...) VURO_SDK_CODEC_FUNCTIONS(, __VA_ARGS__)

namespace sdk {
// Read and written by sdk/record.cpp.
VURO_SDK_EXTERN_VALUE_CODEC(std::string)
VURO_SDK_EXTERN_VALUE_CODEC(std::int64_t)
VURO_SDK_EXTERN_VALUE_CODEC(bool)
VURO_SDK_EXTERN_VALUE_CODEC(Json)
VURO_SDK_EXTERN_VALUE_CODEC(std::optional<std::string>)
VURO_SDK_EXTERN_VALUE_CODEC(std::vector<std::string>)
VURO_SDK_EXTERN_VALUE_CODEC(MapOrList<std::string>)
VURO_SDK_EXTERN_VALUE_CODEC(MapOrList<Json>)
}  // namespace sdk
