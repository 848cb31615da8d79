/*
 * Reads, writes, slices and merges updates in their binary form, without needing a document.
 * parse_update turns bytes into client sections of structs plus a delete set, and throws
 * DecodeError on malformed input; the functions that take raw bytes and return a Result turn that
 * into an Error. Merging and diffing work on the parsed structs and send their output through
 * SectionWriter, which groups it by client again. Lengths and offsets count clock units, which for
 * text are UTF-16 code units, so cutting a string may cut a surrogate pair. Reader and writer must
 * agree field by field, since the format has no markers to resynchronise on.
 */
#include "crdt/store.h"

#include <algorithm>

#include "crdt/doc.h"

namespace crdt {

namespace {

// Returns a view into s, so s must outlive it. For an "a", a four-byte character and a "b" with
// offset 2, the cut falls inside the pair: split is set and the view is "b". The caller must then
// put U+FFFD in front, which restores the expected two units.
std::string_view string_tail(const std::string& s, Clock offset, bool& split) {
    std::size_t b = utf8_offset_of_utf16(s, offset, &split);
    if (split) b += 4;  // the pair's second half is written as a replacement character
    return std::string_view(s).substr(std::min(b, s.size()));
}

// The bare word undefined is not valid JSON, so it is recognised before the parser sees it;
// encode_content writes the same word for undefined values.
Any parse_json_content(const std::string& s) {
    if (s == "undefined") return Any(Any::Undefined{});
    auto v = Any::from_json(s);
    if (!v) throw DecodeError("malformed JSON content");
    return std::move(*v);
}

// A struct of length 0 would cover no clock, and a larger one than max_clock could not be
// addressed, so both are refused.
Clock check_length(std::uint64_t len) {
    if (len == 0 || len > max_clock) throw DecodeError("struct length out of range");
    return static_cast<Clock>(len);
}
}  // namespace

bool is_countable(ContentRef ref) {
    switch (ref) {
        case ContentRef::Format:
        case ContentRef::Gc:
        case ContentRef::Deleted:
        case ContentRef::Skip: return false;
        default: return true;
    }
}

// Afterwards the ranges of each client are sorted and neither overlap nor touch. Ranges given as
// clock and length {0,5}, {3,4}, {10,1} become {0,7}, {10,1}.
void DeleteSet::sort_and_merge() {
    for (auto& [client, ranges] : clients) {
        std::sort(ranges.begin(), ranges.end(), [](const DeleteRange& a, const DeleteRange& b) { return a.clock < b.clock; });
        // Ranges before j are the finished output, and j - 1 is the one still growing. Because j
        // never passes i, results overwrite input that was already read.
        std::size_t j = 1;
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            auto& left = ranges[j - 1];
            const auto& right = ranges[i];
            // Equality counts as well, so ranges that merely touch are joined. The sum is taken in
            // 64 bits to keep it from wrapping.
            if (std::uint64_t(left.clock) + left.length >= right.clock) {
                std::uint64_t end = std::max<std::uint64_t>(std::uint64_t(left.clock) + left.length,
                                                            std::uint64_t(right.clock) + right.length);
                left.length = static_cast<Clock>(end - left.clock);
            } else {
                ranges[j++] = right;
            }
        }
        // j starts at 1, so resizing an empty vector would invent a range.
        if (!ranges.empty()) ranges.resize(j);
    }
}

bool DeleteSet::contains(Id id) const {
    auto it = clients.find(id.client);
    if (it == clients.end()) return false;
    // A linear scan, so the answer is right even before sort_and_merge has run.
    for (const auto& r : it->second)
        if (id.clock >= r.clock && std::uint64_t(id.clock) < std::uint64_t(r.clock) + r.length) return true;
    return false;
}

void DeleteSet::encode(Encoder& e) const {
    e.write_var_uint(clients.size());
    for (const auto& [client, ranges] : clients) {
        e.write_var_uint(client);
        e.write_var_uint(ranges.size());
        for (const auto& r : ranges) {
            e.write_var_uint(r.clock);
            e.write_var_uint(r.length);
        }
    }
}

// Ranges are kept in wire order, and sections that repeat a client are appended to the same
// vector. Nothing is sorted here; sort_and_merge does that where it is needed.
DeleteSet DeleteSet::decode(Decoder& d) {
    DeleteSet ds;
    auto n = d.read_var_uint();
    // Each entry takes at least one byte, so a count above the remaining bytes cannot be honest
    // and is refused before the loop.
    if (n > d.remaining()) throw DecodeError("delete set length out of range");
    for (std::uint64_t i = 0; i < n; ++i) {
        auto client = d.read_var_uint();
        auto count = d.read_var_uint();
        if (count > d.remaining()) throw DecodeError("delete set length out of range");
        // Skipping here avoids creating a map entry with no ranges.
        if (count == 0) continue;
        auto& ranges = ds.clients[client];
        for (std::uint64_t k = 0; k < count; ++k) {
            auto clock = d.read_var_uint();
            auto len = d.read_var_uint();
            // Both numbers are at most 2^53 - 1 after read_var_uint, so their sum cannot overflow
            // 64 bits.
            if (clock + len > max_clock) throw DecodeError("deleted range out of range");
            ranges.push_back({static_cast<Clock>(clock), static_cast<Clock>(len)});
        }
    }
    return ds;
}

void encode_state_vector(Encoder& e, const StateVector& sv) {
    e.write_var_uint(sv.size());
    for (const auto& [client, clock] : sv) {
        e.write_var_uint(client);
        e.write_var_uint(clock);
    }
}

StateVector decode_state_vector(Decoder& d) {
    StateVector sv;
    auto n = d.read_var_uint();
    if (n > d.remaining()) throw DecodeError("state vector length out of range");
    for (std::uint64_t i = 0; i < n; ++i) {
        auto client = d.read_var_uint();
        auto clock = d.read_var_uint();
        if (clock > max_clock) throw DecodeError("clock out of range");
        // If a client appears twice, the later entry wins.
        sv[client] = static_cast<Clock>(clock);
    }
    return sv;
}

// Copies the part of a payload from offset on and leaves the source as it was, unlike
// split_payload, which cuts the source in place.
Payload slice_payload(const Payload& p, ContentRef ref, Clock offset, Clock length) {
    switch (ref) {
        case ContentRef::String: {
            const auto& s = std::get<std::string>(p);
            bool split = false;
            auto tail = string_tail(s, offset, split);
            std::string out;
            // Stands in for the second half of a cut pair, so the copy still has as many units as
            // the clocks it covers.
            if (split) append_utf8(out, 0xfffd);
            out.append(tail);
            return out;
        }
        case ContentRef::Any:
        case ContentRef::Json: {
            const auto& v = std::get<std::vector<Any>>(p);
            return std::vector<Any>(v.begin() + std::min<std::size_t>(offset, v.size()), v.end());
        }
        default: {
            // Single-unit content is never sliced; copy it as a whole.
            return std::visit(
                [](const auto& x) -> Payload {
                    using T = std::decay_t<decltype(x)>;
                    // The copy takes the type's ref and name but gets a null third member in place
                    // of the source's.
                    if constexpr (std::is_same_v<T, TypeContent>) return TypeContent{x.ref, x.name, nullptr};
                    else return x;
                },
                p);
        }
    }
}

// Shortens p to the first offset units and returns the rest. Apart from strings it handles just
// the vector payloads, std::get throwing for others, and offset must not exceed the vector's size.
Payload split_payload(Payload& p, ContentRef ref, Clock offset) {
    if (ref == ContentRef::String) {
        auto& s = std::get<std::string>(p);
        bool split = false;
        std::size_t b = utf8_offset_of_utf16(s, offset, &split);
        std::string right;
        if (split) {
            append_utf8(right, 0xfffd);
            right.append(s, std::min(b + 4, s.size()), std::string::npos);
            s.resize(b);
            // Each half of the cut pair becomes one U+FFFD. Four units split at 2 thus still give
            // 2 and 2, and the clocks of both items stay true to their text.
            append_utf8(s, 0xfffd);
        } else {
            right = s.substr(b);
            s.resize(b);
        }
        return right;
    }
    auto& v = std::get<std::vector<Any>>(p);
    std::vector<Any> right(std::make_move_iterator(v.begin() + offset), std::make_move_iterator(v.end()));
    v.resize(offset);
    return right;
}

// Writes the content without its first offset units. Binary, Embed, Format, Type and Doc content
// ignores offset because it is a single unit. read_content must mirror each branch.
void encode_content(Encoder& e, ContentRef ref, const Payload* p, Clock length, Clock offset) {
    switch (ref) {
        // Deleted content has no payload, so p is not touched and may be null.
        case ContentRef::Deleted: e.write_var_uint(length - offset); break;
        case ContentRef::Json: {
            const auto& v = std::get<std::vector<Any>>(*p);
            e.write_var_uint(v.size() - offset);
            for (std::size_t i = offset; i < v.size(); ++i)
                e.write_string(v[i].is_undefined() ? std::string("undefined") : v[i].to_json());
            break;
        }
        case ContentRef::Binary: {
            const auto& b = std::get<Bytes>(*p);
            e.write_bytes(b.data(), b.size());
            break;
        }
        case ContentRef::String: {
            const auto& s = std::get<std::string>(*p);
            if (offset == 0) {
                e.write_string(s);
            } else {
                bool split = false;
                auto tail = string_tail(s, offset, split);
                if (split) {
                    std::string t;
                    append_utf8(t, 0xfffd);
                    t.append(tail);
                    e.write_string(t);
                } else {
                    e.write_string(tail);
                }
            }
            break;
        }
        case ContentRef::Embed: e.write_string(std::get<Any>(*p).to_json()); break;
        case ContentRef::Format: {
            const auto& f = std::get<FormatContent>(*p);
            e.write_string(f.key);
            e.write_string(f.value.to_json());
            break;
        }
        case ContentRef::Type: {
            const auto& t = std::get<TypeContent>(*p);
            e.write_var_uint(static_cast<std::uint64_t>(t.ref));
            // The name follows just for these two kinds. read_content makes the same test, and a
            // mismatch would shift the reading of whatever comes next.
            if (t.ref == TypeRef::XmlElement || t.ref == TypeRef::XmlHook) e.write_string(t.name);
            break;
        }
        case ContentRef::Any: {
            const auto& v = std::get<std::vector<Any>>(*p);
            e.write_var_uint(v.size() - offset);
            for (std::size_t i = offset; i < v.size(); ++i) v[i].encode(e);
            break;
        }
        case ContentRef::Doc: {
            const auto& d = std::get<DocContent>(*p);
            e.write_string(d.guid);
            d.options.encode(e);
            break;
        }
        default: break;
    }
}

namespace {

// Sets both length and payload from the wire. For single-unit kinds the length is fixed at 1; for
// Deleted the payload stays null.
void read_content(Decoder& d, ParsedStruct& s) {
    switch (s.ref) {
        case ContentRef::Deleted: s.length = check_length(d.read_var_uint()); break;
        case ContentRef::Json: {
            auto n = check_length(d.read_var_uint());
            // Checked before reserve, so a forged count cannot cause a large allocation; each
            // element needs at least one byte.
            if (n > d.remaining()) throw DecodeError("content length out of range");
            std::vector<Any> v;
            v.reserve(n);
            for (Clock i = 0; i < n; ++i) v.push_back(parse_json_content(d.read_string()));
            s.length = n;
            s.payload = std::make_shared<Payload>(std::move(v));
            break;
        }
        case ContentRef::Binary:
            s.length = 1;
            s.payload = std::make_shared<Payload>(d.read_bytes());
            break;
        case ContentRef::String: {
            std::string str = d.read_string();
            // The string's length prefix counts bytes, while clocks advance by UTF-16 units, so
            // the length is computed here. An empty string has length 0 and is refused.
            s.length = check_length(utf16_length(str));
            s.payload = std::make_shared<Payload>(std::move(str));
            break;
        }
        case ContentRef::Embed:
            s.length = 1;
            s.payload = std::make_shared<Payload>(parse_json_content(d.read_string()));
            break;
        case ContentRef::Format: {
            FormatContent f;
            f.key = d.read_string();
            f.value = parse_json_content(d.read_string());
            s.length = 1;
            s.payload = std::make_shared<Payload>(std::move(f));
            break;
        }
        case ContentRef::Type: {
            TypeContent t;
            auto r = d.read_var_uint();
            if (r > 6) throw DecodeError("unknown type reference");
            t.ref = static_cast<TypeRef>(r);
            if (t.ref == TypeRef::XmlElement || t.ref == TypeRef::XmlHook) t.name = d.read_string();
            s.length = 1;
            s.payload = std::make_shared<Payload>(std::move(t));
            break;
        }
        case ContentRef::Any: {
            auto n = check_length(d.read_var_uint());
            if (n > d.remaining()) throw DecodeError("content length out of range");
            std::vector<Any> v;
            v.reserve(n);
            for (Clock i = 0; i < n; ++i) v.push_back(Any::decode(d));
            s.length = n;
            s.payload = std::make_shared<Payload>(std::move(v));
            break;
        }
        case ContentRef::Doc: {
            DocContent c;
            c.guid = d.read_string();
            c.options = Any::decode(d);
            s.length = 1;
            s.payload = std::make_shared<Payload>(std::move(c));
            break;
        }
        default: throw DecodeError("unknown content reference");
    }
}

Id read_id(Decoder& d) {
    auto client = d.read_var_uint();
    auto clock = d.read_var_uint();
    if (clock > max_clock) throw DecodeError("clock out of range");
    return {client, static_cast<Clock>(clock)};
}

void write_struct(Encoder& e, const ParsedStruct& s, Clock offset) {
    if (s.kind == ParsedStruct::Gc) {
        e.write_u8(0);
        e.write_var_uint(s.length - offset);
        return;
    }
    if (s.kind == ParsedStruct::Skip) {
        e.write_u8(10);
        e.write_var_uint(s.length - offset);
        return;
    }
    // A struct written from its middle names the unit just before the cut as its origin. Clock 10
    // with offset 3 starts at 13 and gets origin 12.
    std::optional<Id> origin = offset > 0 ? std::optional<Id>(Id{s.client, s.clock + offset - 1}) : s.origin;
    // The low five bits hold the content reference. The upper three tell the reader which of
    // origin, right origin and parent key are set.
    std::uint8_t info = static_cast<std::uint8_t>(static_cast<std::uint8_t>(s.ref) | (origin ? 0x80 : 0) |
                                                  (s.right_origin ? 0x40 : 0) | (s.parent_sub ? 0x20 : 0));
    e.write_u8(info);
    if (origin) e.write_var_uint(origin->client), e.write_var_uint(origin->clock);
    if (s.right_origin) e.write_var_uint(s.right_origin->client), e.write_var_uint(s.right_origin->clock);
    // The parent goes out just when neither neighbour is named, because otherwise it can be taken
    // from the neighbour. parse_update tests the same two bits before it reads these fields.
    if (!origin && !s.right_origin) {
        if (s.parent_name) {
            e.write_var_uint(1);
            e.write_string(*s.parent_name);
        } else {
            e.write_var_uint(0);
            e.write_var_uint(s.parent_id ? s.parent_id->client : 0);
            e.write_var_uint(s.parent_id ? s.parent_id->clock : 0);
        }
        if (s.parent_sub) e.write_string(*s.parent_sub);
    }
    encode_content(e, s.ref, s.payload.get(), s.length, offset);
}

// Writes structs as client sections, starting a new section whenever the client changes.
class SectionWriter {
public:
    // A section stores the clock of its first struct alone, and the reader adds up lengths from
    // there. Callers must therefore add a client's structs without gaps, filling holes with Skips,
    // and use a nonzero offset just for the first struct.
    void add(const ParsedStruct& s, Clock offset) {
        if (count_ == 0 || s.client != client_) {
            flush();
            client_ = s.client;
            start_ = s.clock + offset;
        }
        write_struct(body_, s, offset);
        ++count_;
    }
    // The struct count precedes the structs on the wire but is known last, which is why they
    // collect in body_ until the section ends.
    void flush() {
        if (count_ == 0) return;
        Encoder head;
        head.write_var_uint(count_);
        head.write_var_uint(client_);
        head.write_var_uint(start_);
        out_.write_raw(head.bytes().data(), head.size());
        out_.write_raw(body_.bytes().data(), body_.size());
        body_ = Encoder();
        count_ = 0;
        ++sections_;
    }
    // Flushes the open section first, as its count is part of sections_. The writer should not be
    // used again afterwards, since out_ and sections_ are not reset.
    Bytes finish(const DeleteSet& ds) {
        flush();
        Encoder e;
        e.write_var_uint(sections_);
        e.write_raw(out_.bytes().data(), out_.size());
        ds.encode(e);
        return e.take();
    }

private:
    Encoder out_;
    Encoder body_;
    std::uint64_t count_ = 0;
    std::uint64_t sections_ = 0;
    ClientId client_ = 0;
    Clock start_ = 0;
};

}  // namespace

// Drops the first diff units, where diff must be above 0 and below the length. Clock 20 and length
// 6 cut by 2 become clock 22 and length 4 with origin 21.
ParsedStruct slice_struct(const ParsedStruct& s, Clock diff) {
    ParsedStruct r;
    r.kind = s.kind;
    r.ref = s.ref;
    r.client = s.client;
    r.clock = s.clock + diff;
    r.length = s.length - diff;
    // Gc and Skip structs have no neighbours, parent or payload to carry over.
    if (s.kind != ParsedStruct::ItemKind) return r;
    r.origin = Id{s.client, s.clock + diff - 1};
    r.right_origin = s.right_origin;
    r.parent_name = s.parent_name;
    r.parent_id = s.parent_id;
    r.parent_sub = s.parent_sub;
    if (s.payload) r.payload = std::make_shared<Payload>(slice_payload(*s.payload, s.ref, diff, s.length));
    return r;
}

ParsedUpdate parse_update(const std::uint8_t* data, std::size_t size) {
    Decoder d(data, size);
    ParsedUpdate u;
    auto sections = d.read_var_uint();
    if (sections > d.remaining()) throw DecodeError("section count out of range");
    u.sections.reserve(sections);
    for (std::uint64_t i = 0; i < sections; ++i) {
        ParsedUpdate::Section sec;
        auto count = d.read_var_uint();
        if (count > d.remaining()) throw DecodeError("struct count out of range");
        sec.client = d.read_var_uint();
        // Kept in 64 bits because the wire may hold up to 2^53 - 1, and adding a length must not
        // wrap before the range check.
        std::uint64_t clock = d.read_var_uint();
        sec.structs.reserve(count);
        for (std::uint64_t k = 0; k < count; ++k) {
            ParsedStruct s;
            s.client = sec.client;
            if (clock > max_clock) throw DecodeError("clock out of range");
            s.clock = static_cast<Clock>(clock);
            std::uint8_t info = d.read_u8();
            // The remaining bits are read just for items; 0 and 10 mark the Gc and Skip structs
            // that write_struct emits.
            std::uint8_t ref = info & 0x1f;
            if (ref == 0) {
                s.kind = ParsedStruct::Gc;
                s.ref = ContentRef::Gc;
                s.length = check_length(d.read_var_uint());
            } else if (ref == 10) {
                s.kind = ParsedStruct::Skip;
                s.ref = ContentRef::Skip;
                s.length = check_length(d.read_var_uint());
            } else {
                s.kind = ParsedStruct::ItemKind;
                s.ref = static_cast<ContentRef>(ref);
                if (info & 0x80) s.origin = read_id(d);
                if (info & 0x40) s.right_origin = read_id(d);
                if (!(info & 0xc0)) {
                    if (d.read_var_uint() == 1) s.parent_name = d.read_string();
                    else s.parent_id = read_id(d);
                    if (info & 0x20) s.parent_sub = d.read_string();
                }
                read_content(d, s);
            }
            // Clocks of later structs are not on the wire. A section that starts at 7 with lengths
            // 3 and 2 has structs at 7 and 10.
            clock += s.length;
            if (clock > max_clock) throw DecodeError("clock out of range");
            sec.structs.push_back(std::move(s));
        }
        u.sections.push_back(std::move(sec));
    }
    u.delete_set = DeleteSet::decode(d);
    return u;
}

Bytes encode_parsed_update(const ParsedUpdate& u) {
    SectionWriter w;
    for (const auto& sec : u.sections)
        for (const auto& s : sec.structs) w.add(s, 0);
    return w.finish(u.delete_set);
}

// ---- merging -------------------------------------------------------------------------------

namespace {

// A reading position in the flattened structs of one update. It points into the ParsedUpdate,
// which must outlive it; curr returns null once the list is used up.
struct Cursor {
    std::vector<const ParsedStruct*> list;
    std::size_t i = 0;
    const ParsedStruct* curr() const { return i < list.size() ? list[i] : nullptr; }
    const ParsedStruct* next() {
        ++i;
        return curr();
    }
};

// Joins runs of Gc or of Skip by adding lengths, so right must begin where left ends. Items are
// never joined here.
bool merge_into(ParsedStruct& left, const ParsedStruct& right) {
    if (left.kind == ParsedStruct::ItemKind || left.kind != right.kind) return false;
    left.length += right.length;
    return true;
}

ParsedStruct skip_struct(ClientId client, Clock clock, Clock length) {
    ParsedStruct s;
    s.kind = ParsedStruct::Skip;
    s.ref = ContentRef::Skip;
    s.client = client;
    s.clock = clock;
    s.length = length;
    return s;
}

DeleteSet merge_delete_sets(const std::vector<const DeleteSet*>& sets) {
    DeleteSet out;
    for (const auto* ds : sets)
        for (const auto& [client, ranges] : ds->clients) {
            auto& target = out.clients[client];
            target.insert(target.end(), ranges.begin(), ranges.end());
        }
    // Ranges from different updates may overlap or repeat, so they are put in order and joined
    // once they have been collected.
    out.sort_and_merge();
    return out;
}

// Order of the cursors: clients descending, then clocks ascending. Structs of one client at one
// clock compare as "less" both ways when their kinds differ; the outcome then depends on the
// sorting algorithm, so this follows the one peers run (a leading run, reversed when
// descending, then binary insertion; exact below 64 cursors, which merges never come near).
int compare_cursors(const Cursor* a, const Cursor* b) {
    const auto* x = a->curr();
    const auto* y = b->curr();
    if (x->client == y->client) {
        if (x->clock == y->clock) {
            if (x->kind == y->kind) return 0;
            return x->kind == ParsedStruct::Skip ? 1 : -1;
        }
        return x->clock < y->clock ? -1 : 1;
    }
    return y->client < x->client ? -1 : 1;
}

void sort_like_peer(std::vector<Cursor*>& v) {
    std::size_t n = v.size();
    if (n < 2) return;
    std::size_t run = 2;
    bool descending = compare_cursors(v[1], v[0]) < 0;
    for (std::size_t i = 2; i < n; ++i) {
        int order = compare_cursors(v[i], v[i - 1]);
        // A descending run must be strict: equal cursors end it, so the reversal below never swaps
        // equals.
        if (descending ? order >= 0 : order < 0) break;
        ++run;
    }
    if (descending) std::reverse(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(run));
    for (std::size_t start = run; start < n; ++start) {
        Cursor* pivot = v[start];
        std::size_t left = 0, right = start;
        while (left < right) {
            std::size_t mid = left + ((right - left) >> 1);
            // On a tie the search goes right, so the pivot lands after its equals and keeps their
            // order.
            if (compare_cursors(pivot, v[mid]) < 0) right = mid;
            else left = mid + 1;
        }
        for (std::size_t p = start; p > left; --p) v[p] = v[p - 1];
        v[left] = pivot;
    }
}

}  // namespace

// Merges the updates in one sweep, clients descending and clocks ascending. `write` is the pending
// struct: it is held back because the next one may overlap it, extend it or leave a gap after it.
// Each round takes the cursor that sorts first and compares its struct with `write`.
Bytes merge_parsed_updates(const std::vector<const ParsedUpdate*>& updates) {
    std::vector<Cursor> cursors;
    for (const auto* u : updates) {
        Cursor c;
        // Skips of the inputs carry nothing; gaps are found anew.
        for (const auto& sec : u->sections)
            for (const auto& s : sec.structs)
                if (s.kind != ParsedStruct::Skip) c.list.push_back(&s);
        cursors.push_back(std::move(c));
    }
    std::vector<Cursor*> active;
    for (auto& c : cursors) active.push_back(&c);

    SectionWriter writer;
    std::optional<ParsedStruct> write;
    while (true) {
        // Must run before the sort, because compare_cursors dereferences the current struct.
        std::erase_if(active, [](Cursor* c) { return c->curr() == nullptr; });
        sort_like_peer(active);
        if (active.empty()) break;
        Cursor& c = *active[0];
        ClientId client = c.curr()->client;
        if (write) {
            const ParsedStruct* s = c.curr();
            bool iterated = false;
            // Steps over structs that `write` already covers, such as the same edit arriving in
            // several updates.
            while (s && s->end() <= write->end() && s->client >= write->client) {
                s = c.next();
                iterated = true;
            }
            // After moving, this cursor may have reached another client or a gap that another
            // cursor can fill, so the order is worked out again. Without the iterated test an
            // unmoved cursor would be picked again forever.
            if (!s || s->client != client || (iterated && s->clock > write->end())) continue;
            if (client != write->client) {
                writer.add(*write, 0);
                write = *s;
                c.next();
            } else if (write->end() < s->clock) {
                if (write->kind == ParsedStruct::Skip) {
                    write->length = s->clock - write->clock;
                } else {
                    writer.add(*write, 0);
                    // If `write` ends at 10 and s starts at 15, a Skip of length 5 at clock 10
                    // fills the hole. The cursor stays on s, and the loop at the end of the round
                    // takes it up.
                    write = skip_struct(client, write->end(), s->clock - write->end());
                }
            } else {
                // Here s starts at or before the end of `write` and reaches past it. With `write`
                // ending at 10 and s covering 7 to 15, diff is 3 and the slice covers 10 to 15.
                Clock diff = write->end() - s->clock;
                ParsedStruct sliced;
                const ParsedStruct* next = s;
                if (diff > 0) {
                    if (write->kind == ParsedStruct::Skip) {
                        // Real content takes precedence over a gap, so the Skip gives way and s
                        // stays whole.
                        write->length -= diff;
                    } else {
                        sliced = slice_struct(*s, diff);
                        next = &sliced;
                    }
                }
                // When two Gc structs are joined, the cursor is left on s; the next round finds it
                // covered and steps over it.
                if (!merge_into(*write, *next)) {
                    writer.add(*write, 0);
                    write = *next;
                    c.next();
                }
            }
        } else {
            write = *c.curr();
            c.next();
        }
        // Takes directly adjoining structs from the same cursor without sorting again. It stops at
        // a gap, an overlap or another client, which need the comparison above.
        for (const ParsedStruct* n = c.curr();
             n && n->client == client && n->clock == write->end() && n->kind != ParsedStruct::Skip; n = c.next()) {
            writer.add(*write, 0);
            write = *n;
        }
    }
    if (write) writer.add(*write, 0);
    std::vector<const DeleteSet*> sets;
    for (const auto* u : updates) sets.push_back(&u->delete_set);
    return writer.finish(merge_delete_sets(sets));
}

// Keeps what a peer with state sv lacks. Once a client's first unknown unit is found, the rest of
// that client's run is written whole, Skips included, so that the clocks the reader adds up stay
// right.
Bytes diff_parsed_update(const ParsedUpdate& u, const StateVector& sv) {
    std::vector<const ParsedStruct*> list;
    for (const auto& sec : u.sections)
        for (const auto& s : sec.structs) list.push_back(&s);
    SectionWriter writer;
    std::size_t i = 0;
    while (i < list.size()) {
        const ParsedStruct* s = list[i];
        auto it = sv.find(s->client);
        // A client the peer has never heard of counts as known up to 0, so its structs are sent
        // from their start.
        Clock known = it == sv.end() ? 0 : it->second;
        if (s->kind == ParsedStruct::Skip) {
            ++i;
            continue;
        }
        if (s->end() > known) {
            // If 12 is known and the struct covers 10 to 15, the offset is 2 and writing starts at
            // 12.
            writer.add(*s, known > s->clock ? known - s->clock : 0);
            ++i;
            while (i < list.size() && list[i]->client == s->client) writer.add(*list[i++], 0);
        } else {
            while (i < list.size() && list[i]->client == s->client && list[i]->end() <= known) ++i;
        }
    }
    // The delete set goes out whole, because a state vector records clocks and says nothing about
    // deletions.
    return writer.finish(u.delete_set);
}

Result<Bytes> merge_updates(const std::vector<Bytes>& updates) {
    std::vector<ParsedUpdate> parsed;
    parsed.reserve(updates.size());
    try {
        for (const auto& u : updates) parsed.push_back(parse_update(u.data(), u.size()));
    } catch (const DecodeError& e) {
        return Error{std::string("malformed update: ") + e.what()};
    }
    // A single update is returned byte for byte, but after parsing, so malformed input still gives
    // an Error.
    if (updates.size() == 1) return updates[0];
    std::vector<const ParsedUpdate*> ptrs;
    // Pointers are taken once `parsed` has stopped growing, so they remain valid through the
    // merge.
    for (const auto& p : parsed) ptrs.push_back(&p);
    return merge_parsed_updates(ptrs);
}

Result<Bytes> diff_update(const Bytes& update, const Bytes& state_vector) {
    try {
        auto u = parse_update(update.data(), update.size());
        Decoder d(state_vector);
        // This is the Decoder overload, which throws; the one taking Bytes returns a Result
        // instead.
        auto sv = crdt::decode_state_vector(d);
        return diff_parsed_update(u, sv);
    } catch (const DecodeError& e) {
        return Error{std::string("malformed input: ") + e.what()};
    }
}

// For each client, finds how far its structs run without a gap from clock 0. Structs at 0 to 5, a
// Skip to 8 and more up to 10 give 5, because what follows the gap cannot be counted as held.
Result<Bytes> encode_state_vector_from_update(const Bytes& update) {
    ParsedUpdate u;
    try {
        u = parse_update(update.data(), update.size());
    } catch (const DecodeError& e) {
        return Error{std::string("malformed update: ") + e.what()};
    }
    Encoder body;
    std::uint64_t size = 0;
    bool started = false;
    ClientId client = 0;
    std::uint64_t clock = 0;
    bool stop = false;
    auto emit = [&] {
        // Clients without a usable run from 0 are left out, and size counts just the entries
        // written.
        if (clock != 0) {
            ++size;
            body.write_var_uint(client);
            body.write_var_uint(clock);
        }
    };
    for (const auto& sec : u.sections)
        for (const auto& s : sec.structs) {
            if (!started || s.client != client) {
                if (started) emit();
                started = true;
                client = s.client;
                clock = 0;
                // A client whose first struct starts later than 0 already has a gap, so its clock
                // stays 0.
                stop = s.clock != 0;
            }
            if (s.kind == ParsedStruct::Skip) stop = true;
            if (!stop) clock = s.end();
        }
    // The loop emits a client when the next one begins, so the last one needs its own call.
    if (started) emit();
    Encoder e;
    e.write_var_uint(size);
    e.write_raw(body.bytes().data(), body.size());
    return e.take();
}

Result<StateVector> decode_state_vector(const Bytes& bytes) {
    try {
        Decoder d(bytes);
        return crdt::decode_state_vector(d);
    } catch (const DecodeError& e) {
        return Error{std::string("malformed state vector: ") + e.what()};
    }
}

Bytes encode_state_vector(const StateVector& sv) {
    Encoder e;
    encode_state_vector(e, sv);
    return e.take();
}

}  // namespace crdt
