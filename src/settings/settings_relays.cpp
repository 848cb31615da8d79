/*
 * Passes one value or flag on to the stored handlers, and skips a handler that was not set.
 */
#include "settings/settings_relays.h"

namespace settings_relays {

void DisplayRelay::operator()(std::uint8_t value) const {
    if (project_copy && write) {
        if (auto* project = project_copy()) write(*project, value);
    }
    if (emit) emit(captured, value);
}

void FlagRelay::operator()(bool flag) const {
    const auto& handler = flag ? on_true : on_false;
    if (handler) handler();
}

}  // namespace settings_relays
