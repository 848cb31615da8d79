#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace kit {

// App-wide services keyed by their type: one value per type for the whole application.
// Used from the UI thread only, like every entity.
class Globals {
public:
    static Globals& instance();

    // Stores a value for T, replacing (and releasing) any value stored before.
    template <class T>
    T& set(std::shared_ptr<T> value) {
        T& ref = *value;
        values_[std::type_index(typeid(T))] = std::move(value);
        return ref;
    }

    template <class T, class... Args>
    T& emplace(Args&&... args) {
        return set<T>(std::make_shared<T>(std::forward<Args>(args)...));
    }

    // The value for T, or nullptr when none was stored.
    template <class T>
    T* get() const {
        const auto it = values_.find(std::type_index(typeid(T)));
        return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // The shared handle for T, or an empty one.
    template <class T>
    std::shared_ptr<T> get_shared() const {
        const auto it = values_.find(std::type_index(typeid(T)));
        return it == values_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

    // The value for T, made by `make` on first use.
    template <class T>
    T& get_or_insert(const std::function<std::shared_ptr<T>()>& make) {
        if (T* found = get<T>()) return *found;
        return set<T>(make());
    }

    template <class T>
    bool has() const {
        return values_.contains(std::type_index(typeid(T)));
    }

    // Releases the value for T; returns whether there was one.
    template <class T>
    bool remove() {
        return values_.erase(std::type_index(typeid(T))) > 0;
    }

    void clear() { values_.clear(); }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace kit
