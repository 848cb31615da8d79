// No Qt header may be included here (glib's `signals` member clashes with Qt's macros).
#include "secret_store.h"

#include <libsecret/secret.h>

namespace secret_store {
namespace {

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
SecretService* service(ErrorHolder& holder) {
    return secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &holder.error);
}

}  // namespace

Lookup lookup(const Attributes& attributes) {
    ErrorHolder holder;
    SecretService* svc = service(holder);
    if (svc == nullptr) return {Lookup::Kind::Failed, {}, holder.message()};
    AttributeTable table(attributes);
    // No schema: a schema would add its own "xdg:schema" attribute to the search.
    SecretValue* value = secret_service_lookup_sync(svc, nullptr, table.table, nullptr, &holder.error);
    g_object_unref(svc);
    if (holder.error != nullptr) return {Lookup::Kind::Failed, {}, holder.message()};
    if (value == nullptr) return {Lookup::Kind::Missing, {}, {}};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    Lookup found{Lookup::Kind::Found, std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0), {}};
    secret_value_unref(value);
    return found;
}

std::optional<std::string> store(const Attributes& attributes, std::string_view label,
                                 std::string_view secret) {
    ErrorHolder holder;
    SecretService* svc = service(holder);
    if (svc == nullptr) return holder.message();
    AttributeTable table(attributes);
    SecretValue* value = secret_value_new(secret.data(), gssize(secret.size()), "text/plain");
    const std::string label_text(label);
    const gboolean stored = secret_service_store_sync(svc, nullptr, table.table, SECRET_COLLECTION_DEFAULT,
                                                      label_text.c_str(), value, nullptr, &holder.error);
    secret_value_unref(value);
    g_object_unref(svc);
    if (!stored) return holder.message();
    return std::nullopt;
}

std::optional<std::string> clear(const Attributes& attributes) {
    ErrorHolder holder;
    SecretService* svc = service(holder);
    if (svc == nullptr) return holder.message();
    AttributeTable table(attributes);
    // FALSE without an error means there was nothing to delete.
    secret_service_clear_sync(svc, nullptr, table.table, nullptr, &holder.error);
    g_object_unref(svc);
    if (holder.error != nullptr) return holder.message();
    return std::nullopt;
}

}  // namespace secret_store
