#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace sdk {

namespace detail {
template <class D, class V>
struct enum_value_of {
    using type = typename D::Value;
};
}  // namespace detail

// A string enumeration of the API. Declare one as
//
//     struct RunStatus : sdk::StringEnum<RunStatus> {
//         enum Value : std::uint16_t { Queued, Running, Done, Unrecognized };
//         static constexpr std::array<std::string_view, 3> wire_names{"queued", "running", "done"};
//         using StringEnum::StringEnum;
//     };
//
// The values come in wire order and `Unrecognized` is always last. A default-constructed value
// is the first one. A string read from the server that names no value gives Unrecognized, which
// keeps that string and writes it back unchanged (the word "Unrecognized" is never sent).
//
//     RunStatus s = RunStatus::Running;
//     if (s == RunStatus::Running) ...
//     switch (s.value()) { case RunStatus::Queued: ...; }
template <class D>
class StringEnum {
public:
    constexpr StringEnum() = default;

    template <class V>
        requires std::is_same_v<V, typename detail::enum_value_of<D, V>::type>
    constexpr StringEnum(V value) : index_(static_cast<std::uint16_t>(value)) {}

    // The value a wire string reads as; a string that names none is kept in Unrecognized.
    static D from_wire(std::string_view text) {
        D out;
        for (std::size_t i = 0; i < D::wire_names.size(); ++i) {
            if (D::wire_names[i] == text) {
                out.index_ = static_cast<std::uint16_t>(i);
                return out;
            }
        }
        out.index_ = static_cast<std::uint16_t>(D::wire_names.size());
        out.unknown_.emplace(text);
        return out;
    }

    auto value() const { return static_cast<typename D::Value>(index_); }
    bool is_unrecognized() const { return index_ == D::wire_names.size(); }
    // The string that is written: the value's wire string, or for Unrecognized the string it
    // was read from (the word "Unrecognized" only for a value the program set itself).
    std::string_view wire() const {
        if (!is_unrecognized()) return D::wire_names[index_];
        return unknown_ ? std::string_view(*unknown_) : std::string_view("Unrecognized");
    }

    template <class V>
        requires std::is_same_v<V, typename detail::enum_value_of<D, V>::type>
    bool operator==(V value) const {
        return index_ == static_cast<std::uint16_t>(value);
    }
    bool operator==(const StringEnum&) const = default;

private:
    std::uint16_t index_ = 0;
    std::optional<std::string> unknown_;  // only for an Unrecognized value that was read
};

template <class T>
concept StringEnumeration = std::is_base_of_v<StringEnum<T>, T> && requires {
    T::wire_names;
    T::Unrecognized;
};

// The scope of one ability of a role.
struct AbilityScope : StringEnum<AbilityScope> {
    enum Value : std::uint16_t { None, Own, All, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"none", "own", "all"};
    using StringEnum::StringEnum;
};

}  // namespace sdk
