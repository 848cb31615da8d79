#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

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
        const std::type_index key(typeid(T));
        std::shared_ptr<void> replaced = std::exchange(values_[key], std::move(value));
        forget_order(key);
        order_.push_back(key);
        return ref;  // `replaced` goes last: its destructor may read the globals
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
        const std::type_index key(typeid(T));
        const auto it = values_.find(key);
        if (it == values_.end()) return false;
        std::shared_ptr<void> removed = std::move(it->second);
        values_.erase(it);
        forget_order(key);
        return true;
    }

    // Releases every value, the newest first: a service made later may use one made earlier
    // while it ends. A value made while they end is released too.
    void clear();

private:
    void forget_order(std::type_index key);

    std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
    std::vector<std::type_index> order_;  // oldest first
};

// Ends the application's globals when it leaves its scope. Declared right after the application
// object, it releases the services kept as globals (the session, the realtime hub, ...) before
// that object is destroyed, instead of at static destruction when Qt is already gone.
class GlobalsScope {
public:
    GlobalsScope() = default;
    GlobalsScope(const GlobalsScope&) = delete;
    GlobalsScope& operator=(const GlobalsScope&) = delete;
    ~GlobalsScope() { Globals::instance().clear(); }
};

}  // namespace kit
