#pragma once

// Internal building blocks of a shared document: identifiers, items, their content, delete sets
// and decoded updates. Public so that the encoder, the merger and the types can share them; code
// outside crdt/ uses doc.h.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "crdt/any.h"

namespace crdt {

using ClientId = std::uint64_t;
using Clock = std::uint32_t;
// The largest clock (and length) an update may name: clocks are 32 bits.
inline constexpr std::uint64_t max_clock = 0xffffffffull;

struct Id {
    ClientId client = 0;
    Clock clock = 0;
    bool operator==(const Id&) const = default;
};

// Content kinds of the update format, by their wire number.
enum class ContentRef : std::uint8_t {
    Gc = 0,
    Deleted = 1,
    Json = 2,
    Binary = 3,
    String = 4,
    Embed = 5,
    Format = 6,
    Type = 7,
    Any = 8,
    Doc = 9,
    Skip = 10,
};

// Kinds of shared type, by their wire number.
enum class TypeRef : std::uint8_t {
    Array = 0,
    Map = 1,
    Text = 2,
    XmlElement = 3,
    XmlFragment = 4,
    XmlHook = 5,
    XmlText = 6,
    Unknown = 255,  // a root that a peer wrote and nobody asked for by kind yet
};

class Type;

struct FormatContent {
    std::string key;
    Any value;
    // Which value this is, for comparisons by identity (as a peer compares objects); 0 until
    // first needed. Formats written locally from another format's value share its identity.
    mutable std::uint64_t ident = 0;
};
struct TypeContent {
    TypeRef ref = TypeRef::Array;
    std::string name;  // tag of an XML element, hook name of an XML hook
    std::unique_ptr<Type> type;  // set once integrated
};
struct DocContent {
    std::string guid;
    Any options;
};

// Payload of an item whose content is not merely deleted.
using Payload = std::variant<std::string,         // String
                             std::vector<Any>,    // Any, Json
                             Bytes,               // Binary
                             Any,                 // Embed
                             FormatContent,       // Format
                             TypeContent,         // Type
                             DocContent>;         // Doc

// An integrated struct: an item or a garbage-collected range. Kept small: a document holds many.
struct Item {
    ClientId client = 0;
    Clock clock = 0;
    Clock length = 0;
    ClientId origin_client = 0;
    ClientId right_origin_client = 0;
    Clock origin_clock = 0;
    Clock right_origin_clock = 0;
    Item* left = nullptr;
    Item* right = nullptr;
    Type* parent = nullptr;
    const std::string* parent_sub = nullptr;  // key inside parent's map, or null in a list
    Payload* payload = nullptr;               // null for Gc and Deleted
    ContentRef ref = ContentRef::Deleted;
    std::uint8_t flags = 0;
    std::uint32_t weight = 0;                 // countable units as the parent's position index has them
    struct IndexChunk* chunk = nullptr;       // where the parent's position index keeps this item

    enum : std::uint8_t { Deleted = 1, HasOrigin = 2, HasRightOrigin = 4, Countable = 8, Marked = 16 };

    Id id() const { return {client, clock}; }
    Id last_id() const { return {client, clock + length - 1}; }
    bool is_gc() const { return ref == ContentRef::Gc; }
    bool deleted() const { return flags & Deleted; }
    bool countable() const { return flags & Countable; }
    std::optional<Id> origin() const {
        return (flags & HasOrigin) ? std::optional<Id>(Id{origin_client, origin_clock}) : std::nullopt;
    }
    std::optional<Id> right_origin() const {
        return (flags & HasRightOrigin) ? std::optional<Id>(Id{right_origin_client, right_origin_clock})
                                        : std::nullopt;
    }
    void set_origin(std::optional<Id> o) {
        if (o) flags |= HasOrigin, origin_client = o->client, origin_clock = o->clock;
        else flags &= static_cast<std::uint8_t>(~HasOrigin);
    }
    void set_right_origin(std::optional<Id> o) {
        if (o) flags |= HasRightOrigin, right_origin_client = o->client, right_origin_clock = o->clock;
        else flags &= static_cast<std::uint8_t>(~HasRightOrigin);
    }
    const std::string& str() const { return std::get<std::string>(*payload); }
    const FormatContent& format() const { return std::get<FormatContent>(*payload); }
    Type* type() const { return std::get<TypeContent>(*payload).type.get(); }
};

bool is_countable(ContentRef ref);

struct DeleteRange {
    Clock clock = 0;
    Clock length = 0;
};

// Deleted ranges per client; clients enumerate in descending order, as they are written.
struct DeleteSet {
    std::map<ClientId, std::vector<DeleteRange>, std::greater<>> clients;

    void add(ClientId client, Clock clock, Clock length) { clients[client].push_back({clock, length}); }
    bool empty() const { return clients.empty(); }
    // Sorts each client's ranges and joins overlapping or touching ones.
    void sort_and_merge();
    bool contains(Id id) const;
    void encode(Encoder& e) const;
    static DeleteSet decode(Decoder& d);
};

using StateVector = std::map<ClientId, Clock, std::greater<>>;

void encode_state_vector(Encoder& e, const StateVector& sv);
StateVector decode_state_vector(Decoder& d);

// A struct as read from an update, not yet part of any document.
struct ParsedStruct {
    enum Kind : std::uint8_t { Gc, Skip, ItemKind };
    Kind kind = Gc;
    ContentRef ref = ContentRef::Gc;
    ClientId client = 0;
    Clock clock = 0;
    Clock length = 0;
    std::optional<Id> origin;
    std::optional<Id> right_origin;
    // Parent, written only when the struct has no origins.
    std::optional<std::string> parent_name;
    std::optional<Id> parent_id;
    std::optional<std::string> parent_sub;
    std::shared_ptr<Payload> payload;  // shared: slicing copies structs during merges

    Clock end() const { return clock + length; }
};

// An update decoded completely: structs grouped by client, in the order the update lists them.
struct ParsedUpdate {
    struct Section {
        ClientId client = 0;
        std::vector<ParsedStruct> structs;
    };
    std::vector<Section> sections;
    DeleteSet delete_set;
};

// Throws DecodeError on anything malformed.
ParsedUpdate parse_update(const std::uint8_t* data, std::size_t size);
Bytes encode_parsed_update(const ParsedUpdate& u);

// Copies of a payload; the suffix from `offset` (in content units).
Payload slice_payload(const Payload& p, ContentRef ref, Clock offset, Clock length);
// Splits off the part of a payload from `offset`, keeping the head in place.
Payload split_payload(Payload& p, ContentRef ref, Clock offset);
// Writes content from `offset`.
void encode_content(Encoder& e, ContentRef ref, const Payload* p, Clock length, Clock offset);
ParsedStruct slice_struct(const ParsedStruct& s, Clock diff);

}  // namespace crdt
