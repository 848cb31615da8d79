#pragma once

// The bell's own texts for its QML, as the singleton BellTexts: they follow the interface
// language, so the bell reads them without the app's QML module.
//
//   Kit.Label { text: BellTexts.title }

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace inbox {

class BellTexts final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString read_all READ read_all NOTIFY changed)
    Q_PROPERTY(QString loading READ loading NOTIFY changed)
    // Between a row's time and its action.
    Q_PROPERTY(QString separator READ separator NOTIFY changed)

public:
    static BellTexts* create(QQmlEngine*, QJSEngine*) { return new BellTexts; }
    explicit BellTexts(QObject* parent = nullptr);

    QString title() const;
    QString read_all() const;
    QString loading() const;
    QString separator() const;

Q_SIGNALS:
    void changed();
};

}  // namespace inbox
