// The agents page's and the agent editor's pieces without a window: rows read from the agents'
// JSON, local removal, the vacation body and its time, the website address, connection labels
// and their merge, the four menus, the palette and the save bodies.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "i18n.h"
#include "project_pages/agent_editor.h"
#include "project_pages/agents.h"
#include "sdk/json.h"
#include "sdk/record_table.h"

using namespace project_pages;
using sdk::Json;

namespace {

// For the tests that compare translated menu texts, which would otherwise depend on the current
// locale.
class English : public testing::Test {
protected:
    void SetUp() override { i18n::set_current_locale("en"); }
};

// Gives the JSON text of the whole items, not just their ids, so a comparison also catches a
// changed member and tells 1 from 1.0.
std::vector<std::string> ids(const std::vector<Json>& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.dump());
    return out;
}

// Works for any choice type with a label and a selected flag. Two choices "a" and "b" with the
// second selected read "a|b*", so order, texts and mark are checked together.
template <class C>
std::string listed(const std::vector<C>& choices) {
    std::string out;
    for (const auto& choice : choices) {
        if (!out.empty()) out += "|";
        out += choice.label;
        if (choice.selected) out += "*";
    }
    return out;
}

}  // namespace

// --- rows ---

struct RowCase {
    const char* name;
    const char* agent;
    // Empty when the object has no text id.
    const char* id;
    // Also decides has_person: an empty name here means that the row has no person.
    const char* shown_name;
    bool on_vacation;
    const char* status;
    const char* connection_line;
};

// Needs its own SetUp because parameterised tests derive from TestWithParam, not from the English
// fixture; the status texts are translated.
class AgentRows : public testing::TestWithParam<RowCase> {
protected:
    void SetUp() override { i18n::set_current_locale("en"); }
};

TEST_P(AgentRows, ReadFromTheObject) {
    const auto& c = GetParam();
    // Takes any JSON value: members of the wrong kind, and even a value that is no object, must
    // give an empty field and not an exception.
    const AgentRow row = agent_row(Json::parse(c.agent));
    EXPECT_EQ(row.id, c.id);
    EXPECT_EQ(row.name, c.shown_name);
    EXPECT_EQ(row.has_person, std::string(c.shown_name) != "");
    EXPECT_EQ(row.on_vacation, c.on_vacation);
    EXPECT_EQ(row.status, c.status);
    EXPECT_EQ(row.connection_line, c.connection_line);
}

// The fallbacks turn on presence, not on content. An empty resolved_model is still a text, so
// "opus" is not used and the line is "Anthropic" alone, without a separator. A resolved_model of 5
// is no text, so the model "m" takes over. A run whose title is null counts as no run, and the
// status stays "Free".
INSTANTIATE_TEST_SUITE_P(
    Agents, AgentRows,
    testing::Values(
        RowCase{"vacation_beats_the_run",
                R"({"id":"a1","agent":{"id":"u1","email":"s@x","display_name":"Scout","username":"scout","is_agent":true},"on_vacation":true,
                    "active_run":{"task_title":"Fix it"},"model":"opus","connection":{"provider_label":"Anthropic"}})",
                "a1", "Scout", true, "On vacation — takes no new tasks", "Anthropic · opus"},
        RowCase{"working_on_a_task_title_unchanged",
                R"({"id":"a1","agent":{"id":"u1","email":"s@x","username":"scout","is_agent":true},"active_run":{"task_title":"Ship «it» %{x}"}})",
                "a1", "scout", false, "Working on «Ship «it» %{x}»", ""},
        RowCase{"empty_resolved_model_wins",
                R"({"id":"a1","resolved_model":"","model":"opus","connection":{"provider_label":"Anthropic"}})", "a1", "",
                false, "Free", "Anthropic"},
        RowCase{"model_alone_without_a_separator", R"({"id":"a1","model":"gpt-5"})", "a1", "", false, "Free", "gpt-5"},
        RowCase{"resolved_model_over_model", R"({"id":"a1","resolved_model":"opus-4","model":"opus"})", "a1", "", false,
                "Free", "opus-4"},
        RowCase{"wrong_kinds_count_as_absent",
                R"({"id":7,"agent":"Scout","on_vacation":"yes","resolved_model":5,"model":"m","connection":{"provider_label":1},
                    "active_run":{"task_title":null}})",
                "", "", false, "Free", "m"},
        RowCase{"not_an_object", R"(["a1"])", "", "", false, "Free", ""}),
    [](const testing::TestParamInfo<RowCase>& info) { return info.param.name; });

TEST(AgentsList, RemovalById) {
    // Holds a repeated id, a number id and an object without an id, the three shapes a removal
    // must tell apart.
    std::vector<Json> list{Json::parse(R"({"id":"a"})"), Json::parse(R"({"id":"b"})"), Json::parse(R"({"id":"a"})"),
                           Json::parse(R"({"id":7})"), Json::parse(R"({"name":"no id"})")};
    // A copy, so that the removal of an unknown id can be compared with the full list before that
    // list is changed.
    auto unchanged = list;
    agents::remove_by_id(unchanged, "zzz");
    EXPECT_EQ(ids(unchanged), ids(list));
    // Both agents of a repeated id go; a number id is never the text "7".
    agents::remove_by_id(list, "a");
    agents::remove_by_id(list, "7");
    EXPECT_EQ(ids(list), (std::vector<std::string>{R"({"id":"b"})", R"({"id":7})", R"({"name":"no id"})"}));
}

TEST(AgentsList, PresentTexts) {
    EXPECT_TRUE(agents::present_texts(std::array<std::optional<std::string>, 2>{}).empty());
    EXPECT_EQ(agents::join_dot({}), "");
    // Only the missing text is dropped; the empty one is present and stays. Leaving out empty
    // texts is not this function's job.
    const auto kept = agents::present_texts(std::array<std::optional<std::string>, 3>{"", std::nullopt, "b"});
    EXPECT_EQ(kept, (std::vector<std::string>{"", "b"}));
    EXPECT_EQ(agents::join_dot({"a", "b"}), "a · b");
}

// --- vacation ---

TEST(Vacation, TimeAsRfc3339WithTheFewestFractionDigits) {
    using namespace std::chrono;
    // One of the last seconds of a leap day, so a slip in the calendar or the day's end would show
    // in the date.
    const sys_seconds base = sys_days(year(2024) / February / 29) + hours(23) + minutes(59) + seconds(58);
    EXPECT_EQ(agents::rfc3339_utc(base), "2024-02-29T23:59:58+00:00");
    // The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 120 ms gives ".120", not
    // ".12".
    EXPECT_EQ(agents::rfc3339_utc(base + milliseconds(120)), "2024-02-29T23:59:58.120+00:00");
    EXPECT_EQ(agents::rfc3339_utc(base + microseconds(123456)), "2024-02-29T23:59:58.123456+00:00");
    // 1000 microseconds are one whole millisecond, so three digits are enough although the value
    // was given in microseconds.
    EXPECT_EQ(agents::rfc3339_utc(base + microseconds(1000)), "2024-02-29T23:59:58.001+00:00");
    // The cast gives the clock's own duration. The nine digits expected here need a clock that
    // counts in nanoseconds.
    EXPECT_EQ(agents::rfc3339_utc(time_point_cast<system_clock::duration>(base + nanoseconds(1))),
              "2024-02-29T23:59:58.000000001+00:00");
    // Half a second before 1970 is a negative count. The seconds must be rounded down; rounding
    // towards zero would give 1970-01-01T00:00:00 with a negative fraction.
    EXPECT_EQ(agents::rfc3339_utc(sys_days(year(1969) / December / 31) + hours(23) + minutes(59) + seconds(59) +
                                  milliseconds(500)),
              "1969-12-31T23:59:59.500+00:00");
}

TEST(Vacation, BodiesHoldExactlyTwoMembersInOrder) {
    using namespace std::chrono;
    const auto now = sys_days(year(2025) / March / 4) + hours(5) + minutes(6) + seconds(7);
    EXPECT_EQ(agents::vacation_body(true, now).dump(),
              R"({"on_vacation":true,"vacation_started_at":"2025-03-04T05:06:07+00:00"})");
    // Off sends an explicit null for the start time instead of leaving the member out, and the
    // given time is not used.
    EXPECT_EQ(agents::vacation_body(false, now).dump(), R"({"on_vacation":false,"vacation_started_at":null})");
    // Both parts are percent-encoded, so a slash inside a project or an agent id becomes "%2F" and
    // cannot add a path segment.
    EXPECT_EQ(agents::vacation_path("a b/c", "x/y"), "/p/a%20b%2Fc/agents/x%2Fy/vacation");
}

TEST(Website, AddressKeepsTheProjectUnencodedAndNeedsAWebOrigin) {
    // Unlike vacation_path, the project goes in as it is, space included.
    EXPECT_EQ(agents::web_address("https://vuro.app", "my proj"), "https://vuro.app/p/my proj/agents");
    EXPECT_EQ(agents::web_address("http://127.0.0.1:8080", "atlas"), "http://127.0.0.1:8080/p/atlas/agents");
    // An origin with another scheme than http or https gives no address, so the caller has nothing
    // to open.
    EXPECT_EQ(agents::web_address("file:///etc", "atlas"), std::nullopt);
    EXPECT_EQ(agents::web_address("javascript:alert(1)", "atlas"), std::nullopt);
    EXPECT_EQ(agents::web_address("", "atlas"), std::nullopt);
}

// --- connections ---

struct LabelCase {
    const char* connection;
    const char* label;
};

class ConnectionLabels : public testing::TestWithParam<LabelCase> {};

// The label joins the provider, a title and the owner. The title is the first text with content
// among name, hint and base_url.
TEST_P(ConnectionLabels, ProviderTitleAndOwner) {
    EXPECT_EQ(agent_editor::connection_label(Json::parse(GetParam().connection)), GetParam().label);
}

// An empty name falls through to the hint, and a null hint to the base address. The owner appears
// only when is_mine is the JSON value false: with true, with the member missing or with the text
// "false" the label ends after the title.
INSTANTIATE_TEST_SUITE_P(
    Agents, ConnectionLabels,
    testing::Values(
        LabelCase{R"({"provider_label":"Anthropic","name":"Work","hint":"sk-…1234","owner_name":"Ann","is_mine":false})",
                  "Anthropic · Work · Ann"},
        LabelCase{R"({"provider_label":"Anthropic","name":"","hint":"sk-…1234","owner_name":"Ann","is_mine":true})",
                  "Anthropic · sk-…1234"},
        LabelCase{R"({"provider_label":"Ollama","name":null,"hint":null,"base_url":"http://gpu:11434","owner_name":"Ann"})",
                  "Ollama · http://gpu:11434"},
        LabelCase{R"({"provider_label":"DeepSeek"})", "DeepSeek"},
        LabelCase{R"({"provider_label":3,"name":"Mine","owner_name":"Bo","is_mine":"false"})", "Mine"},
        LabelCase{R"({})", ""}, LabelCase{R"("text")", ""}));

TEST(Connections, MergeComparesIdsAsJsonValues) {
    // Covers a text id, a number id, no id, no object at all, and an id that the fresh list lacks.
    std::vector<Json> list{Json::parse(R"({"id":"a","owner_name":"Ann"})"), Json::parse(R"({"id":1})"),
                           Json::parse(R"({"name":"no id"})"), Json::parse(R"("not an object")"),
                           Json::parse(R"({"id":"b"})")};
    const std::vector<Json> fresh{Json::parse(R"({"id":"a"})"), Json::parse(R"({"id":1.0})"), Json::parse(R"({"id":null})")};
    // Changes the first list in place by dropping the entries whose id the fresh list also has. It
    // adds nothing: the fresh entries are not in the result.
    agent_editor::merge_connections(list, fresh);
    // 1 and 1.0 differ; a missing id and a non-object count as null, which the fresh list holds.
    EXPECT_EQ(ids(list), (std::vector<std::string>{R"({"id":1})", R"({"id":"b"})"}));
    EXPECT_EQ(fresh.size(), 3u);

    // The counterpart to the case above: with no null id in the fresh list, an entry without an id
    // stays.
    std::vector<Json> untouched{Json::parse(R"({"name":"no id"})")};
    agent_editor::merge_connections(untouched, {Json::parse(R"({"id":"x"})")});
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(Connections, FirstListAndChoices) {
    EXPECT_TRUE(agent_editor::initial_connections(nullptr).empty());
    // This is a JSON null, not a null pointer. The call above passes the pointer itself; both mean
    // that the agent has no connection.
    const Json null_connection = nullptr;
    EXPECT_TRUE(agent_editor::initial_connections(&null_connection).empty());
    const Json own = Json::parse(R"({"id":"c1","provider_label":"OpenAI","name":"Team"})");
    ASSERT_EQ(agent_editor::initial_connections(&own).size(), 1u);

    const std::vector<Json> list{own, Json::parse(R"({"provider_label":"Ollama","base_url":"http://h"})")};
    const auto choices = agent_editor::connection_items(list, "c1");
    EXPECT_EQ(listed(choices), "OpenAI · Team*|Ollama · http://h");
    // A connection without an id still gets a choice, with an empty value.
    EXPECT_EQ(choices[1].value, "");
    // An empty chosen id does not mark the connection without an id.
    EXPECT_EQ(listed(agent_editor::connection_items(list, "")), "OpenAI · Team|Ollama · http://h");
}

// --- menus ---

TEST_F(English, EffortMenuOffersNormalOnlyToAnAgentSetToIt) {
    // "medium" is the stored word for "Normal". The first entry stands for no effort set, which is
    // a different choice although its label also says normal.
    EXPECT_EQ(listed(agent_editor::effort_items("medium")),
              "Normal (default)|Quick and cheap|Normal*|Thoughtful|Very thoughtful|Maximum");
    // With another level chosen the "Normal" entry is gone, so the menu has five entries instead
    // of six.
    EXPECT_EQ(listed(agent_editor::effort_items("high")), "Normal (default)|Quick and cheap|Thoughtful*|Very thoughtful|Maximum");
    EXPECT_EQ(listed(agent_editor::effort_items(std::nullopt)),
              "Normal (default)*|Quick and cheap|Thoughtful|Very thoughtful|Maximum");
    // A level the table does not know marks nothing.
    EXPECT_EQ(listed(agent_editor::effort_items("MEDIUM")), "Normal (default)|Quick and cheap|Thoughtful|Very thoughtful|Maximum");
}

TEST_F(English, ActionsMenuPlacesTheCurrentLimitOnce) {
    // Runs the three steps in order: turn_counts adds the current limit if it is missing,
    // sorted_counts orders the numbers, and turns_items words them and marks the current one.
    const auto menu = [](std::optional<std::int64_t> turns) {
        return listed(agent_editor::turns_items(agent_editor::sorted_counts(agent_editor::turn_counts(turns)), turns));
    };
    EXPECT_EQ(menu(30), "As many as the server allows|Up to 20 actions|Up to 30 actions*|Up to 50 actions|Up to 100 actions");
    // 50 is already a fixed count, so it is marked and not listed twice.
    EXPECT_EQ(menu(50), "As many as the server allows|Up to 20 actions|Up to 50 actions*|Up to 100 actions");
    EXPECT_EQ(menu(std::nullopt), "As many as the server allows*|Up to 20 actions|Up to 50 actions|Up to 100 actions");
    EXPECT_EQ(menu(500), "As many as the server allows|Up to 20 actions|Up to 50 actions|Up to 100 actions|Up to 500 actions*");
    // Before sorting, the extra count stands at the end; the order in the menu comes from
    // sorted_counts alone.
    EXPECT_EQ(agent_editor::turn_counts(30), (std::vector<std::int64_t>{20, 50, 100, 30}));
}

TEST(ModelMenu, NamesExtraModelAndMarks) {
    // The number and the null are skipped, and the names around them keep their order.
    const Json models = Json::parse(R"(["opus", 4, null, "sonnet"])");
    const auto names = agent_editor::model_names(&models);
    EXPECT_EQ(names, (std::vector<std::string>{"opus", "sonnet"}));
    EXPECT_TRUE(agent_editor::model_names(nullptr).empty());
    // Holds a model name, but in an object; only an array counts as a list of models.
    const Json not_array = Json::parse(R"({"0":"opus"})");
    EXPECT_TRUE(agent_editor::model_names(&not_array).empty());

    // The comparison ignores case here, so "OPUS" is not added beside "opus". The menu marks
    // exactly, so such an agent sees no model marked, as the last check shows.
    EXPECT_EQ(agent_editor::extra_model(names, "OPUS"), std::nullopt);
    EXPECT_EQ(agent_editor::extra_model(names, ""), std::nullopt);
    EXPECT_EQ(agent_editor::extra_model(names, "haiku"), "haiku");
    // The extra model goes after the offered ones.
    const auto listed_models = agent_editor::with_extra_model(names, agent_editor::extra_model(names, "haiku"));
    EXPECT_EQ(listed_models, (std::vector<std::string>{"opus", "sonnet", "haiku"}));

    // The entry for no chosen model, with no value. It is passed in ready-made and comes first;
    // the last check passes nullopt and gets a menu without it.
    const agent_editor::TextChoice first{std::nullopt, "Default (opus)", false};
    EXPECT_EQ(listed(agent_editor::model_items(first, listed_models, "haiku")), "Default (opus)|opus|sonnet|haiku*");
    // The menu marks exactly: "OPUS" is not "opus".
    EXPECT_EQ(listed(agent_editor::model_items(std::nullopt, names, "OPUS")), "opus|sonnet");
}

TEST(Palette, ExtraColourIgnoresAsciiCase) {
    const std::vector<std::string> palette{"#3984FF", "#16A878"};
    // Nothing to add, because the palette has this colour in upper case.
    EXPECT_EQ(agent_editor::extra_color(palette, "#3984ff"), std::nullopt);
    EXPECT_EQ(agent_editor::extra_color(palette, ""), std::nullopt);
    EXPECT_EQ(agent_editor::extra_color(palette, "#123456"), "#123456");
    // The agent's own colour goes last, so the palette's swatches keep their positions.
    EXPECT_EQ(agent_editor::color_list(palette, "#123456"), (std::vector<std::string>{"#3984FF", "#16A878", "#123456"}));
    EXPECT_EQ(agent_editor::color_list(palette, std::nullopt), palette);
}

TEST(MaxTurns, OnlyAJsonIntegerInSigned64Bits) {
    const auto read = [](const char* agent) { return agent_editor::read_max_turns(Json::parse(agent)); };
    EXPECT_EQ(read(R"({"max_turns":30})"), 30);
    EXPECT_EQ(read(R"({"max_turns":-5})"), -5);
    // The largest signed 64-bit value still fits. One more, on the next line, must read as absent
    // and not wrap to a negative number.
    EXPECT_EQ(read(R"({"max_turns":9223372036854775807})"), INT64_MAX);
    EXPECT_EQ(read(R"({"max_turns":9223372036854775808})"), std::nullopt);
    // A number with a fraction part is no integer, even when the fraction is zero.
    EXPECT_EQ(read(R"({"max_turns":30.0})"), std::nullopt);
    EXPECT_EQ(read(R"({"max_turns":"30"})"), std::nullopt);
    EXPECT_EQ(read(R"({"max_turns":null})"), std::nullopt);
    EXPECT_EQ(read(R"([30])"), std::nullopt);
}

// --- save bodies ---

struct BodyCase {
    const char* name;
    agent_editor::SaveInputs inputs;
    // The whole expected body as text, so a member that must be left out is checked as well.
    const char* body;
};

class SaveBodies : public testing::TestWithParam<BodyCase> {};

TEST_P(SaveBodies, FromTheEditorsState) {
    // Compares the exact JSON text, which also fixes the order of the members.
    EXPECT_EQ(sdk::to_json(agent_editor::save_request(GetParam().inputs)).dump(), GetParam().body);
}

namespace {
// Starts from common values and lets the case change them last, so each case states only its
// difference. The name and username carry spaces and leading ats on purpose, so the cases that
// keep them also check the trimming.
agent_editor::SaveInputs inputs(auto change) {
    agent_editor::SaveInputs in;
    in.name = " Ada ";
    in.username = "@@ada ";
    in.color = "#3984FF";
    in.ai_connection_id = "c1";
    in.model = "opus";
    // The typed text matters only for a connection that allows custom models; otherwise the chosen
    // model is sent.
    in.model_text = "opus";
    in.max_turns = 30;
    change(in);
    return in;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Agents, SaveBodies,
    testing::Values(
        BodyCase{"trimmed_and_leading_ats_stripped", inputs([](auto&) {}),
                 R"({"name":"Ada","username":"ada","color":"#3984FF","ai_connection_id":"c1","model":"opus","max_turns":30})"},
        BodyCase{"unicode_spaces_trimmed",
                 inputs([](auto& in) {
                     // A no-break space, an ideographic space and an em space: trimming must go
                     // beyond the ASCII ones.
                     in.name = "\u00a0\u3000Ada\u2003";
                     in.instructions = "\n  Review pull requests.\u00a0";
                     // Without a value, max_turns is left out of the body and not sent as null.
                     in.max_turns.reset();
                 }),
                 R"({"name":"Ada","username":"ada","color":"#3984FF","ai_connection_id":"c1","model":"opus","instructions":"Review pull requests."})"},
        BodyCase{"only_ats_and_spaces_leave_no_username",
                 inputs([](auto& in) {
                     // Nothing remains once the spaces and ats are gone, so the member is left
                     // out. The empty colour below is different: it is sent as an empty text.
                     in.username = " @ @@ ";
                     in.color = "";
                     in.model.reset();
                 }),
                 R"({"name":"Ada","color":"","ai_connection_id":"c1","max_turns":30})"},
        BodyCase{"effort_without_support_is_not_sent",
                 inputs([](auto& in) { in.effort = "high"; }),
                 R"({"name":"Ada","username":"ada","color":"#3984FF","ai_connection_id":"c1","model":"opus","max_turns":30})"},
        BodyCase{"effort_with_support",
                 inputs([](auto& in) {
                     in.effort = "xhigh";
                     in.supports_effort = true;
                 }),
                 R"({"name":"Ada","username":"ada","color":"#3984FF","ai_connection_id":"c1","model":"opus","effort":"xhigh","max_turns":30})"},
        BodyCase{"unknown_effort_is_never_sent",
                 inputs([](auto& in) {
                     // Support alone is not enough; the level must also be one the editor knows,
                     // so this body equals the one without support.
                     in.effort = "turbo";
                     in.supports_effort = true;
                 }),
                 R"({"name":"Ada","username":"ada","color":"#3984FF","ai_connection_id":"c1","model":"opus","max_turns":30})"},
        BodyCase{"typed_model_for_a_custom_connection",
                 inputs([](auto& in) {
                     in.allows_custom_model = true;
                     // The typed text replaces the chosen "opus" and is trimmed only at its ends;
                     // the colon stays.
                     in.model_text = "  llama3.1:70b ";
                 }),
                 R"({"name":"Ada","username":"ada","color":"#3984FF","ai_connection_id":"c1","model":"llama3.1:70b","max_turns":30})"},
        BodyCase{"empty_typed_model_left_out",
                 inputs([](auto& in) {
                     in.allows_custom_model = true;
                     // A blank input does not fall back to the chosen "opus": the model is left
                     // out altogether.
                     in.model_text = "   ";
                 }),
                 R"({"name":"Ada","username":"ada","color":"#3984FF","ai_connection_id":"c1","max_turns":30})"}),
    [](const testing::TestParamInfo<BodyCase>& info) { return info.param.name; });
