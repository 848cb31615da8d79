#pragma once

// The profile section: "How others see you" (photo, presence colour, name, about) and "Sign-in
// and security" (username, e-mail, password, the changes waiting for the e-mailed link). The
// inputs' texts live here, so that a reload can put the service's values back into them.
//
//   auto* section = new settings::ProfileSection(api);   // loads at once
//   section->set_name("Dana Avery");                     // as the input is typed
//   section->save_profile();                             // PATCH /settings/profile, "Saved", reload
//   section->change_photo(QUrl::fromLocalFile(path));    // upload, POST /settings/avatar, reload
//   ProfileSectionView.qml { section: section }          the view
//
// Every change is one request with no pending state (a second click sends a second one). A
// success shows its toast and loads the profile again, which overwrites the name, about,
// username and e-mail inputs and the chosen colour; a failure is reported as "change the
// profile" and toasts the error's own text, keeping what was typed.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "avatar.h"
#include "kit/load_state.h"
#include "kit/record_list_model.h"
#include "sdk/models/account.h"
#include "sdk/result.h"
#include "settings/security.h"
#include "task/list_rows.h"
#include "uploads.h"

namespace sdk {
class ApiClient;
}

namespace profile {

// The body of "Save": the name and the about text trimmed of white space (an emptied about text
// is sent as "", so that it can be cleared), the colour only when one is chosen.
sdk::ProfileUpdateRequest update_body(std::string_view name, std::string_view bio,
                                      const std::optional<std::string>& color);

// One pending change as its row shows it (`change`: the row's builder record, which the view
// draws with PendingChangeRow).
struct PendingRow {
    std::string key;  // the row's identity (unique even when a type repeats)
    std::string type;
    std::string text;
    list_rows::PendingChangeRow change;
    bool operator==(const PendingRow&) const = default;
};

}  // namespace profile

namespace settings {

class ProfileSection final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    // The inputs. A reload writes the first four (texts_reset); the passwords are cleared by a
    // successful change that used them.
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY name_changed)
    Q_PROPERTY(QString bio READ bio WRITE set_bio NOTIFY texts_reset)
    Q_PROPERTY(QString username READ username WRITE set_username NOTIFY texts_reset)
    Q_PROPERTY(QString email READ email WRITE set_email NOTIFY texts_reset)
    Q_PROPERTY(QString new_password READ new_password WRITE set_new_password NOTIFY passwords_reset)
    Q_PROPERTY(QString password_again READ password_again WRITE set_password_again NOTIFY passwords_reset)
    Q_PROPERTY(QString current_password READ current_password WRITE set_current_password NOTIFY passwords_reset)
    // The preview: the picture when there is one, else the initials of the typed name on the
    // chosen colour (invalid: the theme's).
    Q_PROPERTY(QString avatar_url READ avatar_url NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY name_changed)
    Q_PROPERTY(QColor preview_color READ preview_color NOTIFY changed)
    // The same as the kit's avatar, 64 high: PersonAvatar { avatar: section.preview }.
    Q_PROPERTY(avatar::PersonAvatar preview READ preview NOTIFY preview_changed)
    // The offered colours in the service's order, and the one chosen (-1: none of them).
    Q_PROPERTY(QStringList colors READ colors NOTIFY changed)
    Q_PROPERTY(int color_index READ color_index NOTIFY changed)
    // The chosen colour's text (has_color false: none chosen), which the swatches compare with
    // their own byte for byte.
    Q_PROPERTY(QString current_color READ current_color NOTIFY changed)
    Q_PROPERTY(bool has_color READ has_color NOTIFY changed)
    // The account has a password: the current-password field is shown and sent.
    Q_PROPERTY(bool has_password READ has_password NOTIFY changed)
    // Roles: key, type, text, change (a pending_change_row).
    Q_PROPERTY(kit::RecordListModelBase* pending READ pending CONSTANT)

public:
    // Starts the first load at once.
    explicit ProfileSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent = nullptr);

    kit::LoadState load_state() const { return load_; }
    const std::optional<sdk::SettingsProfileShowResult>& profile() const { return profile_; }
    const std::optional<std::string>& color() const { return color_; }

    QString name() const { return name_; }
    QString bio() const { return bio_; }
    QString username() const { return username_; }
    QString email() const { return email_; }
    QString new_password() const { return new_password_; }
    QString password_again() const { return password_again_; }
    QString current_password() const { return current_password_; }
    void set_name(const QString& text);
    void set_bio(const QString& text) { bio_ = text; }
    void set_username(const QString& text) { username_ = text; }
    void set_email(const QString& text) { email_ = text; }
    void set_new_password(const QString& text) { new_password_ = text; }
    void set_password_again(const QString& text) { password_again_ = text; }
    void set_current_password(const QString& text) { current_password_ = text; }

    QString avatar_url() const;
    QString initials() const;
    QColor preview_color() const;
    avatar::PersonAvatar preview() const;
    QStringList colors() const;
    int color_index() const;
    QString current_color() const { return color_ ? QString::fromStdString(*color_) : QString(); }
    bool has_color() const { return color_.has_value(); }
    bool has_password() const { return profile_ && profile_->has_password; }
    kit::RecordListModelBase* pending() { return &pending_; }
    const std::vector<profile::PendingRow>& pending_rows() const { return pending_.records(); }

    // GET /settings/profile; a failure is only reported.
    Q_INVOKABLE void load();
    // The swatch at `index` becomes the chosen colour; nothing is sent.
    Q_INVOKABLE void choose_color(int index);
    Q_INVOKABLE void save_profile();
    Q_INVOKABLE void remove_photo();
    // The file the user picked (a local file address); an empty or non-local address does nothing.
    Q_INVOKABLE void change_photo(const QUrl& file);
    Q_INVOKABLE void change_username();
    Q_INVOKABLE void change_email();
    Q_INVOKABLE void change_password();
    Q_INVOKABLE void cancel_pending(const QString& type);

    void apply_loaded(sdk::Result<sdk::SettingsProfileShowResult> result);

    // What a finished change asks of the section: which password inputs it clears on success.
    enum class Clears { Nothing, CurrentPassword, Passwords };
    void finish_change(const sdk::Result<security::Outcome>& result, Clears clears);
    void finish_photo(const uploads::Result<void>& result);

Q_SIGNALS:
    void changed();
    void name_changed();
    void preview_changed();
    void texts_reset();
    void passwords_reset();

private:
    // Sends one change made by `make_call` (run on the network runtime) and answers it.
    template <class MakeCall>
    void submit(MakeCall make_call, Clears clears);
    std::optional<std::string> password_to_send() const;
    void refresh_pending();

    std::shared_ptr<sdk::ApiClient> api_;
    std::optional<sdk::SettingsProfileShowResult> profile_;
    std::optional<std::string> color_;
    kit::LoadState load_;
    QString name_, bio_, username_, email_;
    QString new_password_, password_again_, current_password_;
    kit::RecordListModel<profile::PendingRow, &profile::PendingRow::key> pending_;
};

}  // namespace settings
