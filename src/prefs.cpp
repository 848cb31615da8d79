/*
 * Keeps a preferences record in memory and mirrors it to a JSON file. A store loads the record
 * when constructed; readers get copies under `lock_`, while the setters of single preferences go
 * through `change`, which edits the record in place and then starts a detached save thread.
 * Loading is all or nothing: one bad value under a known key discards the whole record in favour
 * of defaults. `writer_lock_` puts the writes in sequence, and `pending_` counts unfinished saves
 * so that the destructor can wait for the threads, which hold a plain `this`.
 */
#include "prefs.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "files.h"
#include "i18n.h"
#include "i18n_qml.h"
#include "report.h"
#include "sdk/json.h"
#include "xdg.h"

namespace prefs {

namespace {

using Json = sdk::Json;

constexpr std::string_view read_action = "read the desktop preferences";
constexpr std::string_view save_action = "save the desktop preferences";

// Accepts non-negative whole numbers up to 4294967295. The parser types -1 as signed and 100.0 as
// floating point, so both are refused, as is 4294967296, which would otherwise wrap to 0.
std::optional<std::uint32_t> as_u32(const Json& value) {
    if (!value.is_number_unsigned()) return std::nullopt;
    const auto n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return std::uint32_t(n);
}

// The shortest decimal text of the float, read back as a double, so that 0.1f is written as
// 0.1 and not as 0.10000000149011612.
double float_for_json(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

// Parses with a check that no object repeats a key; nlohmann keeps the last value silently.
std::optional<Json> parse_strict(std::string_view text) {
    // One set of keys per object still open, innermost last, so a key may recur at different
    // depths: {"a":1,"b":{"a":2}} passes, {"a":1,"a":2} does not.
    std::vector<std::set<std::string>> seen;
    bool repeated = false;
    Json::parser_callback_t check = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            seen.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            if (!seen.empty()) seen.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!seen.empty() && !seen.back().insert(parsed.get<std::string>()).second) {
                repeated = true;
            }
            break;
        default:
            break;
        }
        // Keeps the parsed element; returning false would drop it from the result. The callback
        // merely observes, and a repeat is judged after parsing.
        return true;
    };
    // Without exceptions, a syntax error comes back as a discarded value, tested next.
    Json value = Json::parse(text.begin(), text.end(), check, /*allow_exceptions=*/false);
    if (value.is_discarded() || repeated) return std::nullopt;
    return value;
}

}  // namespace

BoardViewMode Prefs::board_view(std::string_view board_key) const {
    const auto it = board_views.find(std::string(board_key));
    if (it == board_views.end()) return BoardViewMode::Kanban;
    if (it->second == "list") return BoardViewMode::List;
    if (it->second == "table") return BoardViewMode::Table;
    return BoardViewMode::Kanban;
}

std::string_view board_view_name(BoardViewMode mode) {
    switch (mode) {
    case BoardViewMode::List:
        return "list";
    case BoardViewMode::Table:
        return "table";
    case BoardViewMode::Kanban:
        break;
    }
    return "kanban";
}

std::string to_json_text(const Prefs& p) {
    Json json = Json::object();
    json["is_rail_expanded"] = p.is_rail_expanded;
    json["task_panel_width"] = float_for_json(p.task_panel_width);
    json["opens_tasks_full"] = p.opens_tasks_full;
    json["theme"] = p.theme;
    json["locale"] = p.locale ? Json(*p.locale) : Json(nullptr);
    json["interface_scale"] = p.interface_scale;
    json["is_low_vision"] = p.is_low_vision;
    Json views = Json::object();
    for (const auto& [key, mode] : p.board_views) views[key] = mode;
    json["board_views"] = std::move(views);
    json["has_seen_zen_hint"] = p.has_seen_zen_hint;
    json["cache_limit_gb"] = p.cache_limit_gb;
    json["auto_original_mb"] = p.auto_original_mb;
    return json.dump(2);
}

std::optional<Prefs> from_json_text(std::string_view text) {
    const auto json = parse_strict(text);
    if (!json || !json->is_object()) return std::nullopt;
    Prefs p;
    for (const auto& [key, value] : json->items()) {
        if (key == "is_rail_expanded" || key == "opens_tasks_full" || key == "is_low_vision" ||
            key == "has_seen_zen_hint") {
            if (!value.is_boolean()) return std::nullopt;
            const bool flag = value.get<bool>();
            if (key == "is_rail_expanded") p.is_rail_expanded = flag;
            else if (key == "opens_tasks_full") p.opens_tasks_full = flag;
            else if (key == "is_low_vision") p.is_low_vision = flag;
            else p.has_seen_zen_hint = flag;
        } else if (key == "task_panel_width") {
            if (!value.is_number()) return std::nullopt;
            const double width = value.get<double>();
            // A double such as 1e39 is valid JSON but outside float's range, where the conversion
            // below is undefined. The negated form also refuses NaN, which fails every comparison.
            if (!(std::abs(width) <= double(std::numeric_limits<float>::max()))) return std::nullopt;
            p.task_panel_width = float(width);
        } else if (key == "theme") {
            if (!value.is_string()) return std::nullopt;
            p.theme = value.get<std::string>();
        } else if (key == "locale") {
            if (value.is_null()) p.locale.reset();
            else if (value.is_string()) p.locale = value.get<std::string>();
            else return std::nullopt;
        } else if (key == "interface_scale" || key == "cache_limit_gb" ||
                   key == "auto_original_mb") {
            const auto n = as_u32(value);
            if (!n) return std::nullopt;
            if (key == "interface_scale") p.interface_scale = *n;
            else if (key == "cache_limit_gb") p.cache_limit_gb = *n;
            else p.auto_original_mb = *n;
        } else if (key == "board_views") {
            if (!value.is_object()) return std::nullopt;
            for (const auto& [board, mode] : value.items()) {
                // One entry that is not text rejects the whole file. Unknown texts are kept as
                // they are, so they survive the next save and read as kanban.
                if (!mode.is_string()) return std::nullopt;
                p.board_views[board] = mode.get<std::string>();
            }
        }
        // Keys the record does not know are skipped.
    }
    return p;
}

std::optional<std::filesystem::path> path() {
    const auto config = xdg::config_home();
    if (!config) return std::nullopt;
    return *config / xdg::app_folder / "desktop.json";
}

Prefs load(const std::optional<std::filesystem::path>& file) {
    // Without a path the store still works, in memory alone: `save` returns early too.
    if (!file) return {};
    const auto bytes = files::read_all(*file);
    if (!bytes) {
        // A missing file is the normal state before the first save, so it is not reported.
        if (bytes.error() != std::errc::no_such_file_or_directory) report::report_failure(read_action, bytes.error());
        return {};
    }
    return from_json_text(*bytes).value_or(Prefs{});
}

// `file_` is declared before `prefs_` and so is initialised first; `load` reads the member because
// the parameter has already been moved from. Swapping the declarations would break this.
Store::Store(std::optional<std::filesystem::path> file)
    : file_(std::move(file)), prefs_(load(file_)) {}

Store::~Store() { wait_for_saves(); }

Prefs Store::current() const {
    std::lock_guard guard(lock_);
    return prefs_;
}

void Store::replace(const Prefs& prefs) {
    {
        std::lock_guard guard(lock_);
        prefs_ = prefs;
    }
    spawn_save();
}

void Store::change(const std::function<void(Prefs&)>& change) {
    {
        std::lock_guard guard(lock_);
        // Runs with `lock_` held, and the mutex is not recursive: a callback that calls `current`,
        // `replace` or `change` on this store would deadlock.
        change(prefs_);
    }
    spawn_save();
}

void Store::spawn_save() {
    {
        std::lock_guard guard(pending_lock_);
        // Counted before the thread exists, so a `wait_for_saves` straight after a change cannot
        // miss its save.
        ++pending_;
    }
    std::thread([this] {
        save();
        std::lock_guard guard(pending_lock_);
        --pending_;
        // Notifying under the lock keeps the store alive through this call: a destructor waiting
        // for zero cannot go on until the guard is released.
        pending_done_.notify_all();
    }).detach();
}

void Store::save() {
    // Held for the whole write, whereas `lock_` is taken just for the copy, so readers do not wait
    // for the disk. The order is `writer_lock_`, then `lock_`; taking them the other way round
    // elsewhere could deadlock.
    std::lock_guard writer(writer_lock_);
    if (!file_) return;
    // Taken after the writer lock: the last save to run writes the newest record.
    const Prefs snapshot = current();
    if (const auto error = files::write_file(*file_, to_json_text(snapshot))) {
        report::report_failure(save_action, error);
    }
}

void Store::wait_for_saves() {
    std::unique_lock guard(pending_lock_);
    // Returns at once when nothing is pending. Saves started during the wait are waited for as
    // well, since the count must reach zero.
    pending_done_.wait(guard, [this] { return pending_ == 0; });
}

Store& store() {
    // Made once, by whichever thread comes first; the others wait for the load.
    static Store instance(path());
    return instance;
}

Prefs current() { return store().current(); }
void replace(const Prefs& prefs) { store().replace(prefs); }
void spawn_save() { store().spawn_save(); }

void store_theme(std::string theme) {
    // Capturing the parameter by reference and moving from it is sound because `change` runs the
    // callback before it returns; the save thread never sees the lambda.
    store().change([&](Prefs& p) { p.theme = std::move(theme); });
}
void set_locale(std::string locale) {
    store().change([&](Prefs& p) { p.locale = std::move(locale); });
}
void set_board_view(std::string board_key, BoardViewMode mode) {
    store().change(
        [&](Prefs& p) { p.board_views[std::move(board_key)] = std::string(board_view_name(mode)); });
}
void set_task_panel_width(std::int64_t width) {
    // Whole numbers up to 16777216 convert to float exactly; larger ones may be rounded.
    store().change([&](Prefs& p) { p.task_panel_width = float(width); });
}
void set_opens_tasks_full(bool value) {
    store().change([&](Prefs& p) { p.opens_tasks_full = value; });
}
void mark_zen_hint_seen() {
    store().change([](Prefs& p) { p.has_seen_zen_hint = true; });
}
void store_interface_scale(std::uint32_t percent) {
    store().change([&](Prefs& p) { p.interface_scale = percent; });
}
void store_low_vision(bool value) {
    store().change([&](Prefs& p) { p.is_low_vision = value; });
}
void update(void (*updater)(Prefs&, std::uint32_t), std::uint32_t value) {
    store().change([&](Prefs& p) { updater(p, value); });
}

}  // namespace prefs

namespace prefs {

void set_language(std::string locale) {
    // Passed as a copy, since `locale` is needed again below. The new locale is made current
    // before the notification, so views that look their texts up in response find the new
    // language.
    set_locale(locale);
    i18n::set_current_locale(locale);
    i18n::I18n::instance()->notify_changed();
}

}  // namespace prefs
