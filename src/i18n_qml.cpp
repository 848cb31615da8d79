#include "i18n_qml.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <vector>

#include "i18n.h"

namespace i18n {

I18n* I18n::instance() {
    static I18n* texts = new I18n();  // lives as long as the process
    return texts;
}

I18n* I18n::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QString I18n::locale() const { return QString::fromStdString(i18n::current_locale()); }

QString I18n::t(const QString& key, const QVariant&) const {
    return QString::fromStdString(i18n::translate(key.toStdString()));
}

QString I18n::t_with(const QString& key, const QVariantMap& args, const QVariant&) const {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(std::size_t(args.size()));
    for (auto it = args.begin(); it != args.end(); ++it) {
        values.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
    }
    return QString::fromStdString(i18n::translate_with(key.toStdString(), values));
}

QString I18n::plural(const QString& key, qint64 n, const QVariant&) const {
    return QString::fromStdString(i18n::translate_plural(key.toStdString(), n));
}

void I18n::notify_changed() { Q_EMIT changed(); }

}  // namespace i18n
