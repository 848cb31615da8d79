#pragma once

// The user's local preferences: one record for the process, kept in
// <config>/vuro/desktop.json. Read by copy, changed through one setter per concern; every change
// is written back by a short-lived thread of its own, so no caller ever waits for the disk.
//
//   const prefs::Prefs p = prefs::current();          // first call loads the file
//   prefs::store_theme("dark");                       // changes the record, saves in background
//   prefs::update([](prefs::Prefs& p, std::uint32_t v) { p.cache_limit_gb = v; }, 20);
//
// A missing, unreadable or invalid file (wrong types, trailing text, a key given twice) gives
// the defaults and is left untouched until the user changes something. Saves go through a
// temporary file in the same folder and a rename, so the file is never torn.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace prefs {

enum class BoardViewMode { Kanban, List, Table };

struct Prefs {
    bool is_rail_expanded = true;
    float task_panel_width = 680.0f;
    bool opens_tasks_full = false;
    std::string theme = "system";
    std::optional<std::string> locale;
    std::uint32_t interface_scale = 100;
    bool is_low_vision = false;
    std::map<std::string, std::string> board_views;  // board key -> "kanban" | "list" | "table"
    bool has_seen_zen_hint = false;
    std::uint32_t cache_limit_gb = 15;
    std::uint32_t auto_original_mb = 5;

    // "list" and "table" are those modes; anything else, a missing entry included, is kanban.
    BoardViewMode board_view(std::string_view board_key) const;

    bool operator==(const Prefs&) const = default;
};

// The file's exact text: two-space indent, keys in field order, no newline at the end.
std::string to_json_text(const Prefs& prefs);
// The record in a file's bytes; nothing when they are not a valid record (not JSON, trailing
// text, a wrong type, a key given twice). Missing keys take defaults; unknown keys are skipped.
std::optional<Prefs> from_json_text(std::string_view text);

std::string_view board_view_name(BoardViewMode mode);

// <config>/vuro/desktop.json, where <config> is XDG_CONFIG_HOME when absolute, else
// <home>/.config; nothing without either.
std::optional<std::filesystem::path> path();

// One record and its file. The process-wide functions below use one Store at path(); tests
// make their own.
class Store {
public:
    explicit Store(std::optional<std::filesystem::path> file);
    ~Store();

    Prefs current() const;
    void replace(const Prefs& prefs);
    // Runs `change` on the record under the lock, then saves in the background.
    void change(const std::function<void(Prefs&)>& change);
    // Starts a save thread: it writes the newest record at the time it runs.
    void spawn_save();
    // The body of a save thread.
    void save();
    // Blocks until every save started so far has finished.
    void wait_for_saves();
    const std::optional<std::filesystem::path>& file() const { return file_; }

private:
    std::optional<std::filesystem::path> file_;
    mutable std::mutex lock_;  // "preferences lock"
    Prefs prefs_;
    std::mutex writer_lock_;  // "preferences writer lock": one save at a time
    std::mutex pending_lock_;
    std::condition_variable pending_done_;
    int pending_ = 0;
};

// Reads the file; never fails (defaults on any problem; read errors other than a missing
// file are reported as "read the desktop preferences").
Prefs load(const std::optional<std::filesystem::path>& file);

// The process-wide store, made on first use (loading the file).
Store& store();

Prefs current();
void replace(const Prefs& prefs);
void spawn_save();

void store_theme(std::string theme);
void set_locale(std::string locale);
void set_board_view(std::string board_key, BoardViewMode mode);
void set_task_panel_width(std::int64_t width);
void set_opens_tasks_full(bool value);
void mark_zen_hint_seen();
// Store only; the appearance code applies them after storing.
void store_interface_scale(std::uint32_t percent);
void store_low_vision(bool value);
void update(void (*updater)(Prefs&, std::uint32_t), std::uint32_t value);

// The language choice of the general settings, on this machine: stores the preference, makes the
// locale current and has every view look its texts up again (i18n::I18n::changed). The settings then
// send the account's locale to the server themselves: i18n::account_locale(locale).
void set_language(std::string locale);

}  // namespace prefs
