#pragma once

// The "New project" form: a name, the address (slug) suggested from it until the user edits the
// address, one of twelve colours, and POST /projects. On success it reports the created
// project's slug; the dashboard then closes the dialog and opens the project.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>
#include <string_view>

#include "sdk/api_client.h"

namespace project_create {

// The Latin form of one lower-case Cyrillic letter ("ж" gives "zh", "ъ" nothing); any other
// character unchanged.
std::string transliterate(char32_t c);
// The suggested address: lower-cased, transliterated, runs of other characters made one "-",
// no "-" at either end, at most 64 characters.
std::string slug_from_name(std::string_view name);

inline const QStringList palette{"#E8DEF8", "#6750A4", "#3984FF", "#00A7D4", "#16A878", "#8BC34A",
                                 "#F6B100", "#E9781B", "#D73A69", "#B3261E", "#79747E", "#1C1B1F"};

class ProjectCreate final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dashboard")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString slug READ slug NOTIFY changed)
    Q_PROPERTY(QString color READ color NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool slug_touched READ slug_touched NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool can_submit READ can_submit NOTIFY changed)
    Q_PROPERTY(QStringList palette READ colors CONSTANT)

public:
    explicit ProjectCreate(std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);

    QString name() const { return name_; }
    QString slug() const { return slug_; }
    QString color() const { return color_; }
    QString error() const { return error_; }
    bool slug_touched() const { return slug_touched_; }
    bool submitting() const { return submitting_; }
    bool can_submit() const;
    QStringList colors() const { return palette; }

    // The name field's text changed: the address follows it until the user edited the address.
    Q_INVOKABLE void set_name(const QString& text);
    // The user changed the address field (only the user's own edits come here).
    Q_INVOKABLE void edit_slug(const QString& text);
    // Any other event of the address field (Enter, focus, blur): the error goes.
    Q_INVOKABLE void slug_event();
    Q_INVOKABLE void choose_color(const QString& color);
    // Sends the form when it may be sent; nothing otherwise.
    Q_INVOKABLE void submit();

    // Whether a swatch's check mark is dark (on a light fill).
    Q_INVOKABLE bool dark_check(const QString& color) const;

Q_SIGNALS:
    void changed();
    void created(const QString& slug);

private:
    std::shared_ptr<sdk::ApiClient> api_;
    QString name_;
    QString slug_;
    QString color_ = QStringLiteral("#3984FF");
    QString error_;
    bool slug_touched_ = false;
    bool submitting_ = false;
};

}  // namespace project_create
