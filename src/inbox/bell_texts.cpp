/*
 * Looks each text up when QML reads it and keeps no copy, so one changed() signal after a language
 * switch is enough for the bindings to fetch the new wording.
 */
#include "inbox/bell_texts.h"

#include "i18n.h"
#include "i18n_signal.h"

namespace inbox {

BellTexts::BellTexts(QObject* parent) : QObject(parent) {
    i18n::on_language_changed(this, [this] { Q_EMIT changed(); });
}

QString BellTexts::title() const { return QString::fromStdString(i18n::translate("inbox.title")); }
QString BellTexts::read_all() const { return QString::fromStdString(i18n::translate("inbox.read_all")); }
QString BellTexts::loading() const { return QString::fromStdString(i18n::translate("common.loading")); }
QString BellTexts::separator() const { return QString::fromStdString(i18n::translate("·")); }

}  // namespace inbox
