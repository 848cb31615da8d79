#pragma once

// Opening a dialog of the Vuro.Task module over a window from C++.

#include <QObject>
#include <QVariantMap>

class QQuickItem;

namespace task {

// Makes the view `name` (a kit Dialog) with `properties`, parents it to `parent`, opens it and
// deletes it once it has closed. nullptr when `parent` has no engine or the view fails.
QObject* open_dialog(QQuickItem* parent, const char* name, const QVariantMap& properties);

}  // namespace task
