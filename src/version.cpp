#include "version.h"

#include <charconv>

namespace version {

namespace {

std::uint64_t piece_number(std::string_view piece) {
    if (piece.empty()) return 0;
    for (const char c : piece)
        if (c < '0' || c > '9') return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return 0;
    return value;
}

}  // namespace

std::vector<std::uint64_t> numbers(std::string_view text) {
    // Release tags are written "v1.2.3"; that letter is not part of the first number. Any other
    // leading letter ("V" too) makes the first piece unreadable, as any other piece.
    if (text.starts_with('v')) text.remove_prefix(1);
    std::vector<std::uint64_t> out;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find_first_of(".+", start);
        out.push_back(piece_number(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

}  // namespace version
