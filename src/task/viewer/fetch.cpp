#include "task/viewer/fetch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "attachment_cache/store.h"
#include "bridge.h"
#include "xdg.h"

namespace task::viewer {
namespace {

// Appends `bytes` as UTF-8, each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            out.push_back(char(lead));
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        std::size_t valid = length == 0 ? 0 : 1;
        if (length) {
            for (std::size_t k = 1; k < length && i + k < size; ++k) {
                const unsigned char next = data[i + k];
                const unsigned char lo = k == 1 ? low : 0x80;
                const unsigned char hi = k == 1 ? high : 0xBF;
                if (next < lo || next > hi) break;
                ++valid;
            }
        }
        if (length && valid == length) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // The lead and the continuation bytes that fitted it make one replaced sequence.
            out.append("\xEF\xBF\xBD");
            i += std::max<std::size_t>(valid, 1);
        }
    }
    return out;
}

std::string system_error_text(int error) { return std::generic_category().message(error); }

// "$HOME/x" and "/x" as user-dirs.dirs writes them; other forms are not a folder, and neither is
// "$HOME/x" without a home folder.
std::optional<std::filesystem::path> user_dir_value(std::string_view value,
                                                    const std::optional<std::filesystem::path>& home) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            text.push_back(value[++i]);
            continue;
        }
        text.push_back(value[i]);
    }
    if (text.starts_with("$HOME")) {
        std::string rest = text.substr(5);
        if (!home || (!rest.empty() && rest.front() != '/')) return std::nullopt;
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        return rest.empty() ? *home : *home / rest;
    }
    if (text.starts_with('/')) return std::filesystem::path(text);
    return std::nullopt;
}

}  // namespace

Result<TextRead> read_text(const std::filesystem::path& path) {
    // Each error is taken right after the call that failed: a stream would not keep errno.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failure::caused("open " + path.string(), system_error_text(errno));
    std::string bytes(read_text_limit, '\0');
    std::size_t count = 0;
    int read_error = 0;
    while (count < read_text_limit) {
        const ssize_t got = ::read(fd, bytes.data() + count, read_text_limit - count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read_error = errno;
            break;
        }
        if (got == 0) break;
        count += std::size_t(got);
    }
    ::close(fd);
    if (read_error != 0) return Failure::caused("read " + path.string(), system_error_text(read_error));
    const bool cut = count > shown_text_limit;
    bytes.resize(std::min(count, shown_text_limit));
    return TextRead{valid_utf8(bytes), cut};
}

QCoro::Task<Result<TextRead>> read_text_task(std::string path) { co_return read_text(path); }

std::optional<std::filesystem::path> downloads_folder(const std::optional<std::filesystem::path>& config_home,
                                                      const std::optional<std::filesystem::path>& home) {
    std::optional<std::filesystem::path> found;
    if (config_home) {
        std::ifstream file(*config_home / "user-dirs.dirs");
        std::string line;
        while (std::getline(file, line)) {
            std::string_view text(line);
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
            constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
            if (!text.starts_with(key)) continue;
            text.remove_prefix(key.size());
            while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
                text.remove_suffix(1);
            if (text.size() < 2 || text.front() != '"' || text.back() != '"') continue;
            // A later line overrides an earlier one, as the shell that reads the file would.
            if (auto value = user_dir_value(text.substr(1, text.size() - 2), home)) found = value;
        }
    }
    return found ? found : home;
}

DotNames dot_names_for(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home) {
    if (!home) return DotNames::Keep;
    const auto plain = [](const std::filesystem::path& path) {
        auto normal = path.lexically_normal();
        if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
            normal = normal.parent_path();
        return normal;
    };
    if (plain(folder) == plain(*home)) return DotNames::Shown;
    std::error_code error;
    return std::filesystem::equivalent(folder, *home, error) && !error ? DotNames::Shown : DotNames::Keep;
}

std::filesystem::path free_download_path(const std::filesystem::path& folder, std::string_view file_name,
                                         DotNames dots) {
    using attachment_cache::store::max_name_bytes;
    // In the home folder itself the uploader's name never makes a hidden file (a shell's startup
    // file, say): a leading dot gets a visible "_" before it, and stays part of the stem.
    std::string clean = attachment_cache::store::clean_name(file_name);
    const bool shown = dots == DotNames::Shown && clean.starts_with('.');
    if (shown) clean = "_" + attachment_cache::store::clean_name(file_name, max_name_bytes - 1);
    const std::size_t first_split = shown ? 1 : 0;
    const auto dot = clean.rfind('.');
    for (std::uint64_t n = 0;; ++n) {
        const std::string counter = " (" + std::to_string(n) + ")";
        // An extension that leaves no room for the counter is kept as part of the stem.
        const bool splits =
            dot != std::string::npos && dot > first_split && clean.size() - dot + counter.size() < max_name_bytes;
        const std::string extension = splits ? clean.substr(dot) : std::string();
        // The stem is shortened (on a character boundary) so that the name stays a valid one.
        const std::string stem = attachment_cache::store::cap_name(splits ? clean.substr(0, dot) : clean,
                                                                   max_name_bytes - counter.size() - extension.size());
        const std::string name = n == 0 ? clean : stem + counter + extension;
        const auto candidate = folder / name;
        std::error_code error;
        const auto status = std::filesystem::symlink_status(candidate, error);
        if (error || status.type() == std::filesystem::file_type::not_found) return candidate;
    }
}

Result<std::string> save_copy(const std::filesystem::path& source, const std::filesystem::path& folder,
                              std::string_view file_name, DotNames dots) {
    QFile input(QString::fromStdString(source.string()));
    // A source that cannot be read is a copy that failed: it names the copy it would have made.
    if (!input.open(QIODevice::ReadOnly))
        return Failure::caused("copy into " + free_download_path(folder, file_name, dots).string(),
                               input.errorString().toStdString());
    // The free name is created exclusively: one that another program took meanwhile moves on.
    std::filesystem::path target;
    QFile output;
    for (int attempt = 0;; ++attempt) {
        target = free_download_path(folder, file_name, dots);
        output.setFileName(QString::fromStdString(target.string()));
        if (output.open(QIODevice::WriteOnly | QIODevice::NewOnly)) break;
        std::error_code error;
        const bool taken = std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found;
        if (!taken || attempt > 1000)
            return Failure::caused("copy into " + target.string(), output.errorString().toStdString());
    }
    std::vector<char> buffer(256 * 1024);
    const auto fail = [&](const QString& why) -> Result<std::string> {
        output.close();
        output.remove();
        return Failure::caused("copy into " + target.string(), why.toStdString());
    };
    for (;;) {
        const qint64 got = input.read(buffer.data(), qint64(buffer.size()));
        if (got < 0) return fail(input.errorString());
        if (got == 0) break;
        if (output.write(buffer.data(), got) != got) return fail(output.errorString());
    }
    if (!output.flush()) return fail(output.errorString());
    output.setPermissions(input.permissions());
    // A close can still fail (a network file system writes back only then): the copy is not
    // whole, and is no copy.
    output.close();
    if (output.error() != QFileDevice::NoError) return fail(output.errorString());
    return target.string();
}

QCoro::Task<Result<std::string>> save_to_downloads(std::string source, std::string file_name) {
    const auto home = xdg::home();
    const auto folder = downloads_folder(xdg::config_home(), home);
    if (!folder) co_return Failure("no Downloads folder");
    // The copy of a large original is blocking file work: it runs on the blocking pool, so the
    // network thread this task runs on goes on serving requests meanwhile.
    const DotNames dots = dot_names_for(*folder, home);
    QFuture<Result<std::string>> copying = QtConcurrent::run(
        bridge::blocking_pool(), [source = std::move(source), target = *folder, name = std::move(file_name), dots] {
            return save_copy(source, target, name, dots);
        });
    Result<std::string> saved = co_await copying;
    co_return saved;
}

bool open_local(const std::filesystem::path& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

void show_in_folder(const std::filesystem::path& file, std::function<void(bool shown)> done, OpenLocal open_folder) {
    const auto folder = file.parent_path();
    const auto fall_back = [done, open_folder, folder] { done(open_folder(folder)); };
    auto bus = QDBusConnection::sessionBus();
    const QString name = QStringLiteral("org.freedesktop.FileManager1");
    if (!bus.isConnected()) {
        fall_back();
        return;
    }
    // Asked without looking up the name first: the bus starts an activatable file manager, and
    // a name nobody owns comes back as an error. Nothing here waits on the bus in the UI thread.
    auto message = QDBusMessage::createMethodCall(name, QStringLiteral("/org/freedesktop/FileManager1"), name,
                                                  QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    message << QStringList{uri} << QString();
    constexpr int show_timeout_ms = 5000;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, show_timeout_ms), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, done, fall_back] {
        watcher->deleteLater();
        if (watcher->isError()) fall_back();
        else done(true);
    });
}

}  // namespace task::viewer
