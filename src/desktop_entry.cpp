/*
 * Puts an AppImage into the user's desktop: install_appimage_entry takes the image's path from the
 * environment, write_desktop_entry writes the icon and then the entry, and both files go through
 * write_if_changed, which compares before it writes. The entry's text is built in memory by
 * desktop_entry_text. A failure travels back as text in an optional, where an empty optional means
 * success, and install_appimage_entry is where it gets reported.
 */
#include "desktop_entry.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "deep_link.h"
#include "files.h"
#include "i18n.h"
#include "report.h"
#include "xdg.h"

namespace deep_link {

namespace {

// Bytes that are not valid UTF-8 become U+FFFD, as in every text written into the entry.
std::string lossy_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[pos]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as
        // 0x80 or 0xFF.
        std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || pos + length > bytes.size() || !is_valid_utf8(bytes.substr(pos, length))) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character after a broken one survives: C3 41
            // gives U+FFFD and then "A".
            ++pos;
            continue;
        }
        out.append(bytes.substr(pos, length));
        pos += length;
    }
    return out;
}

}  // namespace

std::string_view app_icon_png() {
    // Read once and kept for the program's life, because the returned view points into it. If the
    // resource cannot be opened, the view is empty.
    static const QByteArray bytes = [] {
        QFile file(QStringLiteral(":/vuro/app/vuro.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return {bytes.constData(), std::size_t(bytes.size())};
}

std::optional<std::filesystem::path> data_dir() { return xdg::data_home(); }

std::string quote_exec(std::string_view path) {
    std::string quoted = "\"";
    for (const char c : lossy_text(path)) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A lone "%" would be taken for a field code by the launcher.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // This pass also doubles the backslashes added above, since a reader of the entry undoes
    // string escapes before it reads the quoting. The path a$b becomes "a\$b" and then "a\\$b"; a
    // backslash in the path ends up as four.
    std::string escaped;
    escaped.reserve(quoted.size());
    for (const char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string desktop_entry_text(std::string_view appimage, std::string_view icon_path,
                               std::string_view comment) {
    std::string one_line_comment(comment);
    for (char& c : one_line_comment) {
        // A line break would end the Comment value and start a new line in the entry.
        if (c == '\n') c = ' ';
    }
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Vuro\n";
    text += "Comment=" + one_line_comment + "\n";
    // The field code stays outside quote_exec, which would double its percent sign; the launcher
    // puts the opened link in its place.
    text += "Exec=" + quote_exec(appimage) + " %u\n";
    text += "TryExec=" + lossy_text(appimage) + "\n";
    text += "Icon=" + lossy_text(icon_path) + "\n";
    text += "Categories=Office;\n";
    text += "Terminal=false\n";
    text += "StartupWMClass=vuro\n";
    text += "MimeType=x-scheme-handler/vuro;\n";
    return text;
}

std::optional<std::string> write_if_changed(const std::filesystem::path& file, std::string_view bytes) {
    // A file that cannot be read, a missing one included, counts as changed and is written.
    if (const auto existing = files::read_all(file); existing && *existing == bytes) return std::nullopt;
    if (const auto error = files::write_file(file, bytes)) return report::os_error_text(error.value());
    return std::nullopt;
}

std::optional<std::string> write_desktop_entry(const std::string& appimage) {
    const auto dir = data_dir();
    if (!dir) return std::string("neither XDG_DATA_HOME nor HOME is set");
    const auto icon = *dir / "icons/hicolor/512x512/apps/vuro.png";
    // A failed icon returns here, before an entry that names it is written.
    if (auto error = write_if_changed(icon, app_icon_png())) return error;
    // The comment is in the current locale, so the entry may be rewritten after the language
    // changes.
    const std::string entry = desktop_entry_text(appimage, icon.native(), i18n::translate("auth.title"));
    return write_if_changed(*dir / "applications/vuro.desktop", entry);
}

void install_appimage_entry() {
    const char* appimage = std::getenv("APPIMAGE");
    if (!appimage) return;
    if (auto error = write_desktop_entry(appimage)) {
        report::report_failure("Installing the AppImage desktop entry", *error);
    }
}

}  // namespace deep_link
