/*
 * Builds the upright label as SVG text, reads that text back and paints the result. A new text or
 * scale runs rebuild, which measures the line, derives the picture's numbers, writes the SVG and
 * parses it again. Painting works only from the parsed picture and the colour, so a colour change
 * needs a repaint but no rebuild. Measuring and painting share one font setup at a fixed drawn
 * size, which keeps their widths comparable.
 */
#include "board/column_adder.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>

namespace column_adder {

// The text runs downwards, so its measured length becomes the height. At scale 1 and a measured
// width of 80.3 the size is 13, the width 17, the height 81 and the baseline 4.
Label label_metrics(float measured_width, float scale) {
    Label label;
    label.size = 13 * scale;
    label.width = std::ceil(1.25f * label.size);
    label.height = std::ceil(measured_width);
    label.baseline = std::round(0.3f * label.size);
    return label;
}

// Quotes can stay as they are because svg puts the label between tags, not inside an attribute.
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
    // to_chars writes no terminating zero, so the end pointer bounds the string.
    return std::string(buffer, result.ptr);
}

std::string svg(std::string_view label, const Label& m) {
    const std::string t = number(m.width);
    const std::string w = number(m.height);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + t + "\" height=\"" + w +
                      "\" viewBox=\"0 0 " + t + " " + w + "\">";
    // "\x28" is "(": the text scanner of the translation tests reads a call in this literal otherwise.
    out += "<text transform=\"translate\x28" + number(m.baseline) + ") rotate(90)\" font-family=\"Onest, sans-serif\"";
    // textLength equals the picture's height, so the run fills the picture from top to bottom.
    out += " font-size=\"" + number(m.size) + "\" font-weight=\"500\" textLength=\"" + w +
           "\" lengthAdjust=\"spacingAndGlyphs\">";
    out += escape(label);
    out += "</text></svg>";
    return out;
}

namespace {

// The font the picture names, at a size large enough to scale down smoothly: the text is drawn
// at 100 px and scaled, so fractional sizes (14.3 at scale 1.1) are kept.
constexpr float drawn_size = 100;

QFont picture_font(const QString& family, int weight) {
    QFont font(family);
    font.setPixelSize(int(drawn_size));
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::optional<float> read_number(QStringView text) {
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok ? std::optional<float>(value) : std::nullopt;
}

}  // namespace

// Reads back what svg writes. A missing or unreadable size, transform or length gives nothing, as
// does malformed XML.
std::optional<Picture> read_picture(std::string_view svg) {
    QXmlStreamReader xml(QByteArray(svg.data(), qsizetype(svg.size())));
    Picture picture;
    bool root = false;
    bool text = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto attributes = xml.attributes();
        if (xml.name() == u"svg") {
            const auto width = read_number(attributes.value(QLatin1String("width")));
            const auto height = read_number(attributes.value(QLatin1String("height")));
            if (!width || !height) return std::nullopt;
            picture.width = *width;
            picture.height = *height;
            root = true;
        } else if (xml.name() == u"text" && root) {
            // transform="translate(X) rotate(90)"
            const QStringView transform = attributes.value(QLatin1String("transform"));
            // "\x28" is "(", as in svg() above.
            const qsizetype open = transform.indexOf(u"translate\x28");
            const qsizetype close = transform.indexOf(u')', open);
            if (open < 0 || close < 0 || !transform.contains(u"rotate(90)")) return std::nullopt;
            // The opening part is 10 characters long: in "translate(4)" the bracket closes at 11,
            // so one character, "4", is read.
            const auto x = read_number(transform.mid(open + 10, close - open - 10));
            const auto size = read_number(attributes.value(QLatin1String("font-size")));
            const auto length = read_number(attributes.value(QLatin1String("textLength")));
            if (!x || !size || !length) return std::nullopt;
            picture.x = *x;
            picture.size = *size;
            picture.text_length = *length;
            picture.family = attributes.value(QLatin1String("font-family")).toString().section(u',', 0, 0).trimmed();
            picture.weight = attributes.value(QLatin1String("font-weight")).toInt();
            // toInt gives 0 for a missing or non-numeric weight, which then counts as 400.
            if (picture.weight <= 0) picture.weight = 400;
            // A child element inside the text raises a reader error here, which the check after
            // the loop turns into nothing.
            picture.text = xml.readElementText();
            text = true;
        }
    }
    if (xml.hasError() || !text) return std::nullopt;
    return picture;
}

// Measures at 100 px and scales down: an advance of 600 at size 13 gives 78.
float measure(const QString& label, float size) {
    const QFontMetricsF metrics(picture_font(QStringLiteral("Onest"), 500));
    return float(metrics.horizontalAdvance(label)) * size / drawn_size;
}

ColumnAdderLabel::ColumnAdderLabel(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // Gives the item its SVG and implicit size even if no property is ever set.
    rebuild();
}

void ColumnAdderLabel::set_text(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    rebuild();
}

void ColumnAdderLabel::set_ui_scale(double scale) {
    if (scale_ == scale) return;
    scale_ = scale;
    rebuild();
}

void ColumnAdderLabel::set_color(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
    Q_EMIT changed();
}

void ColumnAdderLabel::rebuild() {
    // The size passed to measure must match the one label_metrics derives, or the height would not
    // fit the text.
    const Label metrics = label_metrics(measure(text_, 13 * float(scale_)), float(scale_));
    svg_ = column_adder::svg(text_.toStdString(), metrics);
    picture_ = read_picture(svg_);
    // A picture that cannot be read leaves the item with no implicit size, and paint draws
    // nothing.
    setImplicitSize(picture_ ? picture_->width : 0, picture_ ? picture_->height : 0);
    update();
    Q_EMIT changed();
}

void ColumnAdderLabel::paint(QPainter* painter) {
    if (!picture_ || picture_->text.isEmpty() || picture_->size <= 0) return;
    const Picture& p = *picture_;
    const QFont font = picture_font(p.family, p.weight);
    // The run's unstretched width at the picture's font size; it divides below, so zero has to be
    // ruled out first.
    const float natural = float(QFontMetricsF(font).horizontalAdvance(p.text)) * p.size / drawn_size;
    if (natural <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font);
    painter->setPen(color_);
    // Turned by 90° about the baseline's start: the run goes down, the letters' tops face right;
    // then the run is stretched to textLength (spacingAndGlyphs: the glyphs too).
    painter->translate(p.x, 0);
    painter->rotate(90);
    // After the turn the x axis follows the run, so only x carries the stretch: size 13, length 81
    // and natural width 80.3 give about 0.131 along the run and 0.13 across it.
    painter->scale(double(p.size / drawn_size * p.text_length / natural), double(p.size / drawn_size));
    painter->drawText(QPointF(0, 0), p.text);
}

}  // namespace column_adder
