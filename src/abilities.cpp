/*
 * Looks a name up in an ability record and turns its JSON value into a yes or no, refusing
 * whatever it does not recognise.
 */
#include "abilities.h"

#include <string>

namespace abilities {

bool has(const std::optional<sdk::MapOrList<sdk::Json>>& abilities, std::string_view name) {
    if (!abilities) return false;
    const auto found = abilities->find(std::string(name));
    if (found == abilities->end()) return false;
    const sdk::Json& value = found->second;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) {
        // get_ref needs a string value, so the type test comes first.
        const auto& text = value.get_ref<const std::string&>();
        return text == "all" || text == "own";
    }
    return false;
}

}  // namespace abilities
