#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crdt {

using Bytes = std::vector<std::uint8_t>;

// Raised by Decoder on truncated or malformed input. Never leaves the library: every public entry
// point that reads bytes catches it and reports an Error instead.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Largest integer a peer can represent exactly (the wire format carries JavaScript numbers).
inline constexpr std::uint64_t max_safe_integer = (std::uint64_t{1} << 53) - 1;

// Writer of the variable-length binary encoding that the update format is built on.
class Encoder {
public:
    Encoder() { buf_.reserve(1024); }

    void write_u8(std::uint8_t v) { buf_.push_back(v); }
    void write_var_uint(std::uint64_t v) {
        while (v > 0x7f) {
            buf_.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7f)));
            v >>= 7;
        }
        buf_.push_back(static_cast<std::uint8_t>(v));
    }
    // Sign-magnitude: first byte holds a continuation bit, a sign bit and six value bits.
    void write_var_int(std::int64_t v, bool negative_zero = false) {
        bool negative = v < 0 || negative_zero;
        std::uint64_t m = v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
        std::uint8_t first = static_cast<std::uint8_t>((m > 0x3f ? 0x80 : 0) | (negative ? 0x40 : 0) | (m & 0x3f));
        buf_.push_back(first);
        m >>= 6;
        while (m > 0) {
            buf_.push_back(static_cast<std::uint8_t>((m > 0x7f ? 0x80 : 0) | (m & 0x7f)));
            m >>= 7;
        }
    }
    void write_string(std::string_view s) {
        write_var_uint(s.size());
        buf_.insert(buf_.end(), s.begin(), s.end());
    }
    void write_bytes(const std::uint8_t* data, std::size_t n) {
        write_var_uint(n);
        buf_.insert(buf_.end(), data, data + n);
    }
    void write_raw(const std::uint8_t* data, std::size_t n) { buf_.insert(buf_.end(), data, data + n); }
    void write_float32(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        for (int i = 3; i >= 0; --i) buf_.push_back(static_cast<std::uint8_t>(u >> (i * 8)));
    }
    void write_float64(double d) {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 7; i >= 0; --i) buf_.push_back(static_cast<std::uint8_t>(u >> (i * 8)));
    }
    void write_int64_be(std::int64_t v) {
        auto u = static_cast<std::uint64_t>(v);
        for (int i = 7; i >= 0; --i) buf_.push_back(static_cast<std::uint8_t>(u >> (i * 8)));
    }

    const Bytes& bytes() const { return buf_; }
    Bytes take() { return std::move(buf_); }
    std::size_t size() const { return buf_.size(); }

private:
    Bytes buf_;
};

// Bounds-checked reader; every overrun throws DecodeError.
class Decoder {
public:
    Decoder(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    explicit Decoder(const Bytes& b) : Decoder(b.data(), b.size()) {}

    bool has_content() const { return p_ < end_; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    std::uint8_t read_u8() {
        if (p_ >= end_) throw DecodeError("unexpected end of data");
        return *p_++;
    }
    std::uint64_t read_var_uint() {
        std::uint64_t v = 0;
        int shift = 0;
        while (true) {
            std::uint8_t b = read_u8();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
            shift += 7;
            if (shift > 49) throw DecodeError("integer out of range");
        }
        if (v > max_safe_integer) throw DecodeError("integer out of range");
        return v;
    }
    // Returns the magnitude and sign separately so that a negative zero survives a round trip.
    std::int64_t read_var_int(bool* negative_zero = nullptr) {
        std::uint8_t b = read_u8();
        std::uint64_t m = b & 0x3f;
        bool negative = b & 0x40;
        int shift = 6;
        while (b & 0x80) {
            b = read_u8();
            m |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            shift += 7;
            if (shift > 55) throw DecodeError("integer out of range");
        }
        if (m > max_safe_integer) throw DecodeError("integer out of range");
        if (negative_zero) *negative_zero = negative && m == 0;
        return negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
    }
    std::string_view read_raw_view(std::size_t n) {
        if (n > remaining()) throw DecodeError("unexpected end of data");
        std::string_view s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }
    std::string read_string();  // validates UTF-8
    Bytes read_bytes() {
        auto n = read_var_uint();
        auto v = read_raw_view(n);
        return Bytes(v.begin(), v.end());
    }
    float read_float32() {
        auto v = read_raw_view(4);
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u = (u << 8) | static_cast<std::uint8_t>(v[i]);
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    double read_float64() {
        auto v = read_raw_view(8);
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = (u << 8) | static_cast<std::uint8_t>(v[i]);
        double d;
        std::memcpy(&d, &u, 8);
        return d;
    }
    std::int64_t read_int64_be() {
        auto v = read_raw_view(8);
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = (u << 8) | static_cast<std::uint8_t>(v[i]);
        return static_cast<std::int64_t>(u);
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// UTF-8 helpers. Text offsets are counted in UTF-16 code units throughout the library.
bool utf8_valid(std::string_view s);
// Number of UTF-16 code units of valid UTF-8 text.
std::size_t utf16_length(std::string_view s);
// Byte offset of a UTF-16 offset; `split_pair` is set when the offset falls inside a character
// that takes two code units (the byte offset then points at that character's start).
std::size_t utf8_offset_of_utf16(std::string_view s, std::size_t units, bool* split_pair = nullptr);
// Appends one code point as UTF-8.
void append_utf8(std::string& out, std::uint32_t cp);
std::u16string to_utf16(std::string_view s);
std::string from_utf16(std::u16string_view s);  // lone surrogates become U+FFFD

}  // namespace crdt
