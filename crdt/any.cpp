/*
 * Holds the value side of a shared document: it turns an Any into JSON text or tagged bytes and
 * builds one back from either. JsonParser and decode_any walk their input recursively, gather map
 * entries through map_set, which keeps keys unique, and put the finished map in js_key_order.
 * Writing goes the other way through stringify and Any::encode, which apply the same key order
 * again, since a map built directly by a caller may have its entries in another order. The tag
 * bytes in encode and decode_any form one table and have to change together. Numbers may switch
 * between the integer and the float form on a round trip, which is why equality compares them by
 * value.
 */
#include "crdt/any.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace crdt {

namespace {

// Largest magnitude written as a variable-length integer, 2147483647; a number beyond it goes out
// in a floating-point form.
constexpr std::int64_t bits31 = 0x7fffffff;
// Bound on nesting, shared by the JSON writer, the JSON parser and the byte decoder so that deep
// data can't exhaust the stack. The outermost value has depth 0. The writer puts null in place of
// what lies deeper, while the two readers reject the whole input.
constexpr int max_depth = 256;

// Returns the number when the key is a canonical array index: decimal digits only, no leading
// zero, below 4294967295. So "0" and "4294967294" count, while "01", "-1" and "4294967295" stay
// ordinary keys. The limit of ten characters also keeps the 64-bit sum from overflowing.
std::optional<std::uint32_t> array_index(std::string_view k) {
    if (k.empty() || k.size() > 10) return std::nullopt;
    if (k.size() > 1 && k[0] == '0') return std::nullopt;
    std::uint64_t v = 0;
    for (char c : k) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v >= 0xffffffffull) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// True when narrowing to float and widening again loses nothing: 0.5 passes, 0.1 doesn't. NaN is
// unequal to itself, so it fails here and encode_number writes it as a 64-bit float.
bool is_float32(double d) {
    float f = static_cast<float>(d);
    return static_cast<double>(f) == d;
}

// Picks the shortest form that keeps the value: 3.0 goes out as an integer, 0.5 as a 32-bit float,
// 0.1 as a 64-bit float. An integral double therefore comes back from decode as an integer.
void encode_number(Encoder& e, double d) {
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= bits31) {
        e.write_u8(125);
        // An integer zero has no sign of its own, so negative zero is passed as a separate flag,
        // which decode_any turns back into -0.0.
        e.write_var_int(static_cast<std::int64_t>(d), d == 0 && std::signbit(d));
    } else if (is_float32(d) || std::isinf(d)) {
        e.write_u8(124);
        e.write_float32(static_cast<float>(d));
    } else {
        e.write_u8(123);
        e.write_float64(d);
    }
}

// Number formatting of JavaScript's Number.prototype.toString.
void append_js_number(std::string& out, double d) {
    // JSON has no text for NaN or the infinities.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // Both zeros print as 0, so the sign of a negative zero is lost in JSON although encode keeps
    // it.
    if (d == 0) {
        out += '0';
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that read back as the same double. The
    // scientific form is only a way to get digits and exponent apart; the layout is chosen below.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    bool negative = false;
    if (s[0] == '-') negative = true, s.remove_prefix(1);
    auto epos = s.find('e');
    std::string digits;
    for (char c : s.substr(0, epos))
        if (c != '.') digits += c;
    int exp = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over first.
    std::from_chars(s.data() + epos + 1 + (s[epos + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
    // k is the count of significant digits and n the place of the decimal point counted from the
    // first of them. 1234.5 arrives as 1.2345e+03, which gives digits 12345, k = 5 and n = 4.
    int k = static_cast<int>(digits.size());
    int n = exp + 1;
    if (negative) out += '-';
    if (k <= n && n <= 21) {
        // A whole number padded with zeros: 1500 has digits 15 and n = 4, so two zeros follow.
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 12345 with n = 4 becomes 1234.5.
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // A small fraction: 0.00015 has digits 15 and n = -3, so three zeros follow the point.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        // Exponent form for what is left: 1.5e21 has n = 22 and prints as 1.5e+21, and 1e-7 has n
        // = -6 and prints as 1e-7.
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
}

// Appends the JSON text of one value and calls itself for array elements and map entries with
// depth raised by one. It doesn't fail: what JSON can't express becomes null or is left out.
void stringify(const Any& a, std::string& out, int depth) {
    if (depth > max_depth) {
        out += "null";
        return;
    }
    if (a.is_undefined() || a.is_null()) {
        // Reached for undefined at the top level or inside an array, where dropping it would shift
        // the later elements; in a map the entry is skipped instead.
        out += "null";
    } else if (a.is_bool()) {
        out += a.as_bool() ? "true" : "false";
    } else if (a.is_int()) {
        out += std::to_string(a.as_int());
    } else if (a.is_bigint()) {
        out += std::to_string(a.as_bigint());
    } else if (a.is_float()) {
        append_js_number(out, a.as_float());
    } else if (a.is_string()) {
        append_json_string(out, a.as_string());
    } else if (a.is_bytes()) {
        // A byte array serialises as an object keyed by index.
        out += '{';
        const auto& b = a.as_bytes();
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (i) out += ',';
            out += '"' + std::to_string(i) + "\":" + std::to_string(b[i]);
        }
        out += '}';
    } else if (a.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& v : a.as_array()) {
            if (!first) out += ',';
            first = false;
            stringify(v, out, depth + 1);
        }
        out += ']';
    } else {
        out += '{';
        bool first = true;
        for (const auto& [k, v] : js_key_order(a.as_map())) {
            // Skipped before the comma is written, so first still tells whether an entry has gone
            // out.
            if (v.is_undefined()) continue;
            if (!first) out += ',';
            first = false;
            append_json_string(out, k);
            out += ':';
            stringify(v, out, depth + 1);
        }
        out += '}';
    }
}

// Sets a key while keeping keys unique. A repeated key keeps its first position and takes the last
// value: a=1, b=2, a=3 gives a=3, b=2. Any::operator== relies on this uniqueness.
void map_set(Any::Map& m, std::string key, Any value) {
    for (auto& [k, v] : m) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    m.emplace_back(std::move(key), std::move(value));
}

// Recursive-descent parser over a view, with i_ as the one cursor that the methods share and move
// forward. The text must outlive the parser. Errors travel as DecodeError from any depth and end
// in parse, which turns them into an empty result.
class JsonParser {
public:
    explicit JsonParser(std::string_view s) : s_(s) {}

    std::optional<Any> parse() {
        try {
            skip_ws();
            Any v = value(0);
            skip_ws();
            // Anything but whitespace after the first value makes the text malformed, such as "1
            // 2".
            if (i_ != s_.size()) return std::nullopt;
            return v;
        } catch (const DecodeError&) {
            return std::nullopt;
        }
    }

private:
    [[noreturn]] void fail() { throw DecodeError("malformed JSON"); }
    void skip_ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // Gives a NUL at the end of the text, which matches no token, so callers needn't test for the
    // end themselves.
    char peek() { return i_ < s_.size() ? s_[i_] : '\0'; }
    void expect(std::string_view lit) {
        if (s_.substr(i_, lit.size()) != lit) fail();
        i_ += lit.size();
    }
    // Reads one value with the cursor already on its first character; callers skip whitespace
    // beforehand. Only containers raise the depth.
    Any value(int depth) {
        if (depth > max_depth) fail();
        char c = peek();
        if (c == '{') {
            ++i_;
            Any::Map m;
            skip_ws();
            if (peek() == '}') {
                ++i_;
                return Any(std::move(m));
            }
            while (true) {
                skip_ws();
                // Also rejects a trailing comma, since after "," the loop comes back here and
                // finds "}" instead of a quote.
                if (peek() != '"') fail();
                std::string k = string();
                skip_ws();
                if (peek() != ':') fail();
                ++i_;
                skip_ws();
                Any v = value(depth + 1);
                map_set(m, std::move(k), std::move(v));
                skip_ws();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                if (peek() == '}') {
                    ++i_;
                    break;
                }
                fail();
            }
            // Ordered only after all entries are in, because map_set works on insertion order.
            return Any(js_key_order(m));
        }
        if (c == '[') {
            ++i_;
            Any::Array a;
            skip_ws();
            if (peek() == ']') {
                ++i_;
                return Any(std::move(a));
            }
            while (true) {
                skip_ws();
                a.push_back(value(depth + 1));
                skip_ws();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                if (peek() == ']') {
                    ++i_;
                    break;
                }
                fail();
            }
            return Any(std::move(a));
        }
        if (c == '"') return Any(string());
        if (c == 't') return expect("true"), Any(true);
        if (c == 'f') return expect("false"), Any(false);
        if (c == 'n') return expect("null"), Any(nullptr);
        // Whatever is no other token lands here, so number also rejects stray characters and the
        // end of the text.
        return number();
    }
    // Checks the JSON grammar by hand before converting, as strtod alone would accept more, such
    // as hexadecimal or "inf". In "01" it stops after the zero, and the caller then fails on the
    // leftover 1.
    Any number() {
        std::size_t start = i_;
        bool integral = true;
        if (peek() == '-') ++i_;
        if (peek() == '0') {
            ++i_;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') ++i_;
        } else {
            fail();
        }
        if (peek() == '.') {
            integral = false;
            ++i_;
            if (!(peek() >= '0' && peek() <= '9')) fail();
            while (peek() >= '0' && peek() <= '9') ++i_;
        }
        if (peek() == 'e' || peek() == 'E') {
            integral = false;
            ++i_;
            if (peek() == '+' || peek() == '-') ++i_;
            if (!(peek() >= '0' && peek() <= '9')) fail();
            while (peek() >= '0' && peek() <= '9') ++i_;
        }
        std::string_view t = s_.substr(start, i_ - start);
        if (integral) {
            std::int64_t v = 0;
            auto r = std::from_chars(t.data(), t.data() + t.size(), v);
            // An integer that overflows 64 bits or lies outside the safe range falls through and
            // becomes a double.
            if (r.ec == std::errc() && v <= static_cast<std::int64_t>(max_safe_integer) &&
                v >= -static_cast<std::int64_t>(max_safe_integer)) {
                // The integer type can't hold -0, so it is stored as a double.
                if (v == 0 && t[0] == '-') return Any(-0.0);
                return Any(v);
            }
        }
        double d = 0;
        // strtod needs a terminated string, which a slice of the view isn't.
        std::string tmp(t);
        d = std::strtod(tmp.c_str(), nullptr);
        return Any(d);
    }
    std::uint32_t hex4() {
        if (i_ + 4 > s_.size()) fail();
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else fail();
        }
        return v;
    }
    // Reads a quoted string, for keys and values alike, with the cursor on the opening quote, and
    // leaves it after the closing one.
    std::string string() {
        ++i_;  // opening quote
        std::string out;
        while (true) {
            if (i_ >= s_.size()) fail();
            char c = s_[i_++];
            if (c == '"') break;
            if (static_cast<unsigned char>(c) < 0x20) fail();
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail();
            char e = s_[i_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    std::uint32_t cp = hex4();
                    if (cp >= 0xd800 && cp <= 0xdbff && s_.substr(i_, 2) == "\\u") {
                        std::size_t save = i_;
                        i_ += 2;
                        std::uint32_t lo = hex4();
                        if (lo >= 0xdc00 && lo <= 0xdfff) {
                            cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
                        } else {
                            i_ = save;
                            cp = 0xfffd;
                        }
                    } else if (cp >= 0xd800 && cp <= 0xdfff) {
                        cp = 0xfffd;  // a lone surrogate has no UTF-8 form
                    }
                    append_utf8(out, cp);
                    break;
                }
                default: fail();
            }
        }
        // Raw bytes were copied unchecked above, so the result is validated as a whole.
        if (!utf8_valid(out)) fail();
        return out;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Reads one tag byte and then the payload it announces, calling itself for elements and entries.
// Malformed input ends in a DecodeError, with no partial value returned.
Any decode_any(Decoder& d, int depth) {
    if (depth > max_depth) throw DecodeError("value nested too deeply");
    std::uint8_t tag = d.read_u8();
    switch (tag) {
        case 127: return Any(Any::Undefined{});
        case 126: return Any(nullptr);
        case 125: {
            bool nz = false;
            auto v = d.read_var_int(&nz);
            if (nz) return Any(-0.0);
            return Any(v);
        }
        case 124: return Any(static_cast<double>(d.read_float32()));
        case 123: return Any(d.read_float64());
        case 122: return Any(Any::BigInt{d.read_int64_be()});
        case 121: return Any(false);
        case 120: return Any(true);
        case 119: return Any(d.read_string());
        case 118: {
            auto n = d.read_var_uint();
            // Each entry takes at least one byte, so a count above the bytes left can't be honest.
            // The test has to come before reserve, or a few bytes of input could ask for a huge
            // allocation.
            if (n > d.remaining()) throw DecodeError("map length out of range");
            Any::Map m;
            m.reserve(n);
            for (std::uint64_t i = 0; i < n; ++i) {
                std::string k = d.read_string();
                Any v = decode_any(d, depth + 1);
                map_set(m, std::move(k), std::move(v));
            }
            return Any(js_key_order(m));
        }
        case 117: {
            auto n = d.read_var_uint();
            if (n > d.remaining()) throw DecodeError("array length out of range");
            Any::Array a;
            a.reserve(n);
            for (std::uint64_t i = 0; i < n; ++i) a.push_back(decode_any(d, depth + 1));
            return Any(std::move(a));
        }
        case 116: return Any(d.read_bytes());
        default: throw DecodeError("unknown value type");
    }
}

}  // namespace

// Copies the entries with index keys first, by number, and the others after them in their old
// order: b, 10, 2, 01 becomes 2, 10, b, 01. The argument is left as it was.
Any::Map js_key_order(const Any::Map& m) {
    bool any_index = false;
    for (const auto& kv : m)
        if (array_index(kv.first)) any_index = true;
    if (!any_index) return m;
    std::vector<std::pair<std::uint32_t, std::size_t>> idx;
    Any::Map out;
    out.reserve(m.size());
    for (std::size_t i = 0; i < m.size(); ++i)
        if (auto n = array_index(m[i].first)) idx.emplace_back(*n, i);
    // Pairs sort by number first; the second member carries the position of the entry in m.
    std::sort(idx.begin(), idx.end());
    for (auto [n, i] : idx) out.push_back(m[i]);
    for (const auto& kv : m)
        if (!array_index(kv.first)) out.push_back(kv);
    return out;
}

void append_json_string(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        // As a signed char, a UTF-8 byte above 0x7f would be negative and pass the test for
        // control characters below. Such bytes are copied unchanged.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// A value that isn't a map gives nullptr too. The pointer leads into this map's storage, so
// changing the map can invalidate it.
const Any* Any::find(std::string_view key) const {
    if (!is_map()) return nullptr;
    for (const auto& [k, v] : as_map())
        if (k == key) return &v;
    return nullptr;
}

// Numbers compare as doubles, so 1 equals 1.0 and NaN doesn't equal itself. Maps compare without
// regard to order, and the rest goes to the variant, which needs the same alternative on both
// sides; arrays come back here element by element.
bool Any::operator==(const Any& o) const {
    auto num = [](const Any& a) -> std::optional<double> {
        if (a.is_int()) return static_cast<double>(a.as_int());
        if (a.is_float()) return a.as_float();
        return std::nullopt;
    };
    if (auto x = num(*this)) {
        auto y = num(o);
        return y && *x == *y;
    }
    if (is_map() && o.is_map()) {
        const auto& a = as_map();
        const auto& b = o.as_map();
        // With equal sizes and unique keys, finding each entry of a in b is enough; no second pass
        // from b is needed.
        if (a.size() != b.size()) return false;
        for (const auto& [k, v] : a) {
            const Any* w = o.find(k);
            if (!w || !(*w == v)) return false;
        }
        return true;
    }
    return v_ == o.v_;
}

std::string Any::to_json() const {
    std::string out;
    stringify(*this, out, 0);
    return out;
}

std::optional<Any> Any::from_json(std::string_view text) { return JsonParser(text).parse(); }

void Any::encode(Encoder& e) const {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Undefined>) {
                e.write_u8(127);
            } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
                e.write_u8(126);
            } else if constexpr (std::is_same_v<T, bool>) {
                e.write_u8(x ? 120 : 121);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                if (x >= -bits31 && x <= bits31) {
                    e.write_u8(125);
                    e.write_var_int(x);
                } else {
                    // A larger integer travels as a float: 2147483648 fits 32 bits exactly,
                    // 2147483649 needs 64. It is decoded as a double, which still compares equal.
                    encode_number(e, static_cast<double>(x));
                }
            } else if constexpr (std::is_same_v<T, double>) {
                encode_number(e, x);
            } else if constexpr (std::is_same_v<T, BigInt>) {
                e.write_u8(122);
                e.write_int64_be(x.value);
            } else if constexpr (std::is_same_v<T, std::string>) {
                e.write_u8(119);
                e.write_string(x);
            } else if constexpr (std::is_same_v<T, Bytes>) {
                e.write_u8(116);
                e.write_bytes(x.data(), x.size());
            } else if constexpr (std::is_same_v<T, Array>) {
                e.write_u8(117);
                e.write_var_uint(x.size());
                for (const auto& v : x) v.encode(e);
            } else {
                e.write_u8(118);
                // The count is taken from the same ordered copy that is written out. Undefined
                // entries are kept here, unlike in JSON.
                auto ordered = js_key_order(x);
                e.write_var_uint(ordered.size());
                for (const auto& [k, v] : ordered) {
                    e.write_string(k);
                    v.encode(e);
                }
            }
        },
        v_);
}

// A caller that is already inside nested data can pass its own depth, so that the limit covers
// both.
Any Any::decode(Decoder& d, int depth) { return decode_any(d, depth); }

}  // namespace crdt
