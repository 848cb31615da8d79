/*
 * Looks up translated texts and fills values into them. The shared store is loaded from the packed
 * English and Russian tables at first use and only read afterwards, so lookups in it take no lock;
 * the current locale can change while the program runs and is guarded by locale_lock. A lookup
 * goes from the locale through its parents to English, and translate gives back the key itself
 * when nothing is found. The free functions without a locale parameter read the current one, ask
 * the store and then fill the placeholders.
 */
#include "i18n.h"

#include <mutex>
#include <shared_mutex>

#include "i18n_pack.h"

#include <QByteArray>
#include <QString>

namespace i18n {

namespace tables {
// Generated from locales/ by the build (locales/CMakeLists.txt).
extern const std::string_view en;
extern const std::string_view ru;
}  // namespace tables

namespace {

std::shared_mutex locale_lock;
std::string current = "en";

// Goes through the text once, replacing each %{name} with the first argument of that name.
// Inserted values are not scanned again, so a "%{" inside a value stays as it is. An unknown name
// stays in the text: with n = 3, "%{n} of %{max}" becomes "3 of %{max}".
std::string fill(std::string_view text, const Arg* args, std::size_t count) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t open = text.find("%{", pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = text.find('}', open + 2);
        // An opening without a closing brace is no placeholder; the rest is copied unchanged after
        // the loop.
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + 2, close - open - 2);
        const Arg* found = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            if (args[i].first == name) {
                found = &args[i];
                break;
            }
        }
        out.append(text.substr(pos, open - pos));
        if (found) out.append(found->second);
        else out.append(text.substr(open, close + 1 - open));
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

std::string fill_placeholders(std::string_view text, std::initializer_list<Arg> args) {
    return fill(text, args.begin(), args.size());
}

std::string fill_placeholders(std::string_view text, const std::vector<Arg>& args) {
    return fill(text, args.data(), args.size());
}

std::string_view plural_category(std::string_view locale, std::int64_t n) {
    // The absolute value without overflowing at INT64_MIN.
    const std::uint64_t m = n < 0 ? 0 - std::uint64_t(n) : std::uint64_t(n);
    // Only the first two bytes are compared, so "ru-RU" follows the Russian rule too. It looks at
    // the last digits: 1 and 21 are "one", 3 and 22 are "few", 5, 11 and 112 are "many".
    if (locale.substr(0, 2) == "ru") {
        const auto mod10 = m % 10;
        const auto mod100 = m % 100;
        if (mod10 == 1 && mod100 != 11) return "one";
        if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14)) return "few";
        return "many";
    }
    // The sign is already gone, so -1 is "one" as well.
    return m == 1 ? "one" : "other";
}

std::optional<std::string> parent_locale(std::string_view locale) {
    const std::size_t dash = locale.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    // Cutting the last part can leave a trailing "-x", which only introduces what followed it, so
    // it goes too: "en-x-foo" gives "en", as "en-US" does. Each step makes the name shorter, so
    // the walk in try_translate ends.
    std::string_view rest = locale.substr(0, dash);
    while (rest.size() >= 2 && rest.substr(rest.size() - 2) == "-x") rest.remove_suffix(2);
    return std::string(rest);
}

bool Store::add_packed(std::string locale, std::string_view packed) {
    const auto entries = unpack_table(packed);
    // A pack that cannot be unpacked leaves the store as it was.
    if (!entries) return false;
    std::unordered_map<std::string, std::string> table;
    table.reserve(entries->size());
    // emplace keeps the first value if a key is repeated.
    for (const auto& [key, value] : *entries) table.emplace(key, value);
    add(std::move(locale), std::move(table));
    return true;
}

void Store::add(std::string locale, std::unordered_map<std::string, std::string> table) {
    // Replaces the whole table of a locale added before; the two are not merged.
    tables_[std::move(locale)] = std::move(table);
}

// The pointer leads into the store's own table and must not be kept longer than the store; null
// means the locale has no table.
const std::unordered_map<std::string, std::string>* Store::table(std::string_view locale) const {
    const auto it = tables_.find(std::string(locale));
    return it == tables_.end() ? nullptr : &it->second;
}

std::optional<std::string> Store::try_translate(std::string_view locale, std::string_view key) const {
    const std::string wanted(key);
    std::string name(locale);
    // A table that lacks the key does not end the search: "ru-RU" is tried first, then "ru", and
    // English after the loop.
    for (;;) {
        if (const auto* t = table(name)) {
            if (const auto it = t->find(wanted); it != t->end()) return it->second;
        }
        auto parent = parent_locale(name);
        if (!parent) break;
        name = std::move(*parent);
    }
    if (const auto* t = table("en")) {
        if (const auto it = t->find(wanted); it != t->end()) return it->second;
    }
    return std::nullopt;
}

std::string Store::translate(std::string_view locale, std::string_view key) const {
    if (auto text = try_translate(locale, key)) return std::move(*text);
    return std::string(key);
}

std::string Store::translate_plural(std::string_view locale, std::string_view key, std::int64_t n) const {
    const std::string_view category = plural_category(locale, n);
    // The count keeps its sign, so -1 takes the "one" form but is shown as "-1".
    const std::string count = std::to_string(n);
    std::string text = fill_placeholders(translate(locale, std::string(key) + "." + std::string(category)),
                                         {{"n", count}});
    // A missing form comes back as its own key, which contains the family's key.
    if (category != "other" && text.find(key) != std::string::npos) {
        // In Russian, n = 5 asks for the key with ".many" first and comes here for ".other" when
        // that form is not found.
        text = fill_placeholders(translate(locale, std::string(key) + ".other"), {{"n", count}});
    }
    return text;
}

std::vector<std::string> Store::keys(std::string_view locale) const {
    std::vector<std::string> out;
    if (const auto* t = table(locale)) {
        out.reserve(t->size());
        for (const auto& [key, value] : *t) out.push_back(key);
    }
    return out;
}

// Matches the exact name without walking to parents, so "ru-RU" gives an empty view.
std::string_view packed_table(std::string_view locale) {
    if (locale == "en") return tables::en;
    if (locale == "ru") return tables::ru;
    return {};
}

const Store& store() {
    // Registered once, at the first lookup from any thread; later callers wait for it.
    static const Store instance = [] {
        Store s;
        s.add_packed("en", tables::en);
        s.add_packed("ru", tables::ru);
        return s;
    }();
    return instance;
}

void set_current_locale(std::string_view locale) {
    std::unique_lock guard(locale_lock);
    current = std::string(locale);
}

std::string current_locale() {
    std::shared_lock guard(locale_lock);
    // Returns a copy made under the lock, since a reference would be read after the lock is
    // released.
    return current;
}

std::optional<std::string> try_translate(std::string_view locale, std::string_view key) {
    return store().try_translate(locale, key);
}

// The locale is copied before the lookup starts, so a change made meanwhile affects later calls
// only.
std::string translate(std::string_view key) { return store().translate(current_locale(), key); }

std::string translate_with(std::string_view key, std::initializer_list<Arg> args) {
    return fill_placeholders(translate(key), args);
}

// For callers that know the number of arguments only at run time.
std::string translate_with(std::string_view key,
                           const std::vector<std::pair<std::string, std::string>>& args) {
    std::vector<Arg> views;
    views.reserve(args.size());
    for (const auto& [name, value] : args) views.emplace_back(name, value);
    return fill_placeholders(translate(key), views);
}

std::string translate_plural(std::string_view key, std::int64_t n) {
    return store().translate_plural(current_locale(), key, n);
}

}  // namespace i18n

namespace i18n {

std::string startup_locale(const std::optional<std::string>& preference, const char* lang) {
    // A stored preference wins and is returned as it is, without a check that a table exists for
    // it.
    if (preference) return *preference;
    if (!lang) return "en";
    const std::string_view value(lang);
    // Only the first two bytes matter, but the whole value must be text.
    const QByteArray bytes(value.data(), qsizetype(value.size()));
    // Decoding replaces invalid bytes, so bad input does not survive the round trip and falls back
    // to English.
    if (QString::fromUtf8(bytes).toUtf8() != bytes) return "en";
    // "ru_RU.UTF-8" gives "ru" and "de_DE.UTF-8" gives "en".
    return value.substr(0, 2) == "ru" ? "ru" : "en";
}

}  // namespace i18n

namespace i18n {
// Needs an exact match, unlike startup_locale: "ru-RU" gives "en" here.
std::string account_locale(std::string_view locale) { return locale == "ru" ? "ru" : "en"; }
}  // namespace i18n
