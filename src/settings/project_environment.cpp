/*
 * Derives key names from the text of an environment file, and the key lists, labels and request
 * lines shown around them. Trimming decodes UTF-8 by hand so that white space outside ASCII goes
 * too: one scan runs forward to the first code point worth keeping, another runs back from the
 * end. The key reader applies it to each line and again to each name. No state is kept between
 * calls.
 */
#include "settings/project_environment.h"

#include <unordered_set>

#include "i18n.h"
#include "settings/general_section.h"

namespace settings::project_environment {

namespace {

// Unicode's White_Space property.
bool is_white(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `at` and its length in bytes; a byte that starts no valid
// sequence is a code point of its own that is not white space.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    // The lead byte sets the length; a stray continuation byte (0x80 to 0xBF) gets 0. That case
    // and a sequence cut off by the end of the text both yield U+FFFD with length 1, so a scan can
    // always move on.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    // Keeps the lead's payload bits: 5, 4 or 3 of them for lengths 2, 3 and 4. For C2 A0 the lead
    // leaves 0x02, and (0x02 << 6) | 0x20 gives 0xA0, the no-break space.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    return {c, length};
}

// Where the last code point before `end` starts.
std::size_t previous_start(std::string_view text, std::size_t end) {
    // Needs `end` above 0, which the caller's `end > begin` ensures.
    std::size_t at = end - 1;
    while (at > 0 && end - at < 4 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    // A broken sequence: the last byte alone.
    if (decode_at(text, at).second != end - at) return end - 1;
    return at;
}

}  // namespace

std::string_view trim_white(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [c, length] = decode_at(text, begin);
        if (!is_white(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    // Stops at `begin`, so a text of nothing but white space gives an empty view.
    while (end > begin) {
        const std::size_t at = previous_start(text, end);
        if (!is_white(decode_at(text, at).first)) break;
        end = at;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> file_keys(std::string_view content) {
    std::vector<std::string> keys;
    // The views point into `content`, which outlives the set; only the returned names are copied.
    std::unordered_set<std::string_view> seen;
    constexpr std::string_view exported = "export ";
    std::size_t start = 0;
    while (start <= content.size()) {
        const std::size_t newline = content.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? content.size() : newline;
        // A "\r" before the "\n" is part of the break; trimming would drop it anyway.
        std::string_view line = trim_white(content.substr(start, end - start));
        start = end + 1;
        if (line.starts_with(exported)) line.remove_prefix(exported.size());
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view key = trim_white(line.substr(0, equals));
            if (!key.empty() && key.front() != '#' && seen.insert(key).second) keys.emplace_back(key);
        }
        if (newline == std::string_view::npos) break;
    }
    return keys;
}

std::vector<std::string> toggled_keys(const std::vector<std::string>& from, const std::string& key, bool ticked) {
    auto out = list_without(from, key);
    // Ticking a key already in the list moves it to the end: {"A", "B"} with "A" becomes {"B",
    // "A"}.
    if (ticked) out.push_back(key);
    return out;
}

std::string agent_label(const sdk::ProjectEnvironmentGetResultAgent& agent) {
    return agent.username ? "@" + *agent.username : agent.name;
}

std::string request_text(const sdk::ProjectEnvironmentGetResultRequest& request) {
    if (request.kind == "env_change") return i18n::translate("env_requests.proposes");
    std::string text = i18n::translate("env_requests.asks") + " ";
    for (std::size_t i = 0; i < request.keys.size(); ++i) {
        if (i > 0) text += ", ";
        text += request.keys[i];
    }
    return text;
}

}  // namespace settings::project_environment
