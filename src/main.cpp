#include <QGuiApplication>

#include "app_info.h"

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("vuro"));
    QGuiApplication::setApplicationVersion(QString::fromUtf8(app_info::version.data(),
                                                             qsizetype(app_info::version.size())));
    return 0;
}
