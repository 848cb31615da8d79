/*
 * Turns what a user enters for one AI provider into a single create request. The free functions
 * work on a plain Fields value: they trim it, check it and build the request body. ConnectionForm
 * owns one Fields and derives labels, hints and guide texts from its provider and kind at every
 * read, so a single changed() signal is enough for QML to refresh everything. An input passes
 * through a setter into Fields; submit() then goes through submit_disabled() and build_request()
 * to a spawned call, whose result comes back as connection_added() or as the error line. The
 * pending flag keeps a second request from starting meanwhile.
 */
#include "settings/ai_connection_form.h"

#include <QDesktopServices>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "bridge.h"
#include "clipboard.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "view_failure.h"
#include "sdk/api/settings.h"
#include "sdk/error.h"

namespace ai_connection_form {

namespace {

// The example address of a self-hosted Ollama server: a documentation network address with
// Ollama's port, so that nobody's real server is suggested.
constexpr std::string_view ollama_example = "http://192.0.2.10:11434/v1";

// A translation that exists: the key's own text comes back when the tables lack it.
std::optional<std::string> known_text(const std::string& key) {
    std::string text = i18n::translate(key);
    // The test is for a prefix, not equality, so a real translation must not begin with its own
    // key. An empty translation still counts as found.
    if (text.starts_with(key)) return std::nullopt;
    return text;
}

}  // namespace

// For example "a\r\n\nb\n" gives "a", "" and "b": blank lines in the middle are kept.
std::vector<std::string> numbered_steps(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        // Only a carriage return that belongs to a line feed goes; one at the very end of a text
        // without a final feed stays.
        if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (feed == std::string_view::npos) break;
        // When the feed was the last character this leaves the text empty and the loop ends, which
        // is why a final feed adds no empty line.
        text.remove_prefix(feed + 1);
    }
    return lines;
}

// The members are filled by position: here the link is empty, so the pair gets a copy box but no
// link button. Every other pair gets neither.
Preset preset(std::string_view provider, std::string_view kind) {
    // The providers' own pages and install scripts are not built in: only what is certain is.
    if (provider == "google" && kind == "subscription") return {{}, "~/.gemini/antigravity-acp", "ai.form.copy_path"};
    return {};
}

// A default sent by the service wins, even an empty one; the example only steps in when there is
// none.
std::string initial_base_url(const sdk::SettingsAiIndexResultProvider& provider) {
    if (provider.default_base_url) return *provider.default_base_url;
    if (provider.value == "ollama") return std::string(ollama_example);
    return {};
}

bool json_mode(std::string_view provider, std::string_view kind) { return provider == "google" && kind == "subscription"; }

std::optional<std::string> json_credential_error(const std::string& credential) {
    // The last argument turns exceptions off, so half-typed JSON yields a discarded value instead
    // of throwing.
    const auto parsed = nlohmann::json::parse(credential, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return "ai.form.invalid_json";
    // Only the presence of a top-level key counts, in either spelling; its value is not looked at.
    // An array such as [] was already refused above as invalid.
    if (parsed.contains("refresh_token") || parsed.contains("refreshToken")) return std::nullopt;
    return "ai.form.missing_refresh_token";
}

// The detour through QString brings Unicode white space into the trimming, for example a no-break
// space pasted along with a key.
std::string trimmed(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString(); }

std::string credential_text(const Fields& fields) {
    return trimmed(json_mode(fields.provider, fields.kind) ? fields.json : fields.credential);
}

std::optional<std::string> credential_error(const Fields& fields) {
    if (!json_mode(fields.provider, fields.kind)) return std::nullopt;
    const std::string text = credential_text(fields);
    // Empty JSON is no error here, so an untouched form shows no message; submit_disabled() blocks
    // the empty case itself.
    if (text.empty()) return std::nullopt;
    return json_credential_error(text);
}

// The order matters. Kind "none" has no credential and must return before the credential checks,
// needing just an address. The qwen exemption comes after them, so it lifts the address
// requirement but not the credential's. Elsewhere an address of only spaces trims to empty and
// blocks when the provider requires one.
bool submit_disabled(const Fields& fields) {
    const std::string address = trimmed(fields.base_url);
    if (fields.kind == "none") return address.empty();
    if (credential_text(fields).empty()) return true;
    if (credential_error(fields)) return true;
    if (fields.provider == "qwen" && fields.kind == "subscription") return false;
    return address.empty() && fields.requires_base_url;
}

// Does not check that the form is complete; submit() does that first through submit_disabled().
// Texts typed for inputs that the current kind or provider doesn't show remain in Fields and are
// left out here.
Built build_request(const Fields& fields) {
    const auto provider = sdk::AiProvider::from_wire(fields.provider);
    const auto kind = sdk::AiCredentialKind::from_wire(fields.kind);
    if (provider.is_unrecognized())
        return {std::nullopt, sdk::Error::decode("unknown AI provider \"" + fields.provider + "\"").to_string()};
    if (kind.is_unrecognized())
        return {std::nullopt, sdk::Error::decode("unknown credential kind \"" + fields.kind + "\"").to_string()};
    sdk::CreateAiConnectionRequest request;
    // A name typed before switching to another kind is not sent.
    if (fields.kind == "subscription") {
        std::string name = trimmed(fields.name);
        if (!name.empty()) request.name = std::move(name);
    }
    request.provider = provider;
    request.kind = kind;
    request.credential = fields.kind == "none" ? std::string() : credential_text(fields);
    // The constructor may have filled in a default address for this provider too, so it has to be
    // skipped explicitly.
    if (fields.provider != "anthropic") {
        std::string address = trimmed(fields.base_url);
        if (!address.empty()) request.base_url = std::move(address);
    }
    return {std::move(request), {}};
}

}  // namespace ai_connection_form

namespace settings {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The host of an address: after the first "//" up to the next "/".
std::string host_of(const std::string& address) {
    // A port stays in the result. Without a "/" after the host, find() gives npos and substr()
    // takes all the rest.
    const auto start = address.find("//");
    if (start == std::string::npos) return address;
    const auto rest = address.substr(start + 2);
    return rest.substr(0, rest.find('/'));
}

}  // namespace

ConnectionForm::ConnectionForm(std::shared_ptr<sdk::ApiClient> api, sdk::SettingsAiIndexResultProvider provider,
                               QObject* parent)
    : QObject(parent), api_(std::move(api)), provider_(std::move(provider)) {
    // The parameter has been moved from by now, so the body has to read provider_.
    fields_.provider = provider_.value;
    fields_.requires_base_url = provider_.requires_base_url;
    // The first kind listed is preselected; with an empty list the form works as "api_key" while
    // kinds() stays empty.
    fields_.kind = provider_.kinds.empty() ? std::string("api_key") : provider_.kinds.front();
    fields_.base_url = ai_connection_form::initial_base_url(provider_);
    // Labels are translated when read, so a language switch only needs the signal.
    i18n::on_language_changed(this, [this] { Q_EMIT changed(); });
}

QString ConnectionForm::title() const {
    return text(i18n::translate_with("ai.add_title", {{"provider", provider_.label}}));
}

QStringList ConnectionForm::kinds() const {
    QStringList out;
    for (const auto& kind : provider_.kinds) out << text(kind);
    return out;
}

// Same order as kinds(), so a label and its wire name share an index.
QStringList ConnectionForm::kind_labels() const {
    QStringList out;
    for (const auto& kind : provider_.kinds) out << text(i18n::translate("ai.kinds." + kind));
    return out;
}

bool ConnectionForm::json_mode() const { return ai_connection_form::json_mode(fields_.provider, fields_.kind); }

QStringList ConnectionForm::steps() const {
    QStringList out;
    // The key joins provider and kind, as in "ai.steps.google_subscription"; without such a text
    // the guide has no steps.
    const auto found = ai_connection_form::known_text("ai.steps." + key());
    if (!found) return out;
    for (const auto& line : ai_connection_form::numbered_steps(*found)) out << text(line);
    return out;
}

QString ConnectionForm::link() const { return text(ai_connection_form::preset(fields_.provider, fields_.kind).link); }

QString ConnectionForm::link_label() const {
    const auto link = ai_connection_form::preset(fields_.provider, fields_.kind).link;
    if (link.empty()) return {};
    return text(i18n::translate_with("ai.form.open", {{"site", host_of(link)}}));
}

QString ConnectionForm::copy_text() const {
    return text(ai_connection_form::preset(fields_.provider, fields_.kind).copy_text);
}

QString ConnectionForm::copy_label() const {
    const auto preset = ai_connection_form::preset(fields_.provider, fields_.kind);
    return preset.copy_text.empty() ? QString() : text(i18n::translate(preset.copy_label));
}

QString ConnectionForm::note() const {
    return text(ai_connection_form::known_text("ai.notes." + key()).value_or(std::string()));
}

QString ConnectionForm::credential_label() const {
    return text(i18n::translate(json_mode() ? std::string("ai.form.google_subscription") : "ai.form." + fields_.kind));
}

QString ConnectionForm::credential_hint() const {
    return text(i18n::translate(json_mode() ? "ai.form.google_subscription_hint" : "ai.form.credential_hint"));
}

namespace {
// Carries the same qwen exemption as submit_disabled(). Change both together, or the label and the
// submit button will disagree.
bool address_required(const ai_connection_form::Fields& fields) {
    return fields.requires_base_url && !(fields.provider == "qwen" && fields.kind == "subscription");
}
}  // namespace

QString ConnectionForm::address_label() const {
    return text(i18n::translate(address_required(fields_) ? "ai.form.base_url" : "ai.form.base_url_optional"));
}

QString ConnectionForm::address_hint() const {
    if (address_required(fields_)) {
        // A provider without its own hint shows none rather than the bare key.
        return text(ai_connection_form::known_text("ai.form.server_hints." + fields_.provider).value_or(std::string()));
    }
    // The coding-plan endpoint of qwen's subscription is not built in: no default to name.
    if (fields_.provider == "qwen" && fields_.kind == "subscription") return {};
    return text(i18n::translate_with("ai.form.base_url_hint", {{"url", provider_.default_base_url.value_or("")}}));
}

void ConnectionForm::edited() {
    error_.clear();
    Q_EMIT changed();
}

void ConnectionForm::set_name(const QString& value) {
    // Writing back the same text must not clear the error or emit changed(), which a two-way QML
    // binding could otherwise turn into a loop. The other setters do the same.
    if (value.toStdString() == fields_.name) return;
    fields_.name = value.toStdString();
    edited();
}

void ConnectionForm::set_credential(const QString& value) {
    if (value.toStdString() == fields_.credential) return;
    fields_.credential = value.toStdString();
    edited();
}

void ConnectionForm::set_json(const QString& value) {
    if (value.toStdString() == fields_.json) return;
    fields_.json = value.toStdString();
    edited();
}

void ConnectionForm::set_base_url(const QString& value) {
    if (value.toStdString() == fields_.base_url) return;
    fields_.base_url = value.toStdString();
    edited();
}

QString ConnectionForm::error_line() const {
    if (!error_.isEmpty()) return error_;
    // Checked anew at each read, so the message disappears as soon as the JSON becomes acceptable,
    // without any stored state.
    const auto local = ai_connection_form::credential_error(fields_);
    return local ? text(i18n::translate(*local)) : QString();
}

void ConnectionForm::select_kind(const QString& kind) {
    // The kind is not compared with the provider's list; build_request() refuses one it does not
    // recognize. Picking the current kind again still clears the error.
    fields_.kind = kind.toStdString();
    error_.clear();
    Q_EMIT changed();
}

void ConnectionForm::submit() {
    // Guards the call itself, whatever state the button is in.
    if (pending_ || submit_disabled()) return;
    auto built = ai_connection_form::build_request(fields_);
    // A build failure ends here before pending_ is set, so the form stays usable.
    if (!built.request) {
        view_failure::handle_text(built.error, {.report = view_failure::Report::failure("add an AI connection")});
        error_ = text(built.error);
        Q_EMIT changed();
        return;
    }
    pending_ = true;
    Q_EMIT changed();
    // The work gets its own share of the client and its own request, so edits made while it runs
    // do not alter what is sent. It does not touch the form; only the second callback does.
    bridge::spawn_for(
        this,
        [api = api_, request = std::move(*built.request)] { return sdk::settings::create_ai_connection(api, request); },
        [](ConnectionForm& self, sdk::Result<sdk::AiConnection> result) {
            self.pending_ = false;
            if (result) {
                // pending_ is already false when views refresh, and connection_added() comes last
                // because a listener may close the form; nothing on self is used after it.
                Q_EMIT self.changed();
                Q_EMIT self.connection_added(result.value());
                return;
            }
            const auto& error = result.error();
            view_failure::handle(error, {.report = view_failure::Report::api("add an AI connection")});
            const auto message = error.user_message();
            // A missing or empty user message falls back to the error's own text, since an empty
            // error_ would read as no error.
            self.error_ = text(message && !message->empty() ? std::string(*message) : error.to_string());
            Q_EMIT self.changed();
        });
}

void ConnectionForm::copy_guide_text() const {
    const auto preset = ai_connection_form::preset(fields_.provider, fields_.kind);
    if (!preset.copy_text.empty()) clipboard::copy_with_toast(preset.copy_text);
}

void ConnectionForm::open_link() const {
    const auto preset = ai_connection_form::preset(fields_.provider, fields_.kind);
    if (preset.link.empty()) return;
    const QUrl url(text(preset.link));
    // Addresses with another scheme, such as file, are not handed to the desktop.
    if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
}

}  // namespace settings
