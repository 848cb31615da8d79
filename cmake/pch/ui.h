// Precompiled once and included first in every source file of the kit, the application's areas
// and the test programs: the headers of core.h with Qt Gui, Qml and Quick. Left out: Qt Test (its
// headers read QT_TESTCASE_BUILDDIR, which differs from one test folder to the next) and
// GoogleTest (its headers read GTEST_HAS_PTHREAD, which only its programs define): a
// precompiled header serves only a file compiled with the macros it was made with.
#include "core.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
