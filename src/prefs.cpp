#include "prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "i18n.h"
#include "i18n_qml.h"
#include "report.h"
#include "sdk/json.h"

namespace prefs {

namespace {

using Json = sdk::Json;

constexpr std::string_view read_action = "read the desktop preferences";
constexpr std::string_view save_action = "save the desktop preferences";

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
        return true;
    };
    Json value = Json::parse(text.begin(), text.end(), check, /*allow_exceptions=*/false);
    if (value.is_discarded() || repeated) return std::nullopt;
    return value;
}

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<std::filesystem::path> home_dir() {
    if (auto home = env("HOME"); home && !home->empty()) return std::filesystem::path(*home);
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

// Writes the bytes to a temporary file beside the target and renames it over the target, so a
// crash or a full disk never leaves half a file behind.
std::error_code write_atomically(const std::filesystem::path& file, std::string_view bytes) {
    std::string temp_template = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX"));
    int fd = ::mkostemp(temp_template.data(), O_CLOEXEC);
    if (fd < 0) return report::last_os_error();
    // mkostemp makes 0600; the file should carry the usual 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    std::error_code error;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = report::last_os_error();
            break;
        }
        data += n;
        left -= std::size_t(n);
    }
    if (!error && ::fsync(fd) != 0) error = report::last_os_error();
    if (::close(fd) != 0 && !error) error = report::last_os_error();
    if (!error && ::rename(temp_template.c_str(), file.c_str()) != 0) {
        error = report::last_os_error();
    }
    if (error) ::unlink(temp_template.c_str());
    return error;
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
                if (!mode.is_string()) return std::nullopt;
                p.board_views[board] = mode.get<std::string>();
            }
        }
        // Keys the record does not know are skipped.
    }
    return p;
}

std::optional<std::filesystem::path> path() {
    std::optional<std::filesystem::path> config;
    if (auto xdg = env("XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        config = std::filesystem::path(*xdg);
    } else if (auto home = home_dir()) {
        config = *home / ".config";
    }
    if (!config) return std::nullopt;
    return *config / "vuro" / "desktop.json";
}

Prefs load(const std::optional<std::filesystem::path>& file) {
    if (!file) return {};
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) report::report_failure(read_action, report::last_os_error());
        return {};
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const auto error = report::last_os_error();
            ::close(fd);
            report::report_failure(read_action, error);
            return {};
        }
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return from_json_text(bytes).value_or(Prefs{});
}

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
        change(prefs_);
    }
    spawn_save();
}

void Store::spawn_save() {
    {
        std::lock_guard guard(pending_lock_);
        ++pending_;
    }
    std::thread([this] {
        save();
        std::lock_guard guard(pending_lock_);
        --pending_;
        pending_done_.notify_all();
    }).detach();
}

void Store::save() {
    std::lock_guard writer(writer_lock_);
    if (!file_) return;
    // Taken after the writer lock: the last save to run writes the newest record.
    const Prefs snapshot = current();
    std::error_code error;
    std::filesystem::create_directories(file_->parent_path(), error);
    if (error) {
        report::report_failure(save_action, error);
        return;
    }
    if (auto write_error = write_atomically(*file_, to_json_text(snapshot))) {
        report::report_failure(save_action, write_error);
    }
}

void Store::wait_for_saves() {
    std::unique_lock guard(pending_lock_);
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
    set_locale(locale);
    i18n::set_current_locale(locale);
    i18n::I18n::instance()->notify_changed();
}

}  // namespace prefs
