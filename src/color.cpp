/*
 * Turns a seven-character colour text into a QColor, decoding it digit by digit and returning it
 * in HSL form.
 */
#include "color.h"

namespace color {

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<QColor> parse_hex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[1 + 2 * i]);
        const int low = hex_digit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        // Two digits give one channel from 0 to 255: "C2" is 12 * 16 + 2 = 194.
        channels[i] = high * 16 + low;
    }
    return QColor(channels[0], channels[1], channels[2]).toHsl();
}

}  // namespace color
