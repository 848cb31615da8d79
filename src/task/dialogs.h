#pragma once

// Opening a dialog of the Vuro.Task module over a window from C++.

#include <QObject>

class QQuickItem;

namespace task {

// Makes the view `name` (a kit Dialog whose required property `confirm` is its model), lays it
// over the window of `parent`, opens it and deletes it once it has closed or `parent` goes;
// closed, it hands the keyboard back to where it was. The dialog owns `confirm`. nullptr (and
// `confirm` deleted) when `parent` has no engine or the view fails.
QObject* open_dialog(QQuickItem* parent, const char* name, QObject* confirm);

}  // namespace task
