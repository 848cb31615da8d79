/*
 * Exercises AppAssets, the lookup that serves the program's own icons, logos and pictures, and
 * falls back to an optional second asset set when it has no file of its own. A fake kit records
 * what it is asked for, so a test can tell which side answered. Other tests compare the listing
 * with the icon name table, scan the sources for icon names, and decode the pictures and fonts
 * instead of only checking that bytes came back. The tests read the source tree through
 * test_support::source_dir(), so that tree must be present when they run.
 */
#include <QtTest>

#include <QDirIterator>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QImage>
#include <QRawFont>
#include <QSvgRenderer>

#include <map>
#include <set>

#include "assets.h"
#include "support/test_support.h"

using assets::AppAssets;

namespace {

// A stand-in for the component kit's own assets.
class KitAssets : public assets::AssetSet {
public:
    // The bell is meant to clash with an icon the program has itself, while kit-only exists
    // nowhere else. One shows that the program's file wins, the other that the fallback works.
    std::map<std::string, QByteArray> files = {{"icons/bell.svg", "kit bell"},
                                               {"icons/kit-only.svg", "kit only"},
                                               {"icons/ai/kit.svg", "kit logo"}};
    // Mutable because load() is const in the interface, yet the fake has to note each path it was
    // asked for, hits and misses alike.
    mutable std::vector<std::string> asked;
    std::optional<QByteArray> load(std::string_view path) const override {
        asked.emplace_back(path);
        const auto it = files.find(std::string(path));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> list(std::string_view prefix) const override {
        std::vector<std::string> out;
        for (const auto& [path, bytes] : files) out.push_back(path);  // unfiltered on purpose
        return out;
    }
};

// A file that cannot be opened gives an empty array, so a wrong path shows up as a failed
// comparison in the caller.
QByteArray source_file(const QString& relative) {
    QFile file(test_support::source_dir() + "/assets/" + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class AssetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void own_files_win_over_the_kit() {
        KitAssets kit;
        AppAssets assets(&kit);
        const auto bell = assets.load("icons/bell.svg");
        QVERIFY(bell.has_value());
        QCOMPARE(*bell, source_file("icons/bell.svg"));
        // This has to stay ahead of the kit-only lookup below, which does reach the kit and adds
        // to the record.
        QVERIFY(kit.asked.empty());
        QVERIFY(QSvgRenderer(*bell).isValid());
        QCOMPARE(QSvgRenderer(*bell).viewBox(), QRect(0, 0, 24, 24));

        // The fake matches its keys exactly and they use forward slashes, so this succeeds only if
        // AppAssets turns the backslash round before it asks the kit.
        const auto kit_only = assets.load("icons\\kit-only.svg");
        QVERIFY(kit_only.has_value());
        QCOMPARE(*kit_only, QByteArray("kit only"));
    }

    // Lookup is exact: wrong case, a missing extension, a path with "..", a bare folder and an
    // empty path all miss. The font path misses too, since fonts are reached through font_files().
    // The error repeats the path as given, so "icons/bell" ends in: at path "icons/bell".
    void unknown_paths_fail_with_the_path() {
        AppAssets assets;
        for (const char* path : {"Icons/bell.svg", "icons/bell", "icons/../icons/bell.svg", "images/", "fonts/Onest-400.ttf", ""}) {
            const auto result = assets.load(path);
            QVERIFY2(!result.has_value(), path);
            QCOMPARE(result.error(), std::string("could not find asset at path \"") + path + "\"");
        }
    }

    void listing_holds_interface_icons_only_once() {
        KitAssets kit;
        AppAssets assets(&kit);
        const auto icons = assets.list("icons/");
        // Both sides have a bell, so a plain join of the two lists would count 2 here.
        QCOMPARE(std::count(icons.begin(), icons.end(), "icons/bell.svg"), 1);
        QVERIFY(std::find(icons.begin(), icons.end(), "icons/kit-only.svg") != icons.end());
        QVERIFY(std::is_sorted(icons.begin(), icons.end()));
        // The listing is narrower than load(): this logo and the pictures under images/ can be
        // loaded, as logos_and_pictures_load shows, but are not listed.
        QVERIFY(std::find(icons.begin(), icons.end(), "icons/ai/openai.svg") == icons.end());
        QVERIFY(AppAssets().list("images/").empty());
        // The argument is a plain string prefix and need not end at a folder: "icons/zoom" matches
        // two file names.
        QCOMPARE(AppAssets().list("icons/zoom").size(), std::size_t(2));

        // Every own icon named in tools/assets/icons.txt is listed and loads as a 24x24 SVG.
        QFile names(test_support::source_dir() + "/tools/assets/icons.txt");
        QVERIFY(names.open(QIODevice::ReadOnly));
        std::set<std::string> expected;
        for (const QByteArray& line : names.readAll().split('\n')) {
            // Only the part before "=" counts: "a = b" yields icons/a.svg. A line without "=" is
            // taken whole, and blank lines and those starting with "#" are skipped.
            const QByteArray name = line.split('=').front().trimmed();  // "name = lucide-name"
            if (!name.isEmpty() && !name.startsWith('#')) expected.insert("icons/" + name.toStdString() + ".svg");
        }
        const auto own = AppAssets().list("");
        // Comparing whole sets catches both a listed icon missing from the table and a table entry
        // that was never added. No kit is passed, so its icons cannot blur the result.
        QCOMPARE(std::set<std::string>(own.begin(), own.end()), expected);
        for (const auto& path : own) {
            const auto bytes = AppAssets().load(path);
            QVERIFY2(bytes.has_value() && QSvgRenderer(*bytes).isValid(), path.c_str());
        }
    }

    // Every icon that a view or a menu names in the sources is one the program carries: a
    // missing one draws as an empty slot, which no other test would notice.
    void icon_names_in_the_sources_resolve() {
        // "icons/<name>.svg" in C++ (card menu rows); in QML `icon:` and `prefix_icon:` values and
        // the `name:` of an Icon object (every literal on the line: a choice names two).
        const QRegularExpression asset_path(QStringLiteral(R"re("icons/([a-z0-9-]+)\.svg")re"));
        // C++ menu actions (`.icon = "house"`) and the rail's items ({"overview", "house", route}).
        const QRegularExpression cpp_icon(QStringLiteral(R"re(\.icon\s*=\s*"([a-z0-9-]+)")re"));
        // Captures the second string, and only when ShellRoute follows, which keeps other brace
        // lists of two strings out.
        const QRegularExpression nav_item(QStringLiteral(R"re(\{"[a-z_]+",\s*"([a-z0-9-]+)",\s*ShellRoute)re"));
        const QRegularExpression icon_line(QStringLiteral(R"re(^\s*(?:icon|prefix_icon)\s*:(.*)$)re"),
                                           QRegularExpression::MultilineOption);
        // The lookbehind rejects longer names that end in Icon and qualifiers other than Kit. The
        // body runs up to the next brace of either kind, so a name is found only when it stands
        // before any nested block.
        const QRegularExpression icon_object(QStringLiteral(R"re((?<![\w.])(?:Kit\.)?Icon\s*\{([^{}]*))re"));
        const QRegularExpression name_line(QStringLiteral(R"re(^\s*name\s*:(.*)$)re"), QRegularExpression::MultilineOption);
        // Run over the whole rest of a line, so that active ? "a" : "b" yields both a and b.
        const QRegularExpression literal(QStringLiteral(R"re("([a-z0-9-]+)")re"));
        std::map<QString, QString> named;  // icon name → the first file naming it
        auto add_literals = [&](const QString& text, const QString& file) {
            for (auto it = literal.globalMatch(text); it.hasNext();) named.emplace(it.next().captured(1), file);
        };
        for (const char* folder : {"src", "kit"}) {
            QDirIterator files(test_support::source_dir() + "/" + folder, {"*.qml", "*.cpp", "*.h"}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                for (const auto* pattern : {&asset_path, &cpp_icon, &nav_item})
                    for (auto it = pattern->globalMatch(text); it.hasNext();) named.emplace(it.next().captured(1), path);
                // The remaining patterns describe QML syntax, so C++ files stop here.
                if (!path.endsWith(QLatin1String(".qml"))) continue;
                for (auto it = icon_line.globalMatch(text); it.hasNext();) add_literals(it.next().captured(1), path);
                for (auto it = icon_object.globalMatch(text); it.hasNext();) {
                    const QString body = it.next().captured(1);
                    for (auto names = name_line.globalMatch(body); names.hasNext();) add_literals(names.next().captured(1), path);
                }
            }
        }
        // The scan finds the names it is meant to find.
        for (const char* known : {"panel-right-open", "search", "x", "list-filter", "chevrons-up-down", "house", "users"})
            QVERIFY2(named.count(known), known);
        // Built without a kit on purpose: a name that only the kit could supply counts as missing.
        AppAssets assets;
        for (const auto& [name, file] : named) {
            const auto bytes = assets.load("icons/" + name.toStdString() + ".svg");
            QVERIFY2(bytes.has_value() && QSvgRenderer(*bytes).isValid(), qPrintable(name + " named in " + file));
        }
    }

    void logos_and_pictures_load() {
        AppAssets assets;
        for (const char* provider : {"anthropic", "deepseek", "glm", "google", "grok", "kimi", "mimo", "ollama",
                                     "openai", "qwen", "sourcecraft"}) {
            const auto logo = assets.load(std::string("icons/ai/") + provider + ".svg");
            QVERIFY2(logo.has_value() && QSvgRenderer(*logo).isValid(), provider);
        }
        // Sizes are exact for each picture; the sleeping pair differs by one pixel in width, so a
        // dark variant cannot be assumed to match its light one.
        const std::map<std::string, QSize> pictures = {
            {"images/mascot_parcel.png", {297, 495}},        {"images/mascot_parcel_dark.png", {297, 495}},
            {"images/mascot_sleeping.png", {506, 600}},      {"images/mascot_sleeping_dark.png", {507, 600}},
            {"images/mascot/empty_done.webp", {508, 670}},   {"images/mascot/error_forbidden_dark.webp", {640, 690}},
            {"images/mascot/error_lost.webp", {584, 646}},   {"images/mascot/error_offline_dark.webp", {500, 664}},
            {"images/mascot/error_server.webp", {514, 656}}, {"images/mascot/error_server_dark.webp", {514, 656}}};
        for (const auto& [path, size] : pictures) {
            const auto bytes = assets.load(path);
            QVERIFY2(bytes.has_value(), path.c_str());
            // The format is detected from the bytes. WebP needs Qt's image format plugin, and
            // without it the image is null and the next check fails.
            const QImage image = QImage::fromData(*bytes);
            QVERIFY2(!image.isNull(), path.c_str());
            QCOMPARE(image.size(), size);
            // Looks at the pixel format only; it does not prove that some pixel is transparent.
            QVERIFY(image.hasAlphaChannel());
        }
    }

    void fonts_register_with_latin_and_cyrillic() {
        const auto files = assets::font_files();
        QCOMPARE(files.size(), std::size_t(9));
        std::set<QString> families;
        for (const QString& file : files) {
            QFile font(file);
            QVERIFY(font.open(QIODevice::ReadOnly));
            const QByteArray bytes = font.readAll();
            // Returns -1 when the data is not a usable font, hence the check for id >= 0.
            const int id = QFontDatabase::addApplicationFontFromData(bytes);
            QVERIFY2(id >= 0, qPrintable(file));
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) families.insert(family);
            // Loaded from the same bytes, apart from the font database, so the character check
            // below speaks for this one file and cannot be satisfied by a fallback font.
            const QRawFont raw(bytes, 16);
            QVERIFY(raw.isValid());
            for (const QChar c : QStringLiteral("AzЖжЁё—«»№")) {
                QVERIFY2(raw.supportsCharacter(c), qPrintable(file + " lacks " + c));
            }
        }
        // The nine files must fold into exactly these three families; a weight that registers
        // under a family name of its own would add a fourth entry and fail.
        QCOMPARE(families, (std::set<QString>{"Onest", "Unbounded", "JetBrains Mono"}));
        QVERIFY(QFontDatabase::styles("Onest").size() >= 1);
    }
};

// Runs the tests inside a GUI application object, which QFontDatabase needs.
QTEST_MAIN(AssetsTest)
#include "assets_test.moc"
