#pragma once

// The interface texts for QML, as the singleton I18n (one per engine). Its values are properties
// that notify when the language changes, so bindings follow without help:
//
//   Kit.Button { text: I18n.texts["auth.sign_in"] }
//   Text { text: I18n.fill(I18n.texts["auth.waiting"], { code: root.code }) }
//   Text { text: I18n.plural(I18n.plurals["projects.tasks"], count) }
//
// I18n.texts holds every key of the tables (plural families as their ".one"/".other"… keys);
// I18n.plurals holds each plural family by its name. Reading a key that is not there reports it
// (kit::report_unknown_key: a warning naming the key, a failure in tests) and gives the key
// itself. Write the key as a literal, as in C++: the key check scans QML files for
// I18n.texts["…"] and I18n.plurals["…"].
//
// C++ code asks I18n::instance() (t, t_with) and listens to its changed().

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQmlPropertyMap;

namespace i18n {

class I18n final : public QObject {
    Q_OBJECT

public:
    static I18n* instance();

    QString locale() const;
    QString t(const QString& key) const;
    QString t_with(const QString& key, const QVariantMap& args) const;
    QString plural(const QString& key, qint64 n) const;

    // Emits changed(): called after the current locale changed.
    void notify_changed();

Q_SIGNALS:
    void changed();

private:
    I18n() = default;
};

class I18nView final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(I18n)
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY changed)
    Q_PROPERTY(QJSValue texts READ texts CONSTANT)
    Q_PROPERTY(QJSValue plurals READ plurals CONSTANT)

public:
    static I18nView* create(QQmlEngine* engine, QJSEngine*);
    explicit I18nView(QJSEngine* engine, QObject* parent = nullptr);

    QString locale() const;
    QJSValue texts() const { return texts_; }
    QJSValue plurals() const { return plurals_; }

    // The text with every "%{name}" of the arguments filled in.
    Q_INVOKABLE QString fill(const QString& text, const QVariantMap& args) const;
    // The form of a plural family (I18n.plurals["…"]) for n in the current language, with
    // "%{n}" filled in.
    Q_INVOKABLE QString plural(const QVariantMap& forms, qint64 n) const;
    // What I18n.texts and I18n.plurals give for a key they do not have: reported, then the key.
    Q_INVOKABLE QString unknown_text(const QString& key) const;

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QQmlPropertyMap* texts_map_;
    QQmlPropertyMap* plurals_map_;
    QJSValue texts_;
    QJSValue plurals_;
};

}  // namespace i18n
