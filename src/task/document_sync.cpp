/*
 * Checks incoming values and builds the JSON bodies that a shared description exchanges with the
 * service. The functions are free and keep no state between calls, so no order of calls is needed
 * among them. Document work is handed on to the collab and crdt libraries; what is settled here is
 * size, the reading of a generation and which optional keys a body carries.
 */
#include "task/document_sync.h"

#include <limits>

namespace task::document_sync {

rich_text::collab::SharedDoc new_doc() { return rich_text::collab::new_doc(rich_text::collab::draw_client_id()); }

std::optional<Bytes> merge_updates(const std::vector<Bytes>& updates) {
    return rich_text::collab::merge_updates(updates);
}

// A state vector can be derived only when the update parses, so getting one is the test; the
// vector itself is thrown away.
bool decodes(const Bytes& update) { return crdt::encode_state_vector_from_update(update).has_value(); }

// Integer division rounds down: 4500 bytes give 6000 and fit, 4501 give 18004 / 3 = 6001 and do
// not.
bool fits_event(std::size_t bytes) { return bytes * 4 / 3 <= max_event_chars; }

std::optional<int64_t> read_generation(const Json& data) {
    if (!data.is_object()) return std::nullopt;
    const auto found = data.find("generation");
    if (found == data.end()) return std::nullopt;
    // An unsigned number is an integer too: it is checked first, or a value past the signed
    // range would come back negative.
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        if (value <= uint64_t(std::numeric_limits<int64_t>::max())) return int64_t(value);
        return std::nullopt;
    }
    if (found->is_number_integer()) return found->get<int64_t>();
    return std::nullopt;
}

std::string_view event_name(std::string_view name) {
    constexpr std::string_view prefix = "client-";
    // Only one prefix is dropped, and a name without it comes back unchanged.
    if (name.size() > prefix.size() - 1 && name.starts_with(prefix)) name.remove_prefix(prefix.size());
    return name;
}

Json update_event(const std::string& update, std::optional<int64_t> generation) {
    Json data = Json::object();
    data["update"] = update;
    // An absent generation leaves the key out; it is not written as null.
    if (generation) data["generation"] = *generation;
    return data;
}

Json sync_event(const std::string& state_vector, std::optional<int64_t> generation) {
    Json data = Json::object();
    data["sv"] = state_vector;
    if (generation) data["generation"] = *generation;
    return data;
}

Json save_body(const std::string& update, std::optional<int64_t> generation, bool relay,
               const std::optional<Json>& body_doc) {
    Json body = Json::object();
    body["update"] = update;
    if (generation) body["generation"] = *generation;
    // False is told by the missing key.
    if (relay) body["relay"] = true;
    if (body_doc) body["body_doc"] = *body_doc;
    return body;
}

Json compact_body(const std::string& state, int64_t up_to_id, std::optional<int64_t> generation) {
    Json body = Json::object();
    body["state"] = state;
    body["up_to_id"] = up_to_id;
    if (generation) body["generation"] = *generation;
    return body;
}

}  // namespace task::document_sync
