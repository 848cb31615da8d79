#pragma once

// The static plugins of the QML modules Vuro.Kit and Vuro.App. Include this header in exactly
// one source file of an executable that loads the app's views (the program, a view test), and
// link the target vuro_app_qml. Then prepare the engine with qml_plugins::prepare().

#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include "images.h"
#include "kit/icons.h"

Q_IMPORT_QML_PLUGIN(Vuro_KitPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_AppPlugin)

namespace qml_plugins {

// The modules' files sit under qrc:/qt/qml, which the engine of Qt 6.4 does not search itself.
// Pictures by address go through the program's picture client; icons are drawn in the colour
// of the text beside them.
inline void prepare(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    app::install_pictures(engine);
    kit::install_image_providers(engine);
}

// The address of a view of the module Vuro.App by its file name ("SignInView").
inline QUrl view_url(const char* name) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Vuro/App/%1.qml").arg(QLatin1String(name)));
}

}  // namespace qml_plugins
