#include "support/test_support.h"

#include <QByteArray>

namespace test_support {
QString source_dir() {
    const QByteArray dir = qgetenv("VURO_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(VURO_SOURCE_DIR_FALLBACK) : QString::fromLocal8Bit(dir);
}
}  // namespace test_support
