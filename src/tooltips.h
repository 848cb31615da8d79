#pragma once

// The tooltip texts that several views share, translated into the current language.
//
// C++:  tooltips::profile()  -> "Profile"
// QML (singleton Tooltips; each text is read again when the language changes):
//
//   Kit.Tooltip { text: Tooltips.done_mark }
//
// A view that shows its own text (a copy it holds, such as a column's name, or a text it shares
// with other views, such as a toolbar button's label) binds it directly:
//
//   Kit.Tooltip { text: root.column.name }

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tooltips {

QString profile();              // the rail's profile entry
QString zen_open_properties();  // the distraction-free task panel
QString remove_filter();        // the remove control of a board filter chip
QString done_mark();            // the done mark of a board column

class Tooltips final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString profile READ profile NOTIFY changed)
    Q_PROPERTY(QString zen_open_properties READ zen_open_properties NOTIFY changed)
    Q_PROPERTY(QString remove_filter READ remove_filter NOTIFY changed)
    Q_PROPERTY(QString done_mark READ done_mark NOTIFY changed)

public:
    static Tooltips* instance();
    static Tooltips* create(QQmlEngine*, QJSEngine*);

    QString profile() const { return tooltips::profile(); }
    QString zen_open_properties() const { return tooltips::zen_open_properties(); }
    QString remove_filter() const { return tooltips::remove_filter(); }
    QString done_mark() const { return tooltips::done_mark(); }

Q_SIGNALS:
    // The language changed: every text reads anew.
    void changed();

private:
    Tooltips();
};

}  // namespace tooltips
