#pragma once

// Where the API token survives restarts: the Secret Service keyring, with a private file in the
// program's configuration folder as the fallback. Every operation blocks (D-Bus, file system):
// the session runs them on the background thread pool, never on the UI thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "secret_store.h"

namespace session {

// The keyring item as token storage sees it. The real one is the Secret Service; tests may put
// a keyring in its place that fails the way a locked or refusing collection does.
class Keyring {
public:
    virtual ~Keyring() = default;
    virtual secret_store::Lookup lookup() = 0;
    virtual std::optional<std::string> store(std::string_view token) = 0;  // error text on failure
    virtual std::optional<std::string> clear() = 0;                        // error text on failure
};

// The Secret Service item with exactly the attributes service, username "api_token", target
// "default" and application.
class SecretServiceKeyring final : public Keyring {
public:
    explicit SecretServiceKeyring(std::string service_id);
    secret_store::Lookup lookup() override;
    std::optional<std::string> store(std::string_view token) override;
    std::optional<std::string> clear() override;

    const secret_store::Attributes& attributes() const { return attributes_; }

private:
    std::string service_id_;
    secret_store::Attributes attributes_;
};

// The identifier stored in the item's `service` attribute: the application's reverse-domain id.
std::string_view keyring_service_id();
// The value of the item's `application` attribute.
inline constexpr std::string_view keyring_application = "vuro-desktop";

// Receives one failure: the action text and the error's text. Never given the token.
using FailureReporter = std::function<void(std::string_view action, std::string_view error)>;

// The three token operations over one keyring and one optional token file.
class TokenStorage {
public:
    TokenStorage(std::shared_ptr<Keyring> keyring, std::optional<std::filesystem::path> file,
                 FailureReporter report);

    // The stored token, trimmed; a token found only in the file is moved into the keyring.
    std::optional<std::string> read_token();
    // Stores the token in the keyring, else in the file.
    void keep_token(std::string_view token);
    // Removes the token from both places.
    void forget_token();

    const std::optional<std::filesystem::path>& file() const { return file_; }

private:
    std::optional<std::string> read_file() const;
    void write_file(std::string_view token);
    void remove_file() const;

    std::shared_ptr<Keyring> keyring_;
    std::optional<std::filesystem::path> file_;
    FailureReporter report_;
};

// "token" beside the preferences file: the folder "vuro" of the configuration directory
// (XDG_CONFIG_HOME when it is an absolute path, else ".config" in the home directory); nothing
// without either. Read on every call.
std::optional<std::filesystem::path> token_file();

// The program's storage: the Secret Service under keyring_service_id(), token_file(), and
// failures reported through the failure report.
TokenStorage default_token_storage();

std::optional<std::string> read_token();
void keep_token(std::string_view token);
void forget_token();

// Text trimmed of leading and trailing Unicode whitespace; nothing when the bytes are not UTF-8
// or nothing is left.
std::optional<std::string> trimmed_token(std::string_view bytes);

}  // namespace session
