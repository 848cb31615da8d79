#pragma once

// The application section of the settings: what belongs to this installation (scale, low-vision
// mode, the sidebar, the task panel, the attachment storage), the version and server, and
// signing out. Every value is read from the preferences and the rail when QML asks; nothing is
// kept here.
//
//   auto* section = new settings::AppSection({.rail = &shell::Rail::global(), .sign_out = ...});
//   section->choose_panel_width(900);

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <string>

#include "settings/storage_card.h"

namespace shell {
class Rail;
}
namespace attachment_cache {
class AttachmentCache;
}

namespace settings {

// Of the panel widths 520, 680 and 900 the one nearest to `width`; a tie goes to the smaller.
int nearest_panel_width(double width);

class AppSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(int scale READ scale NOTIFY changed)
    Q_PROPERTY(QVariantList scale_options READ scale_options CONSTANT)
    Q_PROPERTY(bool low_vision READ low_vision NOTIFY changed)
    Q_PROPERTY(bool sidebar_expanded READ sidebar_expanded NOTIFY changed)
    Q_PROPERTY(int panel_width READ panel_width NOTIFY changed)
    Q_PROPERTY(QVariantList width_options READ width_options NOTIFY changed)
    Q_PROPERTY(bool opens_full READ opens_full NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString server READ server CONSTANT)
    Q_PROPERTY(settings::StorageCard* storage READ storage CONSTANT)

public:
    struct Services {
        shell::Rail* rail = nullptr;            // none: the switch shows off and does nothing
        std::function<void()> sign_out;         // the rail's sign-out
        attachment_cache::AttachmentCache* cache = nullptr;
        std::string server;                     // the service origin shown
    };

    explicit AppSection(Services services, QObject* parent = nullptr);

    int scale() const;
    QVariantList scale_options() const;
    bool low_vision() const;
    bool sidebar_expanded() const;
    int panel_width() const;
    QVariantList width_options() const;
    bool opens_full() const;
    QString version() const;
    QString server() const { return QString::fromStdString(services_.server); }
    StorageCard* storage() { return &storage_; }

    Q_INVOKABLE void choose_scale(int percent);
    Q_INVOKABLE void set_low_vision(bool on);
    Q_INVOKABLE void set_sidebar_expanded(bool on);
    Q_INVOKABLE void choose_panel_width(int width);
    Q_INVOKABLE void set_opens_full(bool on);
    // At once, without asking.
    Q_INVOKABLE void sign_out();

Q_SIGNALS:
    void changed();

private:
    Services services_;
    QPointer<shell::Rail> rail_;
    StorageCard storage_;
};

}  // namespace settings
