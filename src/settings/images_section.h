#pragma once

// The images section of a project's settings: the project's avatar and background, each with an
// upload button (a file from disk) and, when there is a picture, a delete button. Starts from the
// settings view's copy of the project and loads nothing.
//
//   auto* section = new settings::ImagesSection(api, project);
//   connect(section, &ImagesSection::project_changed, view, &SettingsView::on_images_event);
//   section->upload("avatar", QUrl::fromLocalFile("/home/me/logo.png"));
//       // checked here (PNG or JPEG, at most 5 MB), then uploaded and POST /p/{slug}/images/avatar
//   section->remove("background");   // DELETE /p/{slug}/images/background
//
// Each answer replaces the project and is emitted; a failure toasts "settings.save_failed" and
// keeps the pictures. A file that is no PNG or JPEG, or too large, is not sent at all.

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/api_client.h"
#include "sdk/models/project.h"
#include "uploads.h"

namespace settings {

namespace project_images {

// The largest picture sent, in bytes (5 MB).
inline constexpr std::int64_t max_picture_bytes = 5 * 1024 * 1024;

// The avatar placeholder's text: the first character of the name trimmed at both ends, upper-cased
// with the full mapping ("ß" gives "SS"); "?" for a blank name.
QString avatar_letter(std::string_view name);

// What is wrong with a file chosen as a picture, checked before anything is sent.
enum class PictureCheck {
    Fine,
    NotAPicture,  // neither the PNG nor the JPEG signature
    TooLarge,     // more than max_picture_bytes
    Unreadable,   // cannot be opened or read
};
PictureCheck check_picture(const QString& path);

}  // namespace project_images

class ImagesSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(QString avatar_url READ avatar_url NOTIFY changed)
    Q_PROPERTY(QString background_url READ background_url NOTIFY changed)
    Q_PROPERTY(QString avatar_letter READ avatar_letter NOTIFY changed)
    // The avatar placeholder's fill: the project's colour when it is "#" and six hex digits, else
    // the theme's.
    Q_PROPERTY(QColor avatar_color READ avatar_color NOTIFY changed)
    Q_PROPERTY(bool can_edit READ can_edit NOTIFY changed)
    // The kind whose upload is in flight ("avatar", "background"), "" for none.
    Q_PROPERTY(QString uploading READ uploading NOTIFY changed)

public:
    ImagesSection(std::shared_ptr<sdk::ApiClient> api, sdk::Project project, QObject* parent = nullptr);
    ~ImagesSection() override;

    const sdk::Project& project() const { return project_; }
    QString avatar_url() const;
    QString background_url() const;
    QString avatar_letter() const { return project_images::avatar_letter(project_.name); }
    QColor avatar_color() const;
    bool can_edit() const;
    QString uploading() const { return uploading_; }

    // The file chosen for `kind`: checked, then sent as the project's new picture of that kind.
    Q_INVOKABLE void upload(const QString& kind, const QUrl& file);
    // Removes the project's picture of that kind at once.
    Q_INVOKABLE void remove(const QString& kind);
    // The answer of an upload or a removal.
    void apply_result(uploads::Result<sdk::Project> result);

Q_SIGNALS:
    void changed();
    // The project as the service holds it after a change of its pictures.
    void project_changed(const sdk::Project& project);

private:
    std::shared_ptr<sdk::ApiClient> api_;
    sdk::Project project_;
    QString uploading_;
};

}  // namespace settings
