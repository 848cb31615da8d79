/*
 * Builds what an avatar shows from a user record. user_avatar copies the label, picture address
 * and colour, stack_item adds the ring, and stack_items wraps the results for QML; initials and
 * picture source are worked out when read. user_color and user_color_hex share one rule and one
 * hash, so a user's avatar and colour text agree.
 */
#include "avatar.h"

#include <array>
#include <cstdint>

#include "color.h"
#include "images.h"
#include "rich_text/unicode.h"

namespace avatar {

namespace {
// palette_color picks by hash modulo the size, so reordering or resizing this list recolours users
// who have no valid colour of their own.
constexpr std::array<QRgb, 8> palette{0x7C4DFF, 0x0097B2, 0xFF6D00, 0x2E7D32, 0xC2185B, 0x5D4037, 0x1565C0, 0xAD1457};
}

QString PersonAvatar::initials_text() const { return QString::fromStdString(avatar::initials(name.toStdString())); }

QString PersonAvatar::picture_source() const {
    return avatar_url.isEmpty() ? QString() : images::picture_source(avatar_url, is_agent ? 0.3 : 0.5);
}

std::string initials(std::string_view name) {
    namespace unicode = rich_text::unicode;
    std::string joined;
    int words = 0;
    bool in_word = false;
    // Steps over whole UTF-8 sequences and keeps the one that starts each word: "ada  lovelace
    // king" gives "al", then "AL". Upper-casing comes last and can lengthen the text, as "ß"
    // becomes "SS".
    for (size_t offset = 0; offset < name.size() && words < 2;) {
        const size_t length = unicode::sequence_length(static_cast<unsigned char>(name[offset]));
        const bool space = unicode::is_white_space(unicode::decode_at(name, offset));
        if (!space && !in_word) {
            joined.append(name.substr(offset, length));
            ++words;
        }
        in_word = !space;
        offset += length;
    }
    return unicode::to_upper(joined);
}

namespace {
QRgb palette_color(const sdk::UserBrief& user) {
    std::uint32_t h = 0;
    // Unsigned arithmetic wraps on long ids. For "ab", 97 * 31 + 98 = 3105, and 3105 % 8 = 1 picks
    // 0x0097B2.
    for (const QChar unit : QString::fromStdString(user.id)) h = h * 31 + unit.unicode();
    return palette[h % palette.size()];
}
}  // namespace

QColor user_color(const sdk::UserBrief& user) {
    if (user.color)
        if (auto parsed = color::parse_hex(*user.color)) return *parsed;
    return QColor::fromRgb(palette_color(user)).toHsl();
}

std::string user_color_hex(const sdk::UserBrief& user) {
    if (user.color && color::parse_hex(*user.color)) return *user.color;
    // The zero fill keeps six digits: 0x0097B2 gives "#0097b2", not "#97b2".
    return QStringLiteral("#%1").arg(palette_color(user) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toLower().toStdString();
}

PersonAvatar user_avatar(const sdk::UserBrief& user, double size) {
    PersonAvatar avatar;
    avatar.name = QString::fromStdString(user.display_label());
    if (user.avatar_url) avatar.avatar_url = QString::fromStdString(*user.avatar_url);
    avatar.color = user_color(user);
    avatar.size = size;
    avatar.is_agent = user.is_agent;
    return avatar;
}

PersonAvatar stack_item(const sdk::UserBrief& user, double size) {
    auto avatar = user_avatar(user, size);
    avatar.ring = true;
    return avatar;
}

QVariantList stack_items(const std::vector<sdk::UserBrief>& users, std::size_t count, double size) {
    QVariantList items;
    for (std::size_t i = 0; i < users.size() && i < count; ++i) items.append(QVariant::fromValue(stack_item(users[i], size)));
    return items;
}

}  // namespace avatar
