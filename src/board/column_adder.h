#pragma once

// The upright "new column" tile's label: the translated text drawn downwards as an SVG picture
// stretched to the text's measured width.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>

namespace column_adder {

struct Label {
    float size = 0;     // font size S = 13 × scale
    float width = 0;    // T = ceil(1.25 × S): the picture's width
    float height = 0;   // W = the shaped line's width rounded up: the picture's height
    float baseline = 0; // X = round(0.3 × S)
};

// The label's numbers for a line measured `measured_width` wide at `scale`.
Label label_metrics(float measured_width, float scale);

// "&" and "<" escaped, in that order; nothing else.
std::string escape(std::string_view text);

// A number as the shortest decimal text that reads back as the same float ("18", "14.3").
std::string number(float value);

// The one-line SVG text of the label.
std::string svg(std::string_view label, const Label& metrics);

// What the label's picture holds, read back from its SVG text: the one text element with its
// attributes and content (entities resolved). Nothing when the text is not such a picture.
struct Picture {
    float width = 0;         // the root's width and height
    float height = 0;
    float x = 0;             // the text's translation along x (then turned by 90°)
    QString family;          // the first family named
    float size = 0;          // font-size
    int weight = 400;        // font-weight
    float text_length = 0;   // textLength: the run is stretched or squeezed to it
    QString text;
};
std::optional<Picture> read_picture(std::string_view svg);

// The line's width in "Onest" at weight 500 and `size` pixels, shaped as one run.
float measure(const QString& label, float size);

// The upright label: the picture of `svg` for the text at the scale, T wide and W high, painted
// in `color`. Qt's SVG renderer leaves textLength out, so the picture's one text element is drawn
// here, stretched along its run to exactly W.
//
//   ColumnAdderLabel { text: I18n.texts["board.column_new"]; ui_scale: s; color: ink }
class ColumnAdderLabel : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE set_text NOTIFY changed)
    Q_PROPERTY(double ui_scale READ ui_scale WRITE set_ui_scale NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY changed)
    Q_PROPERTY(QString svg READ svg NOTIFY changed)

public:
    explicit ColumnAdderLabel(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void set_text(const QString& text);
    double ui_scale() const { return scale_; }
    void set_ui_scale(double scale);
    QColor color() const { return color_; }
    void set_color(const QColor& color);
    QString svg() const { return QString::fromStdString(svg_); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    QString text_;
    double scale_ = 1;
    QColor color_;
    std::string svg_;
    std::optional<Picture> picture_;
};

}  // namespace column_adder
