#pragma once

// The interface texts for QML, as the singleton I18n:
//
//   Kit.Button { text: I18n.t("auth.sign_in", I18n.locale) }
//   Text { text: I18n.t_with("auth.waiting", { code: root.code }, I18n.locale) }
//   Text { text: I18n.plural("projects.tasks", count, I18n.locale) }
//
// The last argument is not used by the lookup: it makes the binding depend on I18n.locale, so
// every text is looked up again when the language changes (I18n emits changed()). Write the key
// as a literal, as in C++: the key check scans QML files for I18n.t/t_with/plural("…").
// The type registers itself (QML_SINGLETON) once this header is part of the app's QML module.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace i18n {

class I18n final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY changed)

public:
    static I18n* instance();
    static I18n* create(QQmlEngine*, QJSEngine*);

    QString locale() const;
    Q_INVOKABLE QString t(const QString& key, const QVariant& depends_on = {}) const;
    Q_INVOKABLE QString t_with(const QString& key, const QVariantMap& args, const QVariant& depends_on = {}) const;
    Q_INVOKABLE QString plural(const QString& key, qint64 n, const QVariant& depends_on = {}) const;

    // Emits changed(): called after the current locale changed.
    void notify_changed();

Q_SIGNALS:
    void changed();

private:
    I18n() = default;
};

}  // namespace i18n
