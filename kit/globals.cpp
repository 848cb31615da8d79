#include "kit/globals.h"

namespace kit {

Globals& Globals::instance() {
    static Globals globals;
    return globals;
}

void Globals::forget_order(std::type_index key) {
    std::erase(order_, key);
}

void Globals::clear() {
    while (!order_.empty()) {
        const std::type_index key = order_.back();
        order_.pop_back();
        const auto it = values_.find(key);
        if (it == values_.end()) continue;
        // Out of the table before it ends, so that its destructor sees the globals still left.
        std::shared_ptr<void> value = std::move(it->second);
        values_.erase(it);
        value.reset();
    }
    values_.clear();
}

}  // namespace kit
