#include "tooltips.h"

#include <QJSEngine>
#include <QQmlEngine>

#include "i18n.h"
#include "i18n_qml.h"

namespace tooltips {

QString profile() { return QString::fromStdString(i18n::translate("nav.profile")); }
QString zen_open_properties() { return QString::fromStdString(i18n::translate("task.zen_open_properties")); }
QString remove_filter() { return QString::fromStdString(i18n::translate("board.remove_filter")); }
QString done_mark() { return QString::fromStdString(i18n::translate("board.done_mark")); }

Tooltips::Tooltips() {
    // I18n announces every change of the current locale to the views.
    connect(i18n::I18n::instance(), &i18n::I18n::changed, this, &Tooltips::changed);
}

Tooltips* Tooltips::instance() {
    static Tooltips* texts = new Tooltips();  // lives as long as the process
    return texts;
}

Tooltips* Tooltips::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

}  // namespace tooltips
