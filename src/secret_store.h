#pragma once

// The Secret Service (org.freedesktop.secrets) as plain blocking calls. This header and its
// .cpp include no Qt header: glib's headers and Qt's cannot meet in one translation unit.
// Every call blocks on D-Bus, so callers run them off the UI thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace secret_store {

// The attributes that identify one item, in the order they are given.
using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Lookup {
    enum class Kind { Found, Missing, Failed };
    Kind kind = Kind::Missing;
    std::string secret;  // Found: the item's secret bytes as stored
    std::string error;   // Failed: the keyring client's message
};

// The secret of the item whose attributes match exactly these (no schema attribute is added).
Lookup lookup(const Attributes& attributes);

// Creates or replaces the item with these attributes in the default collection, with the secret
// as "text/plain". Returns the keyring client's message on failure.
std::optional<std::string> store(const Attributes& attributes, std::string_view label,
                                 std::string_view secret);

// Deletes every item with these attributes. Nothing to delete is not a failure. Returns the
// keyring client's message on failure.
std::optional<std::string> clear(const Attributes& attributes);

}  // namespace secret_store
