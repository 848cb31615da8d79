#include "abilities.h"

namespace abilities {

bool has(const std::optional<Abilities>& abilities, std::string_view name) {
    if (!abilities) return false;
    // The map orders its keys as byte strings, so the lookup is an exact byte comparison.
    const auto found = abilities->find(std::string(name));
    if (found == abilities->end()) return false;
    const auto& value = found->second;
    if (value.is_boolean()) return value.get<bool>();
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return text == "all" || text == "own";
}

}  // namespace abilities
