#pragma once

// Interface texts in English and Russian.
//
// LOOKING A TEXT UP (any thread):
//   i18n::translate("auth.sign_in")                               -> "Sign in in the browser"
//   i18n::translate_with("auth.waiting", {{"code", code}})        -> "... Code: WXYZ-1234"
//   i18n::translate_plural("projects.tasks", 5)                   -> "5 задач" in Russian
// A key missing everywhere comes back as the key itself. translate_plural takes the family's
// name (without ".one"/".few"/".many"/".other") and fills only "%{n}".
// Always write the key as a string literal in the call: a test scans the sources for
// translate("…"), translate_with("…"), translate_plural("…") and I18n.texts["…"] / I18n.plurals["…"]
// in QML and checks that every such key exists in both languages.
//
// ADDING TEXTS: each area owns one file per language, locales/en/<family>.json and
// locales/ru/<family>.json (for example locales/en/board.json). A file is a JSON object,
// either flat ({"board.column_new": "New column"}) or nested
// ({"board": {"column_new": "New column"}}); both give the key "board.column_new". Plural
// families are keys ending in .one/.few/.many/.other ("many" may be left out: Russian then
// uses ".other"). Placeholders are written "%{name}". The build packs every file into the two
// tables; it fails when a key is given twice (in one file or across files), when a key exists
// in one language only, or when the two languages use different placeholder names.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace i18n {

using Arg = std::pair<std::string_view, std::string_view>;

std::string translate(std::string_view key);
std::string translate_with(std::string_view key, std::initializer_list<Arg> args);
std::string translate_with(std::string_view key, const std::vector<std::pair<std::string, std::string>>& args);
std::string translate_plural(std::string_view key, std::int64_t n);
std::optional<std::string> try_translate(std::string_view locale, std::string_view key);

void set_current_locale(std::string_view locale);

// The interface language at start-up: the preference when it holds a text (even an empty one),
// else "ru" when LANG is valid text beginning with "ru" (case-sensitive), else "en".
std::string startup_locale(const std::optional<std::string>& preference, const char* lang);

// The locale stored in the user's account for a chosen language: "ru" for exactly "ru", else "en".
std::string account_locale(std::string_view locale);
std::string current_locale();

// Replaces every "%{name}" whose name is among the arguments; others stay as written. The
// replacement is not scanned again.
std::string fill_placeholders(std::string_view text, std::initializer_list<Arg> args);
std::string fill_placeholders(std::string_view text, const std::vector<Arg>& args);

// "one", "few" or "many" for locales beginning with "ru"; "one" or "other" for the rest.
std::string_view plural_category(std::string_view locale, std::int64_t n);

// The locale one step up the fallback chain: cut at the last "-", then drop every trailing
// "-x". Nothing when the locale has no "-".
std::optional<std::string> parent_locale(std::string_view locale);

// The translation store: locale name -> key -> text, and the current locale ("en" until set).
// The functions above use one Store holding the built-in tables; tests make their own.
class Store {
public:
    // Adds a packed table under the locale's name; false when the table is malformed.
    bool add_packed(std::string locale, std::string_view packed);
    void add(std::string locale, std::unordered_map<std::string, std::string> table);

    std::optional<std::string> try_translate(std::string_view locale, std::string_view key) const;
    std::string translate(std::string_view locale, std::string_view key) const;
    std::string translate_plural(std::string_view locale, std::string_view key, std::int64_t n) const;

    // Every key of a locale's own table (no fallback).
    std::vector<std::string> keys(std::string_view locale) const;

private:
    const std::unordered_map<std::string, std::string>* table(std::string_view locale) const;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> tables_;
};

// The process-wide store with the built-in "en" and "ru" tables, registered on first use.
const Store& store();

// The packed built-in tables (generated from locales/ at build time).
std::string_view packed_table(std::string_view locale);

}  // namespace i18n
