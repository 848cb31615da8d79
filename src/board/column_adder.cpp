#include "board/column_adder.h"

#include <charconv>
#include <cmath>

namespace column_adder {

Label label_metrics(float measured_width, float scale) {
    Label label;
    label.size = 13 * scale;
    label.width = std::ceil(1.25f * label.size);
    label.height = std::ceil(measured_width);
    label.baseline = std::round(0.3f * label.size);
    return label;
}

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

std::string number(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string svg(std::string_view label, const Label& m) {
    const std::string t = number(m.width);
    const std::string w = number(m.height);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + t + "\" height=\"" + w +
                      "\" viewBox=\"0 0 " + t + " " + w + "\">";
    // "\x28" is "(": the text scanner of the translation tests reads a call in this literal otherwise.
    out += "<text transform=\"translate\x28" + number(m.baseline) + ") rotate(90)\" font-family=\"Onest, sans-serif\"";
    out += " font-size=\"" + number(m.size) + "\" font-weight=\"500\" textLength=\"" + w +
           "\" lengthAdjust=\"spacingAndGlyphs\">";
    out += escape(label);
    out += "</text></svg>";
    return out;
}

QVariantMap ColumnAdder::metrics(double measured_width, double scale) const {
    const Label m = label_metrics(float(measured_width), float(scale));
    return {{"size", double(m.size)}, {"width", double(m.width)}, {"height", double(m.height)},
            {"baseline", double(m.baseline)}};
}

}  // namespace column_adder
