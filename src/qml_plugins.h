#pragma once

// The static plugins of the QML modules Vuro.Kit and Vuro.App. Include this header in exactly
// one source file of an executable that loads the app's views (the program, a view test), and
// link the target vuro_app_qml. Then prepare the engine with qml_plugins::prepare().

#include <QtQml/qqmlextensionplugin.h>

#include "qml_prepare.h"

Q_IMPORT_QML_PLUGIN(Vuro_KitPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_AppPlugin)
