/*
 * Turns two environment variables into paths for tests, each with a fallback for when the variable
 * is unset or empty.
 */
#include "support/test_support.h"

#include <QByteArray>
#include <QDir>

namespace test_support {
QString source_dir() {
    const QByteArray dir = qgetenv("VURO_SOURCE_DIR");
    return dir.isEmpty() ? QStringLiteral(VURO_SOURCE_DIR_FALLBACK) : QString::fromLocal8Bit(dir);
}

QString shot_path(const QString& file_name) {
    const QByteArray build = qgetenv("VURO_BINARY_DIR");
    QDir dir(build.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(build));
    // Succeeds too when the folder is already there, so each call may repeat it.
    dir.mkpath(QStringLiteral("test-shots"));
    return dir.filePath(QStringLiteral("test-shots/") + file_name);
}
}  // namespace test_support
