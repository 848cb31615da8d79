#pragma once

// The pieces of the AI connections page that need no window: which connections a provider card
// holds, the card's logo and colour, and the texts of one connection row.
//
//   ai_connections::connections_of(index.connections, provider);   // that card's rows, in order
//   ai_connections::connection_row(connection, now, zone);         // what the row shows

#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/instant.h"
#include "sdk/models/ai_connections.h"

namespace ai_connections {

// "icons/ai/{value}.svg" for the eleven providers the client knows (exact spelling); nothing for
// any other value.
std::optional<std::string> provider_logo_path(std::string_view value);
inline std::optional<std::string> provider_icon(std::string_view value) { return provider_logo_path(value); }

// The connections whose provider's wire name is byte for byte the provider's value, in list
// order. A connection of a provider the client does not know has the empty wire name.
std::vector<sdk::AiConnection> connections_of(const std::vector<sdk::AiConnection>& connections,
                                              const sdk::SettingsAiIndexResultProvider& provider);

// The card colour of a provider: a "#RRGGBB" text, "foreground" for the theme's text colour, or
// empty for the theme's neutral colour (also when a colour of the table does not parse).
QString provider_color(std::string_view value);

// How strongly the card colour tints the logo box behind the logo.
double logo_tint(std::string_view value);

// The first character (a whole code point) of a label; empty for an empty label.
QString first_character(const std::string& label);

// The colour of a status pill, by theme role.
enum class Tone { Muted, Green, Danger, Orange };

// The status pill of a connection: its locale key ("ai.status.ready", "ai.status.rate_limited_until"),
// its text and its colour. The retry time is written as the local "%H:%M" of `zone`.
struct StatusPill {
    std::string key;
    std::string text;
    Tone tone = Tone::Muted;
};
StatusPill status_pill(const sdk::AiConnection& connection, const QTimeZone& zone);

// What one connection row shows.
struct ConnectionRow {
    std::string id;
    QString title;        // the name, else the kind's text
    QString detail;       // the hint, else the address; empty for none
    QString second_line;  // [address " · "] checked text " · " agents text
    QString status;       // the pill's text
    int tone = 0;         // Tone as a number for QML
    bool warns = false;   // agents use it: the menu warns before deleting
    bool operator==(const ConnectionRow&) const = default;
};

// How the row words the time since an instant ("5 minutes ago").
using TimeAgo = std::function<std::string(const sdk::Instant&)>;

// The row of a connection; nothing for a connection that gets no row.
std::optional<ConnectionRow> connection_row(const sdk::AiConnection& connection, const TimeAgo& time_ago,
                                            const QTimeZone& zone);

// The rows of the connections in list order; a connection the builder gives no row is skipped.
template <class Build>
std::vector<ConnectionRow> connection_rows(const std::vector<sdk::AiConnection>& connections, Build build) {
    std::vector<ConnectionRow> rows;
    rows.reserve(connections.size());
    for (const auto& connection : connections)
        if (auto row = build(connection)) rows.push_back(std::move(*row));
    return rows;
}

}  // namespace ai_connections
