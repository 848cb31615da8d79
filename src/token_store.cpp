#include "token_store.h"

#include <unistd.h>

#include <string>
#include <system_error>

#include <QString>
#include <QStringDecoder>

#include "files.h"
#include "prefs.h"
#include "report.h"

namespace session {
namespace {

constexpr std::string_view keyring_user = "api_token";
constexpr std::string_view keyring_target = "default";

void report_failure(std::string_view action, std::string_view error) {
    report::report_failure(action, error);
}

}  // namespace

std::string_view keyring_service_id() { return "dev.vuro.Desktop"; }

SecretServiceKeyring::SecretServiceKeyring(std::string service_id)
    : service_id_(std::move(service_id)),
      attributes_{{"service", service_id_},
                  {"username", std::string(keyring_user)},
                  {"target", std::string(keyring_target)},
                  {"application", std::string(keyring_application)}} {}

secret_store::Lookup SecretServiceKeyring::lookup() { return secret_store::lookup(attributes_); }

std::optional<std::string> SecretServiceKeyring::store(std::string_view token) {
    const std::string label = std::string(keyring_user) + "@" + service_id_ + ":" +
                              std::string(keyring_target) + " (Vuro API token)";
    return secret_store::store(attributes_, label, token);
}

std::optional<std::string> SecretServiceKeyring::clear() { return secret_store::clear(attributes_); }

std::optional<std::string> trimmed_token(std::string_view bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError()) return std::nullopt;
    // QChar::isSpace is exactly Unicode White_Space: the separators plus U+0009..U+000D, U+0085.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

TokenStorage::TokenStorage(std::shared_ptr<Keyring> keyring,
                           std::optional<std::filesystem::path> file, FailureReporter report)
    : keyring_(std::move(keyring)), file_(std::move(file)), report_(std::move(report)) {
    if (!report_) report_ = report_failure;
}

std::optional<std::string> TokenStorage::read_token() {
    const secret_store::Lookup found = keyring_->lookup();
    switch (found.kind) {
    case secret_store::Lookup::Kind::Found:
        if (auto token = trimmed_token(found.secret)) {
            // The keyring is the one source of truth; a file left from an earlier fallback would
            // keep a token on disk that sign-out no longer knows about.
            remove_file();
            return token;
        }
        break;  // a blank secret counts as no item
    case secret_store::Lookup::Kind::Missing:
        break;
    case secret_store::Lookup::Kind::Failed:
        report_("read the token", found.error);
        return read_file();
    }
    auto token = read_file();
    if (token) keep_token(*token);
    return token;
}

void TokenStorage::keep_token(std::string_view token) {
    if (!file_) return;
    const auto failure = keyring_->store(token);
    if (!failure) {
        remove_file();
        return;
    }
    report_("keep the token", *failure);
    write_file(token);
}

void TokenStorage::forget_token() {
    if (const auto failure = keyring_->clear()) report_("forget the token", *failure);
    remove_file();
}

std::optional<std::string> TokenStorage::read_file() const {
    if (!file_) return std::nullopt;
    const auto bytes = files::read_all(*file_);
    if (!bytes) return std::nullopt;
    return trimmed_token(*bytes);
}

void TokenStorage::write_file(std::string_view token) {
    // The rename replaces whatever is there (a file with looser bits, a symbolic link) without
    // following it, so the token file ends up with mode 0600 in every case.
    const files::WriteOptions private_file{.mode = 0600};
    auto error = files::write_file(*file_, token, private_file);
    if (error) error = files::write_file(*file_, token, private_file);  // one more attempt, as a whole
    if (error) report_("keep the token in a file", report::os_error_text(error.value()));
}

void TokenStorage::remove_file() const {
    if (file_) ::unlink(file_->c_str());
}

std::optional<std::filesystem::path> token_file() {
    // The preferences' folder, by the very same rule.
    auto prefs_file = prefs::path();
    if (!prefs_file) return std::nullopt;
    return prefs_file->parent_path() / "token";
}

TokenStorage default_token_storage() {
    return TokenStorage(std::make_shared<SecretServiceKeyring>(std::string(keyring_service_id())),
                        token_file(), report_failure);
}

std::optional<std::string> read_token() { return default_token_storage().read_token(); }
void keep_token(std::string_view token) { default_token_storage().keep_token(token); }
void forget_token() { default_token_storage().forget_token(); }

}  // namespace session
