#pragma once

// The upright "new column" tile's label: the translated text drawn downwards as an SVG picture
// stretched to the text's measured width.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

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

// The label's numbers for QML, as the singleton ColumnAdder: the tile draws the text turned by
// 90° at these sizes (the picture's textLength stretch is not drawn by Qt's SVG renderer).
class ColumnAdder final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ColumnAdder(QObject* parent = nullptr) : QObject(parent) {}
    // {size, width, height, baseline} for a label measured `measured_width` wide.
    Q_INVOKABLE QVariantMap metrics(double measured_width, double scale) const;
};

}  // namespace column_adder
