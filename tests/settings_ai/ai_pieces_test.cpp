// The AI connections page without a window: the provider icons, which card a connection goes to,
// what a row and its status pill say, the steps' lines, and the form's checks and request body.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "sdk/record_table.h"
#include "settings/ai_connection_form.h"
#include "settings/ai_connections.h"

namespace {

// The parse result is unwrapped on the spot, so a test may pass only texts that are valid
// instants; an offset such as +02:00 is accepted as well as Z.
sdk::Instant at(const char* text) { return sdk::Instant::parse(text).value(); }

// Sets only the id, the provider and the kind. Everything else keeps its default, and the tests
// below fill in just the fields they are about. from_wire also takes names it does not know, which
// several tests rely on.
sdk::AiConnection connection(const std::string& id, const std::string& provider) {
    sdk::AiConnection c;
    c.id = id;
    c.provider = sdk::AiProvider::from_wire(provider);
    c.kind = sdk::AiCredentialKind::from_wire("api_key");
    return c;
}

// The label repeats the value, and default_base_url stays unset, which the address test at the end
// needs for its first check.
sdk::SettingsAiIndexResultProvider provider(const std::string& value) {
    sdk::SettingsAiIndexResultProvider p;
    p.value = value;
    p.label = value;
    return p;
}

// Keeps the order of the list, so comparing with an expected vector checks the order as well as
// the choice of connections.
std::vector<std::string> ids(const std::vector<sdk::AiConnection>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
}

class AiPieces : public ::testing::Test {
protected:
    // Runs before each test. The expected titles, pill texts and second lines are the English
    // ones, so the locale must not depend on the machine or on an earlier test.
    void SetUp() override { i18n::set_current_locale("en"); }
};

TEST_F(AiPieces, IconPathsOnlyForTheKnownProvidersAsSpelt) {
    EXPECT_EQ(ai_connections::provider_icon("ollama"), "icons/ai/ollama.svg");
    EXPECT_EQ(ai_connections::provider_icon("anthropic"), "icons/ai/anthropic.svg");
    // Each of these must give no path at all: another case, an empty value, a trailing space, a
    // value that would climb out of the icon folder if it were pasted into a path, and a provider
    // without an icon.
    for (const char* other : {"Ollama", "", "ollama ", "../x", "mistral"})
        EXPECT_EQ(ai_connections::provider_icon(other), std::nullopt) << other;
}

TEST_F(AiPieces, ConnectionsGoToTheCardOfTheirExactWireName) {
    // The two openai connections are kept apart by "b", so the expected {"a", "c"} shows that the
    // filter picks from the whole list and keeps its order.
    const std::vector<sdk::AiConnection> all{connection("a", "openai"), connection("b", "mistral"), connection("c", "openai"),
                                             connection("d", "anthropic")};
    EXPECT_EQ(ids(ai_connections::connections_of(all, provider("openai"))), (std::vector<std::string>{"a", "c"}));
    // A provider the client does not know has the empty name: only a card with an empty value.
    EXPECT_EQ(ids(ai_connections::connections_of(all, provider("mistral"))), std::vector<std::string>{});
    // "b" was made with "mistral", which from_wire turned into a provider with an empty name. That
    // name equals this card's empty value, so the connection lands here and not under "mistral".
    EXPECT_EQ(ids(ai_connections::connections_of(all, provider(""))), std::vector<std::string>{"b"});
    EXPECT_EQ(ids(ai_connections::connections_of(all, provider("OpenAI"))), std::vector<std::string>{});
}

TEST_F(AiPieces, RowsSkipWhatTheBuilderLeavesOut) {
    const std::vector<sdk::AiConnection> all{connection("a", "openai"), connection("b", "openai"), connection("c", "openai")};
    // The builder decides per connection: an empty optional drops that row and the rest close up,
    // so three connections give two rows and "c" moves to index 1.
    const auto rows = ai_connections::connection_rows(all, [](const sdk::AiConnection& c) -> std::optional<ai_connections::ConnectionRow> {
        if (c.id == "b") return std::nullopt;
        return ai_connections::ConnectionRow{.id = c.id};
    });
    // ASSERT and not EXPECT, because the next lines index the rows and must not run on a shorter
    // list.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "a");
    EXPECT_EQ(rows[1].id, "c");
}

TEST_F(AiPieces, RowTitleDetailAndSecondLine) {
    const QTimeZone zone(3 * 3600);
    // A fixed answer in place of real time arithmetic. It ignores the instant it is given, so the
    // second line depends only on whether checked_at is set.
    const ai_connections::TimeAgo ago = [](const sdk::Instant&) { return std::string("5 minutes ago"); };
    struct Case {
        const char* what;
        std::optional<std::string> name;
        std::string kind;
        std::optional<std::string> hint, base_url;
        bool checked;
        std::optional<std::int64_t> agents;
        QString title, detail, second;
        bool warns;
    };
    // The detail is the hint if there is one, and the address then opens the second line; without
    // a hint the address itself becomes the detail and is not repeated. The title is the name
    // whenever one is set, even an empty one, else the kind's label. An unknown kind has an empty
    // wire name, so the bare key "ai.kinds." shows. The row warns with 2 agents or 1, but not with
    // 0 or an unset count, which both read as "0 agents".
    const std::vector<Case> cases{
        {"hint and address", "Team", "api_key", "sk-…7f3a", "https://api.example.com/v1", true, 2, "Team", "sk-…7f3a",
         "https://api.example.com/v1 · Checked 5 minutes ago · 2 agents", true},
        {"address only", std::nullopt, "none", std::nullopt, "http://gpu.example:11434", true, 1, "Server",
         "http://gpu.example:11434", "Checked 5 minutes ago · 1 agent", true},
        {"never checked, no agents", std::nullopt, "subscription", std::nullopt, std::nullopt, false, std::nullopt,
         "Subscription", "", "Not checked yet · 0 agents", false},
        {"empty name is a name", "", "api_key", std::nullopt, std::nullopt, false, 0, "", "", "Not checked yet · 0 agents", false},
        {"unknown kind", std::nullopt, "oauth", std::nullopt, std::nullopt, false, 0, "ai.kinds.", "", "Not checked yet · 0 agents", false},
    };
    for (const auto& c : cases) {
        auto conn = connection("x", "openai");
        conn.name = c.name;
        // Replaces the "api_key" that the helper sets, so each case has the kind it names.
        conn.kind = sdk::AiCredentialKind::from_wire(c.kind);
        conn.hint = c.hint;
        conn.base_url = c.base_url;
        if (c.checked) conn.checked_at = at("2026-02-28T22:30:00Z");
        conn.agents_count = c.agents;
        const auto row = ai_connections::connection_row(conn, ago, zone);
        // The row is optional and is dereferenced below, so a missing one has to end the test
        // here.
        ASSERT_TRUE(row) << c.what;
        EXPECT_EQ(row->title, c.title) << c.what;
        EXPECT_EQ(row->detail, c.detail) << c.what;
        EXPECT_EQ(row->second_line, c.second) << c.what;
        EXPECT_EQ(row->warns, c.warns) << c.what;
    }
}

TEST_F(AiPieces, StatusPillTextAndTone) {
    using ai_connections::Tone;
    const QTimeZone zone(3 * 3600);  // UTC+3
    struct Case {
        std::optional<std::string> status;
        std::optional<const char*> retry_at;
        std::string text;
        Tone tone;
    };
    // The zone is three hours ahead of UTC: 22:30Z becomes 01:30, and 09:05+02:00 is 07:05Z and so
    // becomes 10:05. An unset status and an unknown one differ: the first reads "Not checked", the
    // second shows the bare key "ai.status.", both muted.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "Not checked", Tone::Muted},
        {"ready", std::nullopt, "Ready", Tone::Green},
        {"invalid_credential", std::nullopt, "Invalid key", Tone::Danger},
        {"no_credit", std::nullopt, "No credits", Tone::Danger},
        {"misconfigured", std::nullopt, "Wrong address or model", Tone::Muted},
        {"rate_limited", std::nullopt, "Limit reached", Tone::Orange},
        // The local hours and minutes only, though the time lies on the next local day.
        {"rate_limited", "2026-02-28T22:30:00Z", "Limit until 01:30", Tone::Orange},
        {"unavailable", "2026-03-01T09:05:00+02:00", "Unavailable until 10:05", Tone::Orange},
        {"unavailable", std::nullopt, "Unavailable", Tone::Orange},
        // A retry time belongs only to the two waiting states.
        {"ready", "2026-02-28T22:30:00Z", "Ready", Tone::Green},
        {"overheated", std::nullopt, "ai.status.", Tone::Muted},
    };
    for (const auto& c : cases) {
        auto conn = connection("x", "openai");
        // Left unset when the case has no status, since "no status" must stay distinct from a
        // status that from_wire does not know.
        if (c.status) conn.status = sdk::AiConnectionStatus::from_wire(*c.status);
        if (c.retry_at) conn.retry_at = at(*c.retry_at);
        const auto pill = ai_connections::status_pill(conn, zone);
        EXPECT_EQ(pill.text, c.text) << c.status.value_or("none");
        EXPECT_EQ(pill.tone, c.tone) << c.status.value_or("none");
    }
}

TEST_F(AiPieces, ProviderLookAndLetter) {
    EXPECT_EQ(ai_connections::provider_color("anthropic"), "#D97757");
    EXPECT_EQ(ai_connections::provider_color("grok"), "foreground");
    // An empty colour comes back both for a provider that has an icon (ollama) and for one that is
    // unknown, so it says nothing about whether the provider is known.
    EXPECT_EQ(ai_connections::provider_color("ollama"), "");
    EXPECT_EQ(ai_connections::provider_color("mistral"), "");
    EXPECT_DOUBLE_EQ(ai_connections::logo_tint("grok"), 0.15);
    EXPECT_DOUBLE_EQ(ai_connections::logo_tint("openai"), 0.25);
    // This letter lies outside the basic plane and takes two UTF-16 units in a QString. Taking one
    // QChar would return half a surrogate pair.
    EXPECT_EQ(ai_connections::first_character("𝔐istral"), QString::fromUtf8("𝔐"));  // a whole code point
    EXPECT_EQ(ai_connections::first_character("Ёж"), QString::fromUtf8("Ё"));
    EXPECT_EQ(ai_connections::first_character(""), "");
}

TEST_F(AiPieces, StepsAreTheTextsLines) {
    using ai_connection_form::numbered_steps;
    // A line feed ends a line and does not start a new one, so the final "\n" adds no empty step.
    // The "\r" before a line feed goes with it.
    EXPECT_EQ(numbered_steps("A\r\nB\n"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(numbered_steps("A\n\nB"), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(numbered_steps(""), std::vector<std::string>{});
    // One line feed ends one empty line, hence a single empty step, while the empty text above has
    // no line at all.
    EXPECT_EQ(numbered_steps("\n"), std::vector<std::string>{""});
    EXPECT_EQ(numbered_steps("only\rcarriage"), std::vector<std::string>{"only\rcarriage"});
}

// Google with a subscription is the combination that makes the form read the json field in place
// of the credential.
ai_connection_form::Fields google_json(std::string json) {
    return {.provider = "google", .kind = "subscription", .json = std::move(json)};
}

TEST_F(AiPieces, JsonCredentialStates) {
    struct Case {
        const char* json;
        std::optional<std::string> error;
        bool disabled;
    };
    // Empty input blocks submitting without an error, so a fresh form shows no complaint. Anything
    // else must be a JSON object: an array, a plain string and a cut-off object are all invalid.
    // An object then needs refresh_token or refreshToken, and the null case shows that only the
    // key's presence counts, not its value.
    const std::vector<Case> cases{
        {"", std::nullopt, true},
        {"  \n\t ", std::nullopt, true},  // white space only counts as empty
        {"[1]", "ai.form.invalid_json", true},
        {"\"refresh_token\"", "ai.form.invalid_json", true},
        {"{\"refresh_token\": ", "ai.form.invalid_json", true},
        {"{\"refreshToken\":null}", std::nullopt, false},
        {"{\"access_token\":\"a\",\"expiry\":1}", "ai.form.missing_refresh_token", true},
        {"  {\n  \"access_token\": \"a\",\n  \"refresh_token\": \"1//r\"\n}\n", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto fields = google_json(c.json);
        EXPECT_EQ(ai_connection_form::credential_error(fields), c.error) << c.json;
        EXPECT_EQ(ai_connection_form::submit_disabled(fields), c.disabled) << c.json;
    }
    // The single-line credential is not looked at in JSON mode, nor the JSON outside it.
    auto fields = google_json("[1]");
    fields.credential = "key";
    // With the kind changed the same "[1]" that was an error above no longer matters, and the
    // filled credential alone allows submitting.
    fields.kind = "api_key";
    EXPECT_EQ(ai_connection_form::credential_error(fields), std::nullopt);
    EXPECT_FALSE(ai_connection_form::submit_disabled(fields));
}

TEST_F(AiPieces, SubmitDisabledInThePartsOrder) {
    using F = ai_connection_form::Fields;
    struct Case {
        const char* what;
        F fields;
        bool disabled;
    };
    // The address is required only when requires_base_url is set, and even then a qwen
    // subscription is exempt while a qwen key is not. Kind "none" asks for no credential, so an
    // address is enough. White space counts as empty for both fields.
    const std::vector<Case> cases{
        {"server without address", {.provider = "ollama", .requires_base_url = true, .kind = "none", .base_url = "  "}, true},
        {"server with address, no credential", {.provider = "ollama", .requires_base_url = true, .kind = "none", .base_url = "http://h"}, false},
        {"blank key", {.provider = "openai", .kind = "api_key", .credential = " \t"}, true},
        {"key, address optional", {.provider = "openai", .kind = "api_key", .credential = "k"}, false},
        {"key, address required and empty", {.provider = "glm", .requires_base_url = true, .kind = "api_key", .credential = "k"}, true},
        {"key, address required and given", {.provider = "glm", .requires_base_url = true, .kind = "api_key", .credential = "k", .base_url = "https://h"}, false},
        {"qwen subscription never needs one", {.provider = "qwen", .requires_base_url = true, .kind = "subscription", .credential = "k"}, false},
        {"qwen key does", {.provider = "qwen", .requires_base_url = true, .kind = "api_key", .credential = "k"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(ai_connection_form::submit_disabled(c.fields), c.disabled) << c.what;
}

// Folds both outcomes into one string, the JSON or the error behind "error: ", so a test can
// compare either with one line. Comparing text makes the order of the members part of the check.
std::string body(const ai_connection_form::Fields& fields) {
    const auto built = ai_connection_form::build_request(fields);
    return built.request ? sdk::to_json(*built.request).dump() : "error: " + built.error;
}

TEST_F(AiPieces, RequestBodies) {
    using F = ai_connection_form::Fields;
    // The name only for subscriptions, trimmed; no address for anthropic; no credential for a server.
    EXPECT_EQ(body(F{.provider = "anthropic", .kind = "subscription", .name = "  Team  ", .credential = " tok ", .base_url = "https://x"}),
              R"({"name":"Team","provider":"anthropic","kind":"subscription","credential":"tok"})");
    EXPECT_EQ(body(F{.provider = "openai", .kind = "api_key", .name = "Left over", .credential = "k", .base_url = " https://a/v1 "}),
              R"({"provider":"openai","kind":"api_key","credential":"k","base_url":"https://a/v1"})");
    // A credential left from another kind is not sent, but the member itself stays in the body as
    // an empty string.
    EXPECT_EQ(body(F{.provider = "ollama", .kind = "none", .name = "n", .credential = "typed before", .base_url = "http://h:11434/v1"}),
              R"({"provider":"ollama","kind":"none","credential":"","base_url":"http://h:11434/v1"})");
    // A name of blanks is empty after trimming and is then left out, not sent as "".
    EXPECT_EQ(body(F{.provider = "anthropic", .kind = "subscription", .name = "   ", .credential = "t"}),
              R"({"provider":"anthropic","kind":"subscription","credential":"t"})");
    // Only the white space around the pasted JSON is trimmed. The line break inside it survives,
    // escaped, so the text is passed on as typed and not written anew.
    EXPECT_EQ(body(F{.provider = "google", .kind = "subscription", .credential = "ignored", .json = "\n{\"refresh_token\":\n \"r\"}\n"}),
              R"({"provider":"google","kind":"subscription","credential":"{\"refresh_token\":\n \"r\"}"})");
    // What the enumerations do not list cannot be written: nothing to send.
    EXPECT_EQ(body(F{.provider = "mistral", .kind = "api_key", .credential = "k"}), R"(error: decode: unknown AI provider "mistral")");
    EXPECT_EQ(body(F{.provider = "openai", .kind = "oauth", .credential = "k"}), R"(error: decode: unknown credential kind "oauth")");
}

TEST_F(AiPieces, AddressStartsWithTheDefaultOrTheServerExample) {
    auto p = provider("openai");
    EXPECT_EQ(ai_connection_form::initial_base_url(p), "");
    p.default_base_url = "https://api.example.com/v1";
    EXPECT_EQ(ai_connection_form::initial_base_url(p), "https://api.example.com/v1");
    const auto ollama = ai_connection_form::initial_base_url(provider("ollama"));
    // Only the two ends are compared, which leaves the last number of the host open here.
    EXPECT_TRUE(ollama.starts_with("http://192.0.2.")) << ollama;
    EXPECT_TRUE(ollama.ends_with(":11434/v1")) << ollama;
}

}  // namespace
