// Linked into every Qt Test program that uses the kit: a colour, text, text style or picture key
// that names nothing fails the running test function (the kit also warns with the key).
#include <QTest>

#include "kit/theme.h"

namespace {

void fail_test(const QString& warning) { QTest::qFail(qPrintable(warning), __FILE__, __LINE__); }

const bool installed = (kit::set_unknown_key_observer(&fail_test), true);

}  // namespace
