// No Qt header may be included here (glib's `signals` member clashes with Qt's macros).
#include "secret_store.h"

#include <dlfcn.h>
#include <libsecret/secret.h>

namespace secret_store {
namespace {

// The keyring client is loaded on first use, not linked: libsecret brings GIO, GObject and five
// more libraries that every launch would map and relocate before its first frame, while the
// first call comes later, off the UI thread. glib itself is linked (Qt loads it anyway).
struct Client {
    decltype(&secret_service_get_sync) service_get_sync = nullptr;
    decltype(&secret_service_lookup_sync) service_lookup_sync = nullptr;
    decltype(&secret_service_store_sync) service_store_sync = nullptr;
    decltype(&secret_service_clear_sync) service_clear_sync = nullptr;
    decltype(&secret_value_new) value_new = nullptr;
    decltype(&secret_value_get) value_get = nullptr;
    decltype(&secret_value_unref) value_unref = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    std::string error;  // why the client could not be loaded; empty when it was
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

Client load_client() {
    Client client;
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        client.error = std::string("could not load the keyring client libsecret-1.so.0: ") + (why != nullptr ? why : "");
        return client;
    }
    // The library stays loaded for the rest of the process (GObject types cannot be unloaded).
    if (!resolve(library, "secret_service_get_sync", client.service_get_sync) ||
        !resolve(library, "secret_service_lookup_sync", client.service_lookup_sync) ||
        !resolve(library, "secret_service_store_sync", client.service_store_sync) ||
        !resolve(library, "secret_service_clear_sync", client.service_clear_sync) ||
        !resolve(library, "secret_value_new", client.value_new) ||
        !resolve(library, "secret_value_get", client.value_get) ||
        !resolve(library, "secret_value_unref", client.value_unref) ||
        !resolve(library, "g_object_unref", client.object_unref)) {
        client.error = "the keyring client libsecret-1.so.0 lacks a function it needs";
    }
    return client;
}

// Loaded once, by the first caller of any thread.
const Client& client() {
    static const Client loaded = load_client();
    return loaded;
}

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() { g_clear_error(&error); }
    std::string message() const {
        return error != nullptr && error->message != nullptr ? std::string(error->message)
                                                             : std::string("unknown keyring error");
    }
};

struct AttributeTable {
    GHashTable* table;
    explicit AttributeTable(const Attributes& attributes)
        : table(g_hash_table_new(g_str_hash, g_str_equal)) {
        // The table borrows the strings: `attributes` outlives it in every caller.
        for (const auto& [name, value] : attributes) {
            g_hash_table_insert(table, const_cast<char*>(name.c_str()),
                                const_cast<char*>(value.c_str()));
        }
    }
    ~AttributeTable() { g_hash_table_unref(table); }
    AttributeTable(const AttributeTable&) = delete;
    AttributeTable& operator=(const AttributeTable&) = delete;
};

// The process-wide connection to the service, opened on first use. A failure is not cached, so a
// service that appears later is found by the next call.
SecretService* service(const Client& client, ErrorHolder& holder) {
    return client.service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &holder.error);
}

}  // namespace

Lookup lookup(const Attributes& attributes) {
    const Client& secret = client();
    if (!secret.error.empty()) return {Lookup::Kind::Failed, {}, secret.error};
    ErrorHolder holder;
    SecretService* svc = service(secret, holder);
    if (svc == nullptr) return {Lookup::Kind::Failed, {}, holder.message()};
    AttributeTable table(attributes);
    // No schema: a schema would add its own "xdg:schema" attribute to the search.
    SecretValue* value = secret.service_lookup_sync(svc, nullptr, table.table, nullptr, &holder.error);
    secret.object_unref(svc);
    if (holder.error != nullptr) return {Lookup::Kind::Failed, {}, holder.message()};
    if (value == nullptr) return {Lookup::Kind::Missing, {}, {}};
    gsize length = 0;
    const gchar* bytes = secret.value_get(value, &length);
    Lookup found{Lookup::Kind::Found, std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0), {}};
    secret.value_unref(value);
    return found;
}

std::optional<std::string> store(const Attributes& attributes, std::string_view label,
                                 std::string_view secret) {
    const Client& keyring = client();
    if (!keyring.error.empty()) return keyring.error;
    ErrorHolder holder;
    SecretService* svc = service(keyring, holder);
    if (svc == nullptr) return holder.message();
    AttributeTable table(attributes);
    SecretValue* value = keyring.value_new(secret.data(), gssize(secret.size()), "text/plain");
    const std::string label_text(label);
    const gboolean stored = keyring.service_store_sync(svc, nullptr, table.table, SECRET_COLLECTION_DEFAULT,
                                                       label_text.c_str(), value, nullptr, &holder.error);
    keyring.value_unref(value);
    keyring.object_unref(svc);
    if (!stored) return holder.message();
    return std::nullopt;
}

std::optional<std::string> clear(const Attributes& attributes) {
    const Client& secret = client();
    if (!secret.error.empty()) return secret.error;
    ErrorHolder holder;
    SecretService* svc = service(secret, holder);
    if (svc == nullptr) return holder.message();
    AttributeTable table(attributes);
    // FALSE without an error means there was nothing to delete.
    secret.service_clear_sync(svc, nullptr, table.table, nullptr, &holder.error);
    secret.object_unref(svc);
    if (holder.error != nullptr) return holder.message();
    return std::nullopt;
}

}  // namespace secret_store
