/*
 * Turns the service's AI connections into plain values for the settings page, with no window or
 * network involved. A fixed table of provider names gives the logo path and the colour. Texts come
 * from the locale keys, and the time zone and the time wording are passed in by the caller. A row
 * is built from one connection and takes its status text and tone from the pill built for that
 * same connection.
 */
#include "settings/ai_connections.h"

#include <QDateTime>

#include <array>
#include <utility>

#include "color.h"
#include "i18n.h"

namespace ai_connections {

namespace {

struct ProviderLook {
    std::string_view value;
    std::string_view color;  // "#RRGGBB", "foreground", or empty for the neutral colour
};

// The size must match the entries. A larger number compiles and fills up with blank looks, whose
// empty value would then match the empty name in look_of.
constexpr std::array<ProviderLook, 11> looks{{
    {"anthropic", "#D97757"},
    {"openai", "#10A37F"},
    {"mimo", "#FF6900"},
    {"google", "#3984FF"},
    {"sourcecraft", "#FC3F1D"},
    {"deepseek", "#4D6BFE"},
    {"qwen", "#615CED"},
    {"kimi", "#1783FF"},
    {"glm", "#2D63ED"},
    {"grok", "foreground"},
    {"ollama", ""},
}};

const ProviderLook* look_of(std::string_view value) {
    for (const auto& look : looks)
        if (look.value == value) return &look;
    return nullptr;
}

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

std::optional<std::string> provider_logo_path(std::string_view value) {
    // Only a name found in the table becomes part of a path, so "kimi" gives "icons/ai/kimi.svg"
    // and "Kimi" gives nothing.
    if (!look_of(value)) return std::nullopt;
    return "icons/ai/" + std::string(value) + ".svg";
}

std::vector<sdk::AiConnection> connections_of(const std::vector<sdk::AiConnection>& connections,
                                              const sdk::SettingsAiIndexResultProvider& provider) {
    std::vector<sdk::AiConnection> out;
    for (const auto& connection : connections) {
        // A provider the client does not know compares as the empty name.
        const std::string_view wire = connection.provider.is_unrecognized() ? std::string_view() : connection.provider.wire();
        if (wire == provider.value) out.push_back(connection);
    }
    return out;
}

QString provider_color(std::string_view value) {
    const auto* look = look_of(value);
    if (!look || look->color.empty()) return {};
    if (look->color == "foreground") return QStringLiteral("foreground");
    // The parsed colour is not used: parsing only checks the entry, and the original text is what
    // is returned.
    if (!color::parse_hex(look->color)) return {};
    return QString::fromLatin1(look->color.data(), qsizetype(look->color.size()));
}

double logo_tint(std::string_view value) { return value == "grok" ? 0.15 : 0.25; }

QString first_character(const std::string& label) {
    const QString all = text(label);
    if (all.isEmpty()) return {};
    // QString counts UTF-16 units, so an emoji takes two of them; cutting after one would leave
    // half a character.
    if (all.size() >= 2 && all.at(0).isHighSurrogate() && all.at(1).isLowSurrogate()) return all.left(2);
    return all.left(1);
}

StatusPill status_pill(const sdk::AiConnection& connection, const QTimeZone& zone) {
    StatusPill pill;
    if (!connection.status) {
        pill.key = "ai.status.unchecked";
    } else {
        const auto& status = *connection.status;
        const std::string wire = status.is_unrecognized() ? std::string() : std::string(status.wire());
        const bool waits = status == sdk::AiConnectionStatus::RateLimited || status == sdk::AiConnectionStatus::Unavailable;
        // A rate-limited connection with a retry time gets "ai.status.rate_limited_until"; without
        // one it keeps "ai.status.rate_limited". Other statuses ignore the retry time.
        pill.key = "ai.status." + wire + (waits && connection.retry_at ? "_until" : "");
        if (status == sdk::AiConnectionStatus::Ready) pill.tone = Tone::Green;
        else if (status == sdk::AiConnectionStatus::InvalidCredential || status == sdk::AiConnectionStatus::NoCredit)
            pill.tone = Tone::Danger;
        else if (waits) pill.tone = Tone::Orange;
    }
    // The suffix is added above only when retry_at is set, and the dereference below relies on
    // that.
    if (pill.key.ends_with("_until")) {
        const auto local = QDateTime::fromMSecsSinceEpoch(connection.retry_at->unix_milliseconds(), zone);
        pill.text = i18n::translate_with(pill.key, {{"time", local.toString(QStringLiteral("HH:mm")).toStdString()}});
    } else {
        pill.text = i18n::translate(pill.key);
    }
    return pill;
}

std::optional<ConnectionRow> connection_row(const sdk::AiConnection& connection, const TimeAgo& time_ago,
                                            const QTimeZone& zone) {
    ConnectionRow row;
    row.id = connection.id;
    if (connection.name) {
        row.title = text(*connection.name);
    } else {
        const std::string kind = connection.kind.is_unrecognized() ? std::string() : std::string(connection.kind.wire());
        row.title = text(i18n::translate("ai.kinds." + kind));
    }
    if (connection.hint) row.detail = text(*connection.hint);
    else if (connection.base_url) row.detail = text(*connection.base_url);

    std::string second;
    // The address moves here only when the hint already fills the detail. With both, the detail is
    // the hint and this line starts with the address; with the address alone, it is the detail and
    // is not repeated here.
    if (connection.hint && connection.base_url) second = *connection.base_url + " · ";
    if (connection.checked_at) {
        const std::string when = time_ago ? time_ago(*connection.checked_at) : connection.checked_at->to_rfc3339();
        second += i18n::translate_with("ai.checked", {{"when", when}});
    } else {
        second += i18n::translate("ai.never_checked");
    }
    // A missing count is worded as zero agents, and below it does not warn either.
    const std::int64_t agents = connection.agents_count.value_or(0);
    second += " · " + i18n::translate_plural("ai.agents", agents);
    row.second_line = text(second);

    const auto pill = status_pill(connection, zone);
    row.status = text(pill.text);
    // The number is the position in Tone (Muted 0, Green 1, Danger 2, Orange 3), so reordering the
    // enum changes what QML receives.
    row.tone = int(pill.tone);
    row.warns = connection.agents_count && *connection.agents_count > 0;
    return row;
}

}  // namespace ai_connections
