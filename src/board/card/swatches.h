#pragma once

// Colour texts of swatches for QML, as the singleton Swatches:
//
//   color: Swatches.parse(text) ?? Theme.colors["primary.background"]

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace board {

class Swatches final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Swatches(QObject* parent = nullptr) : QObject(parent) {}
    // The colour of "#RRGGBB"; undefined for any other text.
    Q_INVOKABLE QVariant parse(const QString& text) const;
    // The same text when ASCII letters are compared without case.
    Q_INVOKABLE bool same_ignoring_case(const QString& a, const QString& b) const;
};

// Equal when only the case of ASCII letters differs.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b);

}  // namespace board
