#pragma once

// The static plugins of the QML modules of the kit and of every area. Include this header in
// exactly one source file of an executable that loads the app's views (the program, a view test),
// and link the target vuro_areas. Then prepare the engine with qml_plugins::prepare().

#include <QtQml/qqmlextensionplugin.h>

#include "qml_prepare.h"

Q_IMPORT_QML_PLUGIN(Vuro_KitPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_AppUpdatePlugin)
Q_IMPORT_QML_PLUGIN(Vuro_CardPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_TaskPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_InboxPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_RichTextPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_BoardPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_ProjectPagesPlugin)
Q_IMPORT_QML_PLUGIN(Vuro_SettingsPlugin)
