/*
 * Turns colour keys and text style names into concrete colours, fonts and line heights. Theme JSON
 * is parsed into named colour maps, two of which are selected by name as the light and dark pair.
 * The mode and the desktop setting decide which of the pair is current, and the other one fills in
 * for keys that the current one lacks. Setters store their value first and then go through bump(),
 * so code that reads the theme in answer to the signals sees the new state. A key that nothing
 * matches is logged and passed to an optional observer, and the caller still gets a usable value.
 */
#include "kit/theme.h"

#include <QFile>
#include <QLoggingCategory>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <algorithm>
#include <set>
#include <utility>

namespace kit {
namespace {

// The hex texts are found by position: entry i belongs to shades[i] in palette_color, so both
// arrays must keep the same order and length.
struct Shades {
    std::string_view family;
    std::array<std::string_view, 11> hex;  // 50, 100, 200 … 900, 950
};

// The standard palette.
constexpr std::array<Shades, 7> palette{{
    {"neutral", {"#fafafa", "#f5f5f5", "#e5e5e5", "#d4d4d4", "#a3a3a3", "#737373", "#525252", "#404040", "#262626", "#171717", "#0a0a0a"}},
    {"red", {"#fef2f2", "#fee2e2", "#fecaca", "#fca5a5", "#f87171", "#ef4444", "#dc2626", "#b91c1c", "#991b1b", "#7f1d1d", "#450a0a"}},
    {"green", {"#f0fdf4", "#dcfce7", "#bbf7d0", "#86efac", "#4ade80", "#22c55e", "#16a34a", "#15803d", "#166534", "#14532d", "#052e16"}},
    {"cyan", {"#ecfeff", "#cffafe", "#a5f3fc", "#67e8f9", "#22d3ee", "#06b6d4", "#0891b2", "#0e7490", "#155e75", "#164e63", "#083344"}},
    {"blue", {"#eff6ff", "#dbeafe", "#bfdbfe", "#93c5fd", "#60a5fa", "#3b82f6", "#2563eb", "#1d4ed8", "#1e40af", "#1e3a8a", "#172554"}},
    {"yellow", {"#fefce8", "#fef9c3", "#fef08a", "#fde047", "#facc15", "#eab308", "#ca8a04", "#a16207", "#854d0e", "#713f12", "#422006"}},
    {"purple", {"#faf5ff", "#f3e8ff", "#e9d5ff", "#d8b4fe", "#c084fc", "#a855f7", "#9333ea", "#7e22ce", "#6b21a8", "#581c87", "#3b0764"}},
}};

// Accepts text only when the number uses all of it: "50x" stops at the x and fails, as do empty
// and overflowing input. A minus sign does parse, so callers check the range themselves.
std::optional<int> parse_int(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Takes #RRGGBB or #RRGGBBAA with alpha last, whereas Qt's own eight-digit text form puts alpha
// first. Only the length and the digits are checked here; parse_color has already seen the leading
// '#'.
std::optional<QColor> hex_color(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    // The digits must be checked before byte() runs, because std::stoi throws when it finds no hex
    // digit and silently stops at a bad second one.
    for (char c : text.substr(1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    auto byte = [&](std::size_t at) { return std::stoi(std::string(text.substr(at, 2)), nullptr, 16); };
    return QColor(byte(1), byte(3), byte(5), text.size() == 9 ? byte(7) : 255);
}

// Splits at the last dash: "red-500" becomes family "red" and shade 500, which is index 5 in
// shades and so "#ef4444". A shade between the steps, such as 550, matches nothing and gives no
// colour.
std::optional<QColor> palette_color(std::string_view name) {
    if (name == "white") return QColor(255, 255, 255);
    if (name == "black") return QColor(0, 0, 0);
    const auto dash = name.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto shade = parse_int(name.substr(dash + 1));
    if (!shade) return std::nullopt;
    static constexpr std::array<int, 11> shades{50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 950};
    for (const auto& family : palette) {
        if (family.family != name.substr(0, dash)) continue;
        for (std::size_t i = 0; i < shades.size(); ++i)
            if (shades[i] == *shade) return hex_color(family.hex[i]);
    }
    return std::nullopt;
}

// Text and border keys that low-vision mode draws in pure black or white, with their opacity.
const std::map<std::string, double, std::less<>>& high_contrast_keys() {
    static const std::map<std::string, double, std::less<>> keys{
        {"foreground", 1.0}, {"accent.foreground", 1.0}, {"popover.foreground", 1.0},
        {"group_box.foreground", 1.0}, {"description_list_label.foreground", 1.0},
        {"muted.foreground", 0.82}, {"border", 0.7}, {"input.border", 0.55}, {"sidebar.border", 0.55}};
    return keys;
}

// Null means that warnings go to the log only; there is one observer at a time.
UnknownKeyObserver unknown_key_observer = nullptr;

}  // namespace

// The length is passed along with the pointer because a string_view need not end in a null
// character.
void report_unknown_key(std::string_view what, const QString& key) {
    const QString warning = QStringLiteral("unknown %1 key \"%2\"").arg(QLatin1String(what.data(), qsizetype(what.size())), key);
    // noquote() stops the stream from wrapping the message in quotes and escaping those around the
    // key.
    qWarning().noquote() << warning;
    if (unknown_key_observer) unknown_key_observer(warning);
}

// Hands back the previous observer, so a caller can put it back when done; passing null turns
// observing off.
UnknownKeyObserver set_unknown_key_observer(UnknownKeyObserver observer) {
    return std::exchange(unknown_key_observer, observer);
}

// Lookups take the first entry with a matching name, so a repeated name would never be reached.
// The "body" entry must stay, since font() falls back to it without a further check.
const std::vector<TextStyle>& text_styles() {
    static const std::vector<TextStyle> styles{
        {.name = "display", .display = true, .size = 30, .weight = QFont::Bold, .line_height = 38},
        {.name = "title", .display = true, .size = 20, .weight = QFont::Bold, .line_height = 28},
        {.name = "heading", .size = 18, .weight = QFont::DemiBold},
        {.name = "subheading", .size = 14, .weight = QFont::DemiBold},
        {.name = "body", .size = 16},
        {.name = "small", .size = 14},
        {.name = "label", .size = 14, .weight = QFont::Medium},
        {.name = "caption", .size = 13},
        {.name = "tiny", .size = 12, .weight = QFont::Medium},
        {.name = "mono", .mono = true, .size = 13},
        // Roles of the shell's pages, rows and badges.
        {.name = "headline", .size = 26, .weight = QFont::Bold},
        {.name = "page_title", .display = true, .size = 22, .weight = QFont::Bold},
        {.name = "figure", .size = 18, .weight = QFont::Bold},
        {.name = "section_title", .size = 16, .weight = QFont::DemiBold},
        {.name = "block_title", .size = 15, .weight = QFont::DemiBold},
        {.name = "row_title", .size = 13.5},
        {.name = "caption_strong", .size = 13, .weight = QFont::DemiBold},
        {.name = "button", .size = 13, .weight = QFont::Medium},
        {.name = "meta", .size = 12},
        {.name = "meta_strong", .size = 12, .weight = QFont::DemiBold},
        {.name = "note", .size = 11},
        {.name = "overline", .size = 11, .weight = QFont::DemiBold},
        {.name = "badge", .size = 11, .weight = QFont::Bold},
        {.name = "initial", .size = 11, .weight = QFont::Medium},
        {.name = "weekday", .size = 10.5, .weight = QFont::DemiBold},
        {.name = "icon_badge", .size = 10, .weight = QFont::Bold},
        {.name = "mono_small", .mono = true, .size = 11},
        {.name = "mono_badge", .mono = true, .size = 11.5},
        {.name = "mono_badge_strong", .mono = true, .size = 11.5, .weight = QFont::DemiBold},
        {.name = "mono_meta", .mono = true, .size = 12},
        {.name = "chip", .size = 11.5, .weight = QFont::DemiBold},
        {.name = "lead", .size = 12.5},
        {.name = "panel_title", .size = 17, .weight = QFont::DemiBold},
        {.name = "mono_tiny", .mono = true, .size = 10.5},
        {.name = "mono_lead", .mono = true, .size = 12.5},
        // Roles of the board, its cards and the task panel.
        {.name = "composer_title", .size = 14.5},
        {.name = "card_title", .size = 14.5, .weight = QFont::DemiBold},
        {.name = "row_title_medium", .size = 13.5, .weight = QFont::Medium},
        {.name = "row_title_strong", .size = 13.5, .weight = QFont::DemiBold},
        {.name = "detail", .size = 12.5},
        {.name = "detail_medium", .size = 12.5, .weight = QFont::Medium},
        {.name = "detail_strong", .size = 12.5, .weight = QFont::DemiBold},
        {.name = "meta_bold", .size = 12, .weight = QFont::Bold},
        {.name = "hint", .size = 11.5},
        {.name = "avatar_initial", .size = 9.5, .weight = QFont::DemiBold},
        {.name = "board_title", .display = true, .size = 20, .weight = QFont::DemiBold},
        {.name = "document_title", .size = 28, .weight = QFont::Bold},
        {.name = "mono_small_strong", .mono = true, .size = 11, .weight = QFont::DemiBold},
        {.name = "mono_small_bold", .mono = true, .size = 11, .weight = QFont::Bold},
        {.name = "mono_figure", .mono = true, .size = 16, .weight = QFont::DemiBold},
        {.name = "stage_title", .size = 15.5, .weight = QFont::DemiBold},
        {.name = "chip_medium", .size = 11.5, .weight = QFont::Medium},
    };
    return styles;
}

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 with
// opacity 0.5 ends at 0.25.
QColor with_opacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Reads "#" hex, a palette name, or a palette name with a percentage: "blue-500/50" is #3b82f6 at
// alpha 0.5. Hex text takes no percentage, since the slash fails hex_color; its alpha goes in the
// last two digits.
std::optional<QColor> parse_color(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') return hex_color(text);
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return palette_color(text);
    auto color = palette_color(text.substr(0, slash));
    const auto percent = parse_int(text.substr(slash + 1));
    if (!color || !percent || *percent < 0 || *percent > 100) return std::nullopt;
    color->setAlphaF(*percent / 100.0);
    return color;
}

// The first call runs the constructor and so loads the kit's themes. Since the object is never
// deleted, the reference stays usable even while other statics are destroyed at exit.
Theme& Theme::instance() {
    static Theme* theme = new Theme;  // lives for the process, like the engine's singletons
    return *theme;
}

Theme::Theme() {
    // The kit's own theme set; the program may load another over it.
    QFile themes(QStringLiteral(":/vuro/kit/themes/vuro.json"));
    // The pair is selected only after the set has loaded, because use_themes ignores names it
    // can't find. If loading fails, current() may be null, which is why the lookups test for it.
    if (themes.open(QIODevice::ReadOnly) && load_theme_set(themes.readAll().toStdString()))
        use_themes("Vuro Light", "Vuro Dark");
}

// All or nothing: themes collect in a local map, and one malformed theme or unreadable colour
// returns false with the loaded themes, the revision and the listeners untouched.
bool Theme::load_theme_set(std::string_view json) {
    // With exceptions turned off by the last argument, bad JSON comes back as a discarded value,
    // which the next check catches.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("themes") || !doc["themes"].is_array())
        return false;
    std::map<std::string, ThemeColors> loaded;
    for (const auto& theme : doc["themes"]) {
        if (!theme.is_object() || !theme.value("name", nlohmann::json()).is_string() ||
            !theme.value("colors", nlohmann::json()).is_object())
            return false;
        ThemeColors colors;
        colors.name = theme["name"].get<std::string>();
        // A theme without a mode counts as light.
        colors.dark = theme.value("mode", std::string()) == "dark";
        for (const auto& [key, value] : theme["colors"].items()) {
            if (!value.is_string()) return false;
            const auto color = parse_color(value.get<std::string>());
            if (!color) return false;
            colors.colors[key] = *color;
        }
        loaded[colors.name] = std::move(colors);
    }
    // A theme with a known name is replaced as a whole, not merged key by key; themes with other
    // names stay. As the selected pair is held by name, reloading a selected theme takes effect at
    // once.
    for (auto& [name, theme] : loaded) themes_[name] = std::move(theme);
    bump();
    return true;
}

const ThemeColors* Theme::find(const std::string& name) const {
    const auto found = themes_.find(name);
    return found == themes_.end() ? nullptr : &found->second;
}

// Each side is judged separately: an unknown name leaves that side as it was while the other may
// still change.
void Theme::use_themes(const std::string& light, const std::string& dark) {
    if (find(light)) light_ = light;
    if (find(dark)) dark_ = dark;
    bump();
}

// Like the other setters, this doesn't compare with the old value, so setting the same mode again
// still raises the revision and signals.
void Theme::set_mode(Mode mode) {
    mode_ = mode;
    bump();
}

// Stored in every mode but consulted only in Mode::System, so switching back to System picks up
// the latest desktop state.
void Theme::set_desktop_dark(bool dark) {
    desktop_dark_ = dark;
    bump();
}

bool Theme::dark() const {
    return mode_ == Mode::Dark || (mode_ == Mode::System && desktop_dark_);
}

void Theme::set_scale(double scale) {
    scale_ = scale;
    bump();
}

void Theme::set_low_vision(bool on) {
    low_vision_ = on;
    bump();
}

void Theme::set_fonts(QString family, QString mono_family) {
    font_family_ = std::move(family);
    mono_family_ = std::move(mono_family);
    bump();
}

void Theme::set_display_family(QString family) {
    display_family_ = std::move(family);
    bump();
}

// Call this after the new state is stored. The revision rises before either signal, so listeners
// of about_to_change already read the new values, as do those of changed.
void Theme::bump() {
    ++revision_;
    Q_EMIT about_to_change();
    Q_EMIT changed();
}

const ThemeColors* Theme::current() const { return find(dark() ? dark_ : light_); }
const ThemeColors* Theme::other() const { return find(dark() ? light_ : dark_); }

// Looks in both themes, so a key that only the other theme defines still counts as known.
bool Theme::has_color(const QString& key) const {
    const std::string name = key.toStdString();
    for (const ThemeColors* theme : {current(), other()})
        if (theme && theme->colors.count(name)) return true;
    return false;
}

QColor Theme::color(const QString& key) const {
    const std::string name = key.toStdString();
    // This comes before the low-vision override, so a high-contrast key that neither theme defines
    // is still reported.
    if (!has_color(key)) {
        report_unknown_key("colour", key);
        return QColor(Qt::transparent);
    }
    if (low_vision_) {
        const auto& keys = high_contrast_keys();
        if (const auto found = keys.find(name); found != keys.end()) {
            // The theme's own colour is dropped here: in a dark theme "muted.foreground" becomes
            // white at alpha 0.82, in a light one black at 0.82.
            QColor contrast = dark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
            contrast.setAlphaF(found->second);
            return contrast;
        }
    }
    // The order matters: the current theme wins, and the other is asked only for keys it lacks.
    for (const ThemeColors* theme : {current(), other()}) {
        if (!theme) continue;
        if (const auto found = theme->colors.find(name); found != theme->colors.end()) return found->second;
    }
    return QColor(Qt::transparent);  // not reached: has_color found it
}

// Resolves every key through color(), so the low-vision overrides apply here too. Keys shared by
// both themes are resolved once, on the first pass.
QVariantHash Theme::colors() const {
    QVariantHash all;
    for (const ThemeColors* theme : {current(), other()}) {
        if (!theme) continue;
        for (const auto& [name, value] : theme->colors) {
            const QString key = QString::fromStdString(name);
            if (!all.contains(key)) all.insert(key, color(key));
        }
    }
    return all;
}

// An unknown style is reported and drawn as "body". Sizes are scaled and then cut, not rounded:
// 13.5 at scale 1.25 is 16.875 and gives 16 pixels. The floor of 1 is there because Qt rejects a
// pixel size of zero or less.
QFont Theme::font(std::string_view style) const {
    const auto& styles = text_styles();
    auto found = std::find_if(styles.begin(), styles.end(), [&](const TextStyle& s) { return s.name == style; });
    if (found == styles.end()) {
        report_unknown_key("text style", QString::fromUtf8(style.data(), qsizetype(style.size())));
        found = std::find_if(styles.begin(), styles.end(), [](const TextStyle& s) { return s.name == "body"; });
    }
    // A style marked both mono and display would get the mono family, as that is tested first.
    QFont font(found->mono ? mono_family_ : found->display ? display_family_ : font_family_);
    // Qt draws every font at whole pixels (a point size too is rounded to pixels when the font is
    // loaded), so a size of half pixels is cut to the whole pixel below, as QML cuts a size it is
    // given, and C++ measures what is drawn. The scale is a float: 10 × 0.9 is 8.999…, which must
    // still give 9.
    font.setPixelSize(std::max(1, static_cast<int>(found->size * scale_ + 1e-4)));
    font.setWeight(found->weight);
    return font;
}

// Unlike font(), this neither reports an unknown style nor falls back to "body"; it returns 0. The
// result isn't cut to whole pixels: "display" at scale 1.25 gives 47.5.
double Theme::line_height(std::string_view style) const {
    for (const TextStyle& s : text_styles())
        if (s.name == style) return s.line_height * scale_;
    return 0;
}

}  // namespace kit
