#pragma once

// The "New project" form: a name, the address (slug) suggested from it until the user edits the
// address, one of twelve colours, and POST /projects. On success it reports the created
// project's slug; the dashboard then closes the dialog and opens the project.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/record_list_model.h"
#include "kit/swatches.h"
#include "sdk/api_client.h"

namespace project_create {

// The Latin form of one lower-case Cyrillic letter ("ж" gives "zh", "ъ" nothing); any other
// character unchanged.
std::string transliterate(char32_t c);
// The suggested address: lower-cased, transliterated, runs of other characters made one "-",
// no "-" at either end, at most 64 characters.
std::string slug_from_name(std::string_view name);

// One colour of the form's palette; its id is the colour's text.
struct Swatch {
    std::string id;
    bool chosen = false;
    bool dark_check = false;  // a dark check mark, on a light fill
};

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
    // The colours to pick from, in swatch order (roles: swatch_color, chosen, dark_check).
    Q_PROPERTY(kit::RecordListModelBase* swatches READ swatches CONSTANT)

public:
    explicit ProjectCreate(std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);

    QString name() const { return name_; }
    QString slug() const { return slug_; }
    QString color() const { return color_; }
    QString error() const { return error_; }
    bool slug_touched() const { return slug_touched_; }
    bool submitting() const { return submitting_; }
    bool can_submit() const;
    kit::RecordListModelBase* swatches() { return &swatches_; }
    const std::vector<Swatch>& swatch_records() const { return swatches_.records(); }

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
    void show_swatches();

    std::shared_ptr<sdk::ApiClient> api_;
    QString name_;
    QString slug_;
    QString color_ = QString::fromUtf8(kit::swatch_palette[2].data(), qsizetype(kit::swatch_palette[2].size()));  // the blue
    QString error_;
    bool slug_touched_ = false;
    bool submitting_ = false;
    kit::RecordListModel<Swatch> swatches_;
};

}  // namespace project_create
