// Linked into every GoogleTest program that uses the kit: a colour, text, text style or picture
// key that names nothing fails the running test (the kit also warns with the key).
#include <QString>

#include <gtest/gtest.h>

#include "kit/theme.h"

namespace {

void fail_test(const QString& warning) { ADD_FAILURE() << warning.toStdString(); }

const bool installed = (kit::set_unknown_key_observer(&fail_test), true);

}  // namespace
