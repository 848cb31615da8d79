/*
 * Holds the editable copy of the user's profile and sends each change to the service. A load fills
 * the text fields, the colour and the pending rows from one answer. The form's changes go through
 * submit, which starts the request and leaves a coroutine waiting to hand the outcome to
 * finish_change; the photo takes a parallel path because its result has another type. After a
 * success both paths load again, so what is shown comes from the service and not from what was
 * typed.
 */
#include "settings/profile_section.h"

#include <QPointer>

#include <unordered_map>

#include "avatar.h"
#include "bridge.h"
#include "color.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/theme.h"
#include "rich_text/unicode.h"
#include "sdk/api/settings.h"
#include "settings/pictures.h"
#include "view_failure.h"
#include "view_notice.h"

namespace profile {

// A name or bio of blanks only is still sent, as an empty string. A colour that is not set stays
// unset in the request.
sdk::ProfileUpdateRequest update_body(std::string_view name, std::string_view bio,
                                      const std::optional<std::string>& color) {
    return {.display_name = std::string(rich_text::unicode::trim(name)),
            .bio = std::string(rich_text::unicode::trim(bio)),
            .color = color};
}

}  // namespace profile

namespace settings {

namespace {

using profile::PendingRow;
using security::Outcome;
using ChangeResult = sdk::Result<Outcome>;

kit::RecordRoles<PendingRow> pending_roles() {
    return {
        kit::role("key", &PendingRow::key),
        kit::role("type", &PendingRow::type),
        kit::role("text", &PendingRow::text),
        kit::role<PendingRow>("change", [](const PendingRow& row) { return QVariant::fromValue(row.change); }),
    };
}

std::string utf8(const QString& text) { return text.toStdString(); }

// The network halves of the changes: each sends its request and says how it ended.
QCoro::Task<ChangeResult> save_profile_call(std::shared_ptr<sdk::ApiClient> api, sdk::ProfileUpdateRequest body) {
    // The answer's content is not used, since the load after a success fetches the profile anew.
    auto answer = co_await sdk::settings::update_profile(std::move(api), std::move(body));
    if (!answer) co_return answer.error();
    co_return Outcome::Saved;
}

QCoro::Task<ChangeResult> remove_photo_call(std::shared_ptr<sdk::ApiClient> api) {
    auto answer = co_await sdk::settings::delete_avatar(std::move(api));
    if (!answer) co_return answer.error();
    co_return Outcome::Saved;
}

// Unlike a profile save, the outcome is read from the answer, and finish_change picks the toast by
// it. The e-mail and password calls work the same way.
QCoro::Task<ChangeResult> username_call(std::shared_ptr<sdk::ApiClient> api, sdk::UsernameChange body) {
    auto answer = co_await sdk::settings::update_username(std::move(api), std::move(body));
    if (!answer) co_return answer.error();
    co_return security::outcome_of(*answer);
}

QCoro::Task<ChangeResult> email_call(std::shared_ptr<sdk::ApiClient> api, sdk::UpdateEmailRequest body) {
    auto answer = co_await sdk::settings::update_email(std::move(api), std::move(body));
    if (!answer) co_return answer.error();
    co_return security::outcome_of(*answer);
}

QCoro::Task<ChangeResult> password_call(std::shared_ptr<sdk::ApiClient> api, sdk::UpdatePasswordRequest body) {
    auto answer = co_await sdk::settings::update_password(std::move(api), std::move(body));
    if (!answer) co_return answer.error();
    co_return security::outcome_of(*answer);
}

QCoro::Task<ChangeResult> cancel_call(std::shared_ptr<sdk::ApiClient> api, std::string type) {
    auto answer = co_await sdk::settings::cancel_pending_change(std::move(api), std::move(type));
    if (!answer) co_return answer.error();
    co_return Outcome::Saved;
}

// A change runs to its end even when the section goes first (the user left the page); its
// answer then goes nowhere.
QCoro::Task<> await_change(QPointer<ProfileSection> section, bridge::Awaitable<ChangeResult> pending,
                           ProfileSection::Clears clears) {
    auto result = co_await std::move(pending);
    // The section is used only after this test, as it may be gone by the time the answer comes.
    if (!bridge::alive(section)) co_return;
    section->finish_change(result, clears);
}

QCoro::Task<> await_photo(QPointer<ProfileSection> section, bridge::Awaitable<uploads::Result<void>> pending) {
    auto result = co_await std::move(pending);
    if (!bridge::alive(section)) co_return;
    section->finish_photo(result);
}

}  // namespace

ProfileSection::ProfileSection(std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : QObject(parent), api_(std::move(api)), pending_(pending_roles()) {
    // The rows' texts are made when the rows are built, so a new language needs them built again.
    i18n::on_language_changed(this, [this] { refresh_pending(); });
    // The preview follows the typed name, the chosen colour and the loaded picture.
    connect(this, &ProfileSection::name_changed, this, &ProfileSection::preview_changed);
    connect(this, &ProfileSection::changed, this, &ProfileSection::preview_changed);
    // Without a colour of its own the preview takes the theme's, and the scale sizes it.
    connect(&kit::Theme::instance(), &kit::Theme::changed, this, &ProfileSection::preview_changed);
    // Called last, when the connections above are in place, so that the signals it emits also
    // reach the preview.
    load();
}

void ProfileSection::set_name(const QString& text) {
    // Setting the same text emits nothing, so a text field bound both ways does not go round in a
    // loop.
    if (text == name_) return;
    name_ = text;
    Q_EMIT name_changed();
}

QString ProfileSection::avatar_url() const {
    if (!profile_ || !profile_->profile.avatar_url) return {};
    return QString::fromStdString(*profile_->profile.avatar_url);
}

// Taken from the name as typed, so the initials change before anything is saved.
QString ProfileSection::initials() const { return QString::fromStdString(avatar::initials(utf8(name_))); }

// An unset colour and one that cannot be parsed both give an invalid QColor, which preview() takes
// as the sign to use the theme's colour.
QColor ProfileSection::preview_color() const {
    if (!color_) return {};
    return color::parse_hex(*color_).value_or(QColor());
}

avatar::PersonAvatar ProfileSection::preview() const {
    avatar::PersonAvatar preview;
    preview.name = name_;
    preview.avatar_url = avatar_url();
    const QColor chosen = preview_color();
    preview.color = chosen.isValid() ? chosen : kit::Theme::instance().color(QStringLiteral("muted.foreground"));
    // The base size is 64, so a scale of 1.25 gives 80.
    preview.size = 64 * kit::Theme::instance().scale();
    return preview;
}

QStringList ProfileSection::colors() const {
    QStringList out;
    if (profile_) {
        for (const auto& color : profile_->colors) out.append(QString::fromStdString(color));
    }
    return out;
}

// Gives -1 when nothing is loaded, when no colour is set, or when the colour is not in the
// palette: "#FF0000" does not match a listed "#ff0000".
int ProfileSection::color_index() const {
    if (!profile_ || !color_) return -1;
    for (std::size_t i = 0; i < profile_->colors.size(); ++i) {
        if (profile_->colors[i] == *color_) return int(i);  // byte for byte, no case folding
    }
    return -1;
}

void ProfileSection::load() {
    if (!api_) return;
    // Only a load without a profile shows the loading state; a reload after a change leaves the
    // form in place while it runs.
    if (!profile_) {
        load_ = kit::LoadState::started();
        Q_EMIT changed();
    }
    bridge::spawn_for(
        this, [api = api_] { return sdk::settings::profile_show(api); },
        [](ProfileSection& self, sdk::Result<sdk::SettingsProfileShowResult> result) {
            self.apply_loaded(std::move(result));
        });
}

void ProfileSection::apply_loaded(sdk::Result<sdk::SettingsProfileShowResult> result) {
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("load the profile")});
        // When a reload fails, the earlier profile and its load state stay, and the failure is
        // only reported.
        if (!profile_) {
            load_ = kit::LoadState::failed_with(view_failure::failure_kind(result.error()));
            Q_EMIT changed();
        }
        return;
    }
    // This refers into the result, so the fields must be copied out before the result is moved
    // into profile_ below.
    const auto& loaded = result->profile;
    const auto text = [](const std::optional<std::string>& value) {
        return QString::fromStdString(value.value_or(std::string()));
    };
    // Written directly and not through set_name, so name_changed is emitted by hand below. Text
    // typed but not saved is replaced here, after a successful change as well.
    name_ = text(loaded.display_name);
    bio_ = text(loaded.bio);
    username_ = text(loaded.username);
    email_ = QString::fromStdString(loaded.email);
    color_ = loaded.color;
    profile_ = std::move(*result);
    load_ = kit::LoadState::done();
    // Reads profile_, so it has to come after the assignment. The signals follow once all fields
    // agree with each other.
    refresh_pending();
    Q_EMIT name_changed();
    Q_EMIT texts_reset();
    Q_EMIT changed();
}

void ProfileSection::choose_color(int index) {
    // The negative test comes before the cast, which would turn -1 into a huge unsigned number.
    if (!profile_ || index < 0 || std::size_t(index) >= profile_->colors.size()) return;
    // The palette's own string is copied, so color_index finds it again byte for byte. Nothing is
    // sent until save_profile.
    color_ = profile_->colors[std::size_t(index)];
    Q_EMIT changed();
}

std::optional<std::string> ProfileSection::password_to_send() const {
    return security::current_password(profile_, utf8(current_password_));
}

// The callable must own all it needs, as the request can outlive the section. The callers
// therefore capture the client and a finished body by value, and typing after the click does not
// alter what is sent.
template <class MakeCall>
void ProfileSection::submit(MakeCall make_call, Clears clears) {
    if (!api_) return;
    auto pending = bridge::spawn_network(std::move(make_call));
    await_change(this, std::move(pending), clears);
}

void ProfileSection::save_profile() {
    submit([api = api_, body = profile::update_body(utf8(name_), utf8(bio_), color_)] {
        return save_profile_call(api, body);
    }, Clears::Nothing);
}

void ProfileSection::remove_photo() {
    submit([api = api_] { return remove_photo_call(api); }, Clears::Nothing);
}

// The current password goes with the new username and is cleared only after a success.
// change_email does the same.
void ProfileSection::change_username() {
    submit([api = api_, body = security::username_body(password_to_send(), utf8(username_))] {
        return username_call(api, body);
    }, Clears::CurrentPassword);
}

void ProfileSection::change_email() {
    submit([api = api_, body = security::email_body(password_to_send(), utf8(email_))] {
        return email_call(api, body);
    }, Clears::CurrentPassword);
}

// Both entries of the new password are sent, and a success clears them along with the current one.
void ProfileSection::change_password() {
    submit([api = api_,
            body = security::password_body(password_to_send(), utf8(new_password_), utf8(password_again_))] {
        return password_call(api, body);
    }, Clears::Passwords);
}

// Takes the row's type, not its key: a key such as "email#1" exists only in the list.
void ProfileSection::cancel_pending(const QString& type) {
    submit([api = api_, type = utf8(type)] { return cancel_call(api, type); }, Clears::Nothing);
}

void ProfileSection::finish_change(const sdk::Result<security::Outcome>& result, Clears clears) {
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("change the profile"),
                                              .toast = view_failure::Toast::display_text()});
        // Returning here keeps the passwords and the typed fields, so the user can correct them
        // and try again.
        return;
    }
    view_notice::show(view_notice::Kind::Success, security::toast_key(*result));
    // A password that did its work is not kept on screen.
    if (clears != Clears::Nothing) {
        current_password_.clear();
        if (clears == Clears::Passwords) {
            new_password_.clear();
            password_again_.clear();
        }
        // Emitted once, after every field that had to go is empty.
        Q_EMIT passwords_reset();
    }
    load();
}

void ProfileSection::change_photo(const QUrl& file) {
    if (!api_ || !file.isLocalFile()) return;
    const std::string path = utf8(file.toLocalFile());
    if (path.empty()) return;
    // The client is copied and not moved, since the section needs it for later changes.
    auto pending = bridge::spawn_network(&settings::change_profile_picture, api_, path);
    await_photo(this, std::move(pending));
}

void ProfileSection::finish_photo(const uploads::Result<void>& result) {
    if (!result) {
        const auto& failure = result.error();
        view_failure::Options options{.report = view_failure::Report::failure("change the profile photo"),
                                      .toast = view_failure::Toast::text("settings.photo_failed")};
        // A failure without a service error has only its text, which is reported with its cause.
        if (failure.error) view_failure::handle(*failure.error, std::move(options));
        else view_failure::handle_text(failure.with_cause(), std::move(options));
        return;
    }
    view_notice::show(view_notice::Kind::Success, "settings.saved");
    // The photo change gives back no address, so the new picture is found by loading the profile.
    load();
}

// Builds the whole list afresh from the loaded profile; without one the list becomes empty.
void ProfileSection::refresh_pending() {
    std::vector<PendingRow> rows;
    if (profile_) {
        std::unordered_map<std::string, int> seen;
        for (const auto& change : profile_->pending_changes) {
            // Counts the earlier changes of the same type to keep the keys apart: two of type
            // "email" get "email" and "email#1".
            const int n = seen[change.type]++;
            auto row = list_rows::pending_change_row(change.type, change.value);
            // The order matters: braced initialisers run from first to last, so the text is read
            // from the row before the row is moved into the last field.
            rows.push_back({.key = n == 0 ? change.type : change.type + "#" + std::to_string(n),
                            .type = change.type,
                            .text = row.text.toStdString(),
                            .change = std::move(row)});
        }
    }
    pending_.replace(std::move(rows));
}

}  // namespace settings
