#pragma once

// How an engine is made ready for the app's views, without the plugins themselves: any code of
// the app may prepare an engine; the executable that shows views also includes qml_plugins.h.

#include <QQmlEngine>
#include <QUrl>

#include "images.h"
#include "kit/icons.h"

namespace qml_plugins {

// The modules' files sit under qrc:/qt/qml, which the engine of Qt 6.4 does not search itself.
// Pictures by address go through the program's picture client; icons are drawn in the colour
// of the text beside them.
inline void prepare(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    images::install_pictures(engine);
    kit::install_image_providers(engine);
}

// The address of a view by its file name ("SignInView") and its module's last name ("App" for
// Vuro.App, "AppUpdate" for Vuro.AppUpdate).
inline QUrl view_url(const char* name, const char* module = "App") {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vuro/%1/%2.qml").arg(QLatin1String(module), QLatin1String(name)));
}

}  // namespace qml_plugins
