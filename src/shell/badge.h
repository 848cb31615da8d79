#pragma once

// The project badge's logic (shell::labelled_box): its background and its letter. QML draws it
// with ProjectBadge.qml through the ProjectBadgeStyle singleton.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <string_view>

class QJSEngine;
class QQmlEngine;

namespace shell {

// The project's colour when it is "#" and six hex digits, else the theme's fallback colour.
QColor badge_background(std::string_view color);
// The first character of the name upper-cased with the full mapping ("ß" gives "SS"); empty
// for an empty name.
std::string badge_initial(std::string_view name);

class ProjectBadgeStyle final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ProjectBadgeStyle* create(QQmlEngine*, QJSEngine*) { return new ProjectBadgeStyle; }
    Q_INVOKABLE QColor background(const QString& color) const { return badge_background(color.toStdString()); }
    // A column's colour in a project's strip, or the muted text colour.
    Q_INVOKABLE QColor segment_color(const QString& color) const;
    // A project chip's square: its colour or the theme's primary colour.
    Q_INVOKABLE QColor chip_color(const QString& color) const;
    Q_INVOKABLE QString initial(const QString& name) const { return QString::fromStdString(badge_initial(name.toStdString())); }
    // The source of a project's picture rounded at `radius` × its side; empty without an address.
    Q_INVOKABLE QString picture(const QString& address, double radius) const;
};

}  // namespace shell
