// How the account family's records read the service's JSON and write request bodies, where a
// rule of a record (presence, array form, enumerations, maps, date-times, integers) decides.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/json_document.h"
#include "sdk/models/account.h"
#include "sdk/models/ai_connections.h"
#include "sdk/models/billing.h"
#include "sdk/models/project_agents.h"
#include "sdk/models/project_settings.h"
#include "sdk/models/repository.h"
#include "sdk/models/servers.h"
#include "sdk/record_table.h"

using namespace sdk;

namespace {

using Reader = std::function<Result<std::string>(const JsonDocument&)>;

// One row for any record type. The reader hides the type behind a function from document to text,
// which lets a single table and a single test body cover them all.
struct DecodeCase {
    const char* name;
    // Decodes the document and describes the value, or hands back the decode error.
    Reader read;
    std::string json;
    bool ok;
    std::string expected;  // the value described, or the exact decode text
};

// Binds a record type to a function that turns it into text. The type has to be named by the
// caller, since it can't be deduced from a lambda.
template <class T>
Reader reading(std::function<std::string(const T&)> describe) {
    // The describing function is captured by copy because the returned reader outlives this call.
    return [describe](const JsonDocument& document) -> Result<std::string> {
        auto value = decode<T>(document);
        // The error passes through unchanged, so the test can compare its exact text.
        if (!value) return value.error();
        return describe(*value);
    };
}

template <class T>
Reader reads() {
    return reading<T>([](const T&) { return std::string("ok"); });
}

// Shows an absent optional as "-". Null and a missing member give the same mark, which is what the
// cases rely on when they treat both as absent.
std::string opt(const std::optional<std::string>& value) { return value ? *value : "-"; }
// Puts "?" before a value the enumeration doesn't know, so a case can tell a recognised name from
// one merely kept: "changed" stays "changed", while "done" becomes "?done".
template <class E>
std::string wire(const E& value) {
    return (value.is_unrecognized() ? "?" : "") + std::string(value.wire());
}

// Members shared by the token cases. The id is left out, so each case puts its own in front, with
// the comma.
const std::string token = R"("name":"laptop","is_current":true)";
// The members a connection can't do without, and no optional ones. Cases append to it, and when a
// name is repeated the later member wins, which is how a case replaces the provider without a
// second fixture.
const std::string connection_min =
    R"("id":"c1","provider":"ollama","provider_label":"Ollama","kind":"none","allows_custom_model":true,"supports_effort":false)";
// The same idea for a server: a complete minimum with port 22. Appending "port":"22" overrides the
// good value and makes the type error appear.
const std::string server_min =
    R"("id":"s1","name":"web","host":"h","port":22,"username":"u","address":"u@h","ssh_public_key":"k",)"
    R"("setup_script_url":"x","is_verified":true,"is_checking":false,"is_reachable":true)";
// A complete price object, used both inside the billing object and as the first element of the
// billing array.
const std::string price = R"({"seats":2,"base":100,"member":50,"total":200,"currency":"RUB"})";
// Opens a brace and does not close it, so each case must add the rest and the closing brace.
// Entries are left out on purpose of the cases that test their absence, and the balance 12345
// opens the expected text of the successful ones.
const std::string billing_head = R"({"price":)" + price + R"(,"can_pay":true,"can_pay_from_wallet":false,"balance":12345)";

// Adds only the braces and no comma between the two parts, so one of them has to bring it: the
// token cases end the first part with a comma, the connection and server cases start the second
// with one.
std::string with(const std::string& members, const std::string& more) { return "{" + members + more + "}"; }

// Sets up one reader per record first, then the table that uses them. The expected text of a
// successful row follows the format of its reader, so changing a reader means changing its rows.
std::vector<DecodeCase> cases() {
    // Last use comes before expiry in the text: an id of -1 with last use "x" and a null expiry
    // reads as "-1/x/-".
    const auto token_id = reading<SettingsTokensIndexResult>([](const auto& t) {
        return std::to_string(t.id) + "/" + opt(t.last_used_at) + "/" + opt(t.expires_at);
    });
    // Of the pending changes only the number is shown, so "a@x/-/-/0" means an email, no display
    // name, no avatar and an empty list.
    const auto profile = reading<SettingsProfileShowResult>([](const auto& r) {
        return r.profile.email + "/" + opt(r.profile.display_name) + "/" + opt(r.profile.avatar_url) + "/" +
               std::to_string(r.pending_changes.size());
    });
    const auto pending = reading<SettingsProfileShowResultPendingChange>([](const auto& c) {
        return c.type + "/" + opt(c.value) + "/" + opt(c.expires_at);
    });
    // Locales come out in key order: "ru" is first in the JSON, yet "en=English," is expected
    // first. When locales arrive as an array they read as an empty map and the elements are
    // dropped, giving "ru/dark/".
    const auto account = reading<SettingsAccountShowResult>([](const auto& a) {
        std::string out = opt(a.locale) + "/" + a.theme + "/";
        for (const auto& [k, v] : a.locales) out += k + "=" + v + ",";
        return out;
    });
    // Events are plain strings in this record, not values of the enumeration. A name such as
    // "digest" therefore appears without the "?" that the event reader further down would give it.
    const auto notifications = reading<SettingsNotificationsShowResult>([](const auto& n) {
        std::string out = std::to_string(n.events.size());
        for (const auto& e : n.events) out += "," + e;
        return out;
    });
    // The enumeration is the whole document here. Besides a string it accepts an object with a
    // single key, so {"changed":null} reads as "changed", while an empty object, a number or null
    // fails.
    const auto email_status = reading<SettingsEmailUpdateResult>(wire<SettingsEmailUpdateResult>);
    const auto event = reading<NotificationEvent>(wire<NotificationEvent>);
    // Gives balance, subscription, payment and the number of entries, then kind and note of each
    // entry. One entry of kind "bonus" without a note yields "12345/nosub/nopay/1,?bonus:-": the
    // unknown kind is kept and does not fail the page.
    const auto billing = reading<SettingsBillingShowResult>([](const auto& b) {
        std::string out = std::to_string(b.balance) + (b.subscription ? "/sub" : "/nosub") +
                          (b.payment ? "/pay:" + wire(b.payment->status) : "/nopay") + "/" +
                          std::to_string(b.entries.size());
        for (const auto& e : b.entries) out += "," + wire(e.kind) + ":" + opt(e.note);
        return out;
    });
    // Only the spelling "canceled" is a known status. The form with a double l is kept as unknown
    // and shows as "?cancelled".
    const auto payment = reading<Payment>([](const auto& p) { return wire(p.status) + "/" + opt(p.pay_url); });
    // Five parts: provider, label, status, check time and models. Models hold raw JSON, so their
    // absence prints as "null" and not as "-".
    const auto connection = reading<AiConnection>([](const auto& c) {
        // The label is an enumeration too, matched on its exact text. A different capital or
        // separator makes it unknown, but the text itself survives.
        return wire(c.provider) + "/" + wire(c.provider_label) + "/" +
               (c.status ? wire(*c.status) : std::string("-")) + "/" +
               (c.checked_at ? c.checked_at->to_rfc3339() : std::string("-")) + "/" + c.models.dump();
    });
    // Kinds stay plain strings, so the invented "magic" is listed like any other and is not
    // marked.
    const auto provider = reading<SettingsAiIndexResultProvider>([](const auto& p) {
        std::string out;
        for (const auto& k : p.kinds) out += k + ",";
        return out;
    });
    // Shows how many agents there are and how many members the first one has, guarded because the
    // list may be empty. An agent sent as an empty array reads as an empty map, so [[]] gives
    // "1/0", while a string in its place fails.
    const auto agents = reading<ProjectAgentsListResult>([](const auto& r) {
        return std::to_string(r.agents.size()) + "/" + (r.agents.empty() ? "" : std::to_string(r.agents[0].size()));
    });
    // Lists just the tools, but the whole record must decode first: one connection lacking its
    // provider, or one toolchain lacking its default version, fails the page and not only that
    // element.
    const auto options = reading<ProjectAgentsOptionsResult>([](const auto& o) {
        std::string out;
        for (const auto& t : o.builtin_tools) out += t + ",";
        return out;
    });
    // Matching is case-sensitive: "max" is known, "Max" is kept as unknown.
    const auto effort = reading<AgentEffort>(wire<AgentEffort>);
    // The check status is free text, so "odd" passes unmarked. The check time is a real date-time
    // and is shown in UTC, 12:00 at +03:00 becoming 09:00:00Z.
    const auto server = reading<SshServer>([](const SshServer& s) {
        return std::to_string(s.port) + "/" + opt(s.check_status) + "/" +
               (s.checked_at ? s.checked_at->to_rfc3339() : std::string("-"));
    });
    // A null repository and an absent one both give "none". A present one needs its id, while its
    // full name may be missing, as in "r:-/ssh".
    const auto repository = reading<ProjectRepositoryGetResult>([](const auto& r) {
        return (r.repository ? r.repository->id + ":" + opt(r.repository->full_name) : std::string("none")) +
               (r.can_connect_ssh ? "/ssh" : "/nossh");
    });
    const auto preferences = reading<ProjectPreferencesGetResult>([](const auto& p) {
        std::string out;
        for (const auto& e : p.events) out += e + ",";
        return out;
    });
    // The document is an array at its root, so the reader decodes a vector. A single application
    // without a required member fails the whole list.
    const auto applications = reading<std::vector<ProjectApplicationsListResult>>([](const auto& list) {
        std::string out = std::to_string(list.size());
        for (const auto& a : list) out += "/" + a.id + ":" + std::to_string(a.scopes.size());
        return out;
    });
    // The flags every successful repository case needs. The case that drops can_connect spells out
    // its own members, since this string can't lose one.
    const std::string flags = R"("github_configured":true,"can_connect":true,"can_connect_github":false,"can_connect_ssh":true)";
    // The remaining required members of the preferences; the cases supply events and the
    // customized flag themselves.
    const std::string prefs = R"("default_events":[],"event_options":[],"show_task_descriptions":true)";

    // Records may also arrive as arrays, filled by position. Trailing optional elements can be
    // missing, so ["w","gift",1,2] is a full wallet entry, but stopping before the amount fails.
    // The number in the length error is not always the size of the array: ["c1"] has one element
    // and the text says 2. The texts are compared exactly, so a change of wording in the decoder
    // breaks these rows.
    return {
        // Tokens: the id is a signed 64-bit number, never a string or a fraction.
        {"token_id_number", token_id, with(R"("id":42,)", token), true, "42/-/-"},
        {"token_id_negative", token_id, with(R"("id":-1,"expires_at":null,"last_used_at":"x",)", token), true, "-1/x/-"},
        {"token_id_string", token_id, with(R"("id":"42",)", token), false, R"(invalid type: string "42", expected i64)"},
        {"token_id_fraction", token_id, with(R"("id":4.2,)", token), false, "invalid type: floating point `4.2`, expected i64"},
        {"token_id_above_i64", token_id, with(R"("id":9223372036854775808,)", token), false,
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"token_without_is_current", token_id, R"({"id":1,"name":"n"})", false, "missing field `is_current`"},
        {"token_array_stops_before_is_current", token_id, R"([1,"n"])", false,
         "invalid length 2, expected struct SettingsTokensIndexResult with 6 elements"},

        // Profile page.
        {"profile_only_email", profile,
         R"({"profile":{"email":"a@x"},"pending_changes":[],"email_confirmation":true,"has_password":false,"colors":[]})",
         true, "a@x/-/-/0"},
        {"profile_without_email", profile,
         R"({"profile":{"display_name":"A"},"pending_changes":[],"email_confirmation":true,"has_password":false,"colors":[]})",
         false, "missing field `email`"},
        {"profile_pending_changes_null", profile,
         R"({"profile":{"email":"a"},"pending_changes":null,"email_confirmation":true,"has_password":false,"colors":[]})",
         false, "invalid type: null, expected a sequence"},
        {"profile_pending_changes_missing", profile,
         R"({"profile":{"email":"a"},"email_confirmation":true,"has_password":false,"colors":[]})", false,
         "missing field `pending_changes`"},
        {"profile_flag_as_number", profile,
         R"({"profile":{"email":"a"},"pending_changes":[],"email_confirmation":1,"has_password":false,"colors":[]})",
         false, "invalid type: integer `1`, expected a boolean"},
        {"profile_array_of_five", profile, R"([[null,null,null,null,"e"],[],true,true,[]])", true, "e/-/-/0"},
        {"pending_change_type_only", pending, R"({"type":"email"})", true, "email/-/-"},
        {"pending_change_without_type", pending, R"({"value":"new@x"})", false, "missing field `type`"},

        // Change results: unknown strings are kept, other JSON fails.
        {"status_changed", email_status, R"("changed")", true, "changed"},
        {"status_confirmation_sent", email_status, R"("change-confirmation-sent")", true, "change-confirmation-sent"},
        {"status_unknown", email_status, R"("done")", true, "?done"},
        {"status_single_key_object", email_status, R"({"changed":null})", true, "changed"},
        {"status_number", email_status, "1", false, "invalid type: integer `1`, expected string or map"},
        {"status_null", email_status, "null", false, "invalid type: null, expected string or map"},
        {"status_empty_object", email_status, "{}", false, "invalid value: map, expected map with a single key"},

        // Account appearance.
        {"account_without_locale", account, R"({"theme":"dark","locales":{"ru":"Русский","en":"English"}})", true,
         "-/dark/en=English,ru=Русский,"},
        {"account_locales_array", account, R"({"locale":"ru","theme":"dark","locales":["en"]})", true, "ru/dark/"},
        {"account_without_locales", account, R"({"theme":"dark"})", false, "missing field `locales`"},
        {"account_locales_number_value", account, R"({"theme":"dark","locales":{"en":1}})", false,
         "data did not match any variant of untagged enum MapOrList"},

        // Notifications.
        {"notifications_empty_events", notifications,
         R"({"channels":{"desktop":true,"mobile":false,"email":true},"events":[],"event_options":[],"email":"a"})", true,
         "0"},
        {"notifications_unknown_event_kept", notifications,
         R"({"channels":{"desktop":true,"mobile":false,"email":true},"events":["assigned","digest"],"event_options":[],"email":"a"})",
         true, "2,assigned,digest"},
        {"notifications_channels_without_mobile", notifications,
         R"({"channels":{"desktop":true,"email":true},"events":[],"event_options":[],"email":"a"})", false,
         "missing field `mobile`"},
        {"notifications_number_in_events", notifications,
         R"({"channels":{"desktop":true,"mobile":false,"email":true},"events":[1],"event_options":[],"email":"a"})",
         false, "invalid type: integer `1`, expected a string"},
        {"event_last_known", event, R"("ticket_replied")", true, "ticket_replied"},
        {"event_unknown", event, R"("digest")", true, "?digest"},

        // Billing.
        {"billing_no_subscription_no_payment", billing, billing_head + R"(,"entries":[]})", true, "12345/nosub/nopay/0"},
        {"billing_null_subscription_and_payment", billing,
         billing_head + R"(,"subscription":null,"entries":[],"payment":null})", true, "12345/nosub/nopay/0"},
        {"billing_without_entries", billing, billing_head + "}", false, "missing field `entries`"},
        {"billing_entries_null", billing, billing_head + R"(,"entries":null})", false,
         "invalid type: null, expected a sequence"},
        {"billing_subscription_without_active", billing,
         billing_head + R"(,"subscription":{"paid_until":"x","seats":1},"entries":[]})", false,
         "missing field `active`"},
        {"billing_entry_minimal_and_unknown_kind", billing,
         billing_head + R"(,"entries":[{"id":"w","kind":"bonus","amount":1,"balance_after":2,"extra":{"a":[1]}}]})",
         true, "12345/nosub/nopay/1,?bonus:-"},
        {"billing_entry_array_stops_after_balance", billing, billing_head + R"(,"entries":[["w","gift",1,2]]})", true,
         "12345/nosub/nopay/1,gift:-"},
        {"billing_entry_array_stops_before_amount", billing, billing_head + R"(,"entries":[["w","gift"]]})", false,
         "invalid length 2, expected struct WalletEntry with 7 elements"},
        {"billing_fractional_amount", billing,
         billing_head + R"(,"entries":[{"id":"w","kind":"gift","amount":123.45,"balance_after":2}]})", false,
         "invalid type: floating point `123.45`, expected i64"},
        {"billing_price_not_a_record", billing,
         R"({"price":"x","can_pay":true,"can_pay_from_wallet":false,"balance":1,"entries":[]})", false,
         R"(invalid type: string "x", expected struct SettingsBillingShowResultPrice)"},
        {"billing_array_stops_after_entries", billing, "[" + price + R"(,true,false,null,5,[]])", true, "5/nosub/nopay/0"},
        {"payment_canceled", payment,
         R"({"id":"p","status":"canceled","price":1,"amount":1,"currency":"RUB","seats":1})", true, "canceled/-"},
        {"payment_cancelled_is_unknown", payment,
         R"({"id":"p","status":"cancelled","price":1,"amount":1,"currency":"RUB","seats":1,"pay_url":"u"})", true,
         "?cancelled/u"},

        // AI connections.
        {"connection_minimal", connection, with(connection_min, ""), true, "ollama/Ollama/-/-/null"},
        {"connection_without_supports_effort", connection,
         R"({"id":"c1","provider":"ollama","provider_label":"Ollama","kind":"none","allows_custom_model":true})", false,
         "missing field `supports_effort`"},
        {"connection_case_and_separator_count", connection,
         with(connection_min, R"(,"provider":"Anthropic","provider_label":"Anthropic - Claude")"), true,
         "?Anthropic/?Anthropic - Claude/-/-/null"},
        {"connection_status_null_is_absent", connection, with(connection_min, R"(,"status":null)"), true,
         "ollama/Ollama/-/-/null"},
        {"connection_checked_at_offset", connection,
         with(connection_min, R"(,"status":"rate_limited","checked_at":"2024-05-01T12:30:00+03:00","models":[1])"),
         true, "ollama/Ollama/rate_limited/2024-05-01T09:30:00Z/[1]"},
        {"connection_checked_at_word", connection, with(connection_min, R"(,"checked_at":"soon")"), false,
         "input contains invalid characters"},
        {"connection_agents_count_float", connection, with(connection_min, R"(,"agents_count":3.0)"), false,
         "invalid type: floating point `3.0`, expected i64"},
        {"connection_array_too_short", connection, R"(["c1"])", false,
         "invalid length 2, expected struct AiConnection with 17 elements"},
        {"provider_kinds_kept_as_strings", provider,
         R"({"value":"x","label":"X","kinds":["api_key","magic"],"requires_base_url":false})", true, "api_key,magic,"},

        // Project agents.
        {"agents_empty", agents, R"({"agents":[],"members":[],"can_manage":false})", true, "0/"},
        {"agents_array_element_is_empty_object", agents, R"({"agents":[[]],"members":[],"can_manage":false})", true,
         "1/0"},
        {"agents_string_element_fails", agents, R"({"agents":["a1"],"members":[],"can_manage":false})", false,
         "data did not match any variant of untagged enum MapOrList"},
        {"agents_without_members", agents, R"({"agents":[],"can_manage":false})", false, "missing field `members`"},
        {"agents_array_of_two", agents, R"([[],[]])", false,
         "invalid length 2, expected struct ProjectAgentsListResult with 3 elements"},
        {"options_builtin_tools_kept", options,
         R"({"connections":[],"colors":[],"toolchains":[],"builtin_tools":["bash","browser"],"repository_connected":true})",
         true, "bash,browser,"},
        {"options_repository_connected_string", options,
         R"({"connections":[],"colors":[],"toolchains":[],"builtin_tools":[],"repository_connected":"yes"})", false,
         R"(invalid type: string "yes", expected a boolean)"},
        {"options_toolchain_without_default_version", options,
         R"({"connections":[],"colors":[],"toolchains":[{"value":"node","label":"Node.js"}],"builtin_tools":[],"repository_connected":true})",
         false, "missing field `default_version`"},
        {"options_one_bad_connection_fails", options,
         R"({"connections":[{"id":"c"}],"colors":[],"toolchains":[],"builtin_tools":[],"repository_connected":true})",
         false, "missing field `provider`"},
        {"effort_max", effort, R"("max")", true, "max"},
        {"effort_capital", effort, R"("Max")", true, "?Max"},

        // Servers.
        {"server_minimal", server, with(server_min, R"(,"check_status":null,"last_error":null)"), true, "22/-/-"},
        {"server_port_string", server, with(server_min, R"(,"port":"22")"), false,
         R"(invalid type: string "22", expected i64)"},
        {"server_is_verified_null", server, with(server_min, R"(,"is_verified":null)"), false,
         "invalid type: null, expected a boolean"},
        {"server_checked_at_offset", server, with(server_min, R"(,"check_status":"odd","checked_at":"2024-05-01T12:00:00+03:00")"),
         true, "22/odd/2024-05-01T09:00:00Z"},
        {"server_without_host", server, R"({"id":"s","name":"n"})", false, "missing field `host`"},

        // Repository.
        {"repository_null", repository, "{\"repository\":null," + flags + "}", true, "none/ssh"},
        {"repository_absent", repository, "{" + flags + "}", true, "none/ssh"},
        {"repository_only_id", repository, "{\"repository\":{\"id\":\"r\"}," + flags + "}", true, "r:-/ssh"},
        {"repository_without_id", repository, "{\"repository\":{\"full_name\":\"a/b\"}," + flags + "}", false,
         "missing field `id`"},
        {"repository_without_can_connect", repository,
         R"({"github_configured":true,"can_connect_github":false,"can_connect_ssh":true})", false,
         "missing field `can_connect`"},
        {"repository_null_document", repository, "", false, "invalid type: null, expected struct ProjectRepositoryGetResult"},

        // Applications and preferences.
        {"applications_empty_scopes", applications,
         R"([{"id":"i1","name":"Bot","scopes":[],"status":"whatever","available":true}])", true, "1/i1:0"},
        {"applications_without_available", applications, R"([{"id":"i1","name":"Bot","scopes":[],"status":"s"}])",
         false, "missing field `available`"},
        {"preferences_unknown_event_kept", preferences,
         R"({"events":["assigned","digest"],"customized":true,)" + prefs + "}", true, "assigned,digest,"},
        {"preferences_customized_string", preferences, R"({"events":[],"customized":"yes",)" + prefs + "}", false,
         R"(invalid type: string "yes", expected a boolean)"},
    };
}

// Prints the row by name when a test fails. It must sit beside DecodeCase for GoogleTest to find
// it.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own: everything a case needs travels in its parameter.
class AccountRecords : public testing::TestWithParam<DecodeCase> {};

TEST_P(AccountRecords, Decode) {
    const DecodeCase& c = GetParam();
    const JsonDocument document = JsonDocument::parse(c.json);
    // The reader knows the record type, so nothing from here on depends on it.
    auto result = c.read(document);
    if (c.ok) {
        ASSERT_TRUE(result) << result.error().to_string();
        EXPECT_EQ(*result, c.expected);
    } else {
        // The streamed text is evaluated only when the assertion fails, and then the result does
        // hold a value, so the dereference is valid.
        ASSERT_FALSE(result) << "read as " << *result;
        // Any other kind of error ends the test here with its debug text, before the decode detail
        // is dereferenced.
        ASSERT_TRUE(result.error().is_decode()) << result.error().debug_string();
        EXPECT_EQ(result.error().as_decode()->detail, c.expected);
    }
}

// All records share this one suite, so a row's name must be unique over the whole table and not
// just within its group. That is why the names start with the record.
INSTANTIATE_TEST_SUITE_P(Cases, AccountRecords, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Request bodies: member order, left-out optional members, empty lists kept.

struct BodyCase {
    // Becomes the test name, under the same limits as in the decode table.
    const char* name;
    // A function and not a ready value, so the request is built when its test runs and requests of
    // unrelated types fit one table.
    std::function<Json()> write;
    // The exact serialised text, where the order of members counts.
    std::string expected;
};

// Each row sets only the members it is about. Unset optional members must vanish from the body,
// while required ones are written even when the row leaves them alone, as name, host and username
// of a server are.
std::vector<BodyCase> bodies() {
    return {
        {"email_without_password", [] { return to_json(UpdateEmailRequest{.email = "n@x"}); }, R"({"email":"n@x"})"},
        {"email_with_password",
         [] { return to_json(UpdateEmailRequest{.current_password = "p", .email = "n@x"}); },
         R"({"current_password":"p","email":"n@x"})"},
        {"password_without_current",
         [] { return to_json(UpdatePasswordRequest{.password = "a", .password_confirmation = "a"}); },
         R"({"password":"a","password_confirmation":"a"})"},
        {"profile_update_display_name_always",
         [] { return to_json(ProfileUpdateRequest{.display_name = "", .color = "#fff"}); },
         R"({"display_name":"","color":"#fff"})"},
        {"username_change", [] { return to_json(UsernameChange{.username = "ann"}); }, R"({"username":"ann"})"},
        {"account_theme_only", [] { return to_json(AccountSettingsUpdate{.theme = AccountTheme::System}); },
         R"({"theme":"system"})"},
        {"account_all_members_in_order",
         [] {
             // With every member set, the order of the body becomes visible: theme, colour scheme,
             // locale. The enumerations go out as their lower-case wire names.
             return to_json(AccountSettingsUpdate{
                 .theme = AccountTheme::Dark, .color_scheme = "blue", .locale = AccountLocale::Ru});
         },
         R"({"theme":"dark","color_scheme":"blue","locale":"ru"})"},
        {"notifications_mobile_off", [] { return to_json(UpdateNotificationsRequest{.notify_mobile = false}); },
         R"({"notify_mobile":false})"},
        {"notifications_empty_event_list",
         [] { return to_json(UpdateNotificationsRequest{.notification_events = std::vector<NotificationEvent>{}}); },
         R"({"notification_events":[]})"},
        {"notifications_unknown_event_written_as_read",
         [] {
             // An unknown name made with from_name is written back unchanged, next to a known
             // event that goes out as "task_started". The order of the list is kept.
             return to_json(UpdateNotificationsRequest{.notification_events = std::vector<NotificationEvent>{
                                                           NotificationEvent::from_name("digest"),
                                                           NotificationEvent::TaskStarted}});
         },
         R"({"notification_events":["digest","task_started"]})"},
        {"agent_required_only",
         [] { return to_json(SaveAgentRequest{.name = "Bob", .color = "#123456", .ai_connection_id = "c1"}); },
         R"({"name":"Bob","color":"#123456","ai_connection_id":"c1"})"},
        {"agent_zero_turns_empty_paths_tools",
         [] {
             // Zero and an empty list are values and not absence, so max_turns 0 and the empty
             // writable paths are both sent. The unknown effort "turbo" goes out as given, and the
             // pair "node", "20" fills tool and version in that order.
             return to_json(SaveAgentRequest{.name = "B",
                                              .color = "c",
                                              .ai_connection_id = "a",
                                              .effort = AgentEffort::from_wire("turbo"),
                                              .max_turns = 0,
                                              .toolchains = std::vector<AgentToolchain>{{"node", "20"}},
                                              .writable_paths = std::vector<std::string>{},
                                              .builtin_tools = std::vector<AgentBuiltinTool>{AgentBuiltinTool::Web}});
         },
         R"({"name":"B","color":"c","ai_connection_id":"a","effort":"turbo","max_turns":0,)"
         R"("toolchains":[{"tool":"node","version":"20"}],"writable_paths":[],"builtin_tools":["web"]})"},
        {"ai_connection_without_name_and_address",
         [] {
             // Name and address are optional and disappear. The credential is not set either, yet
             // it is a required member and stays in the body.
             return to_json(CreateAiConnectionRequest{.provider = AiProvider::Openai, .kind = AiCredentialKind::ApiKey});
         },
         R"({"provider":"openai","kind":"api_key","credential":""})"},
        {"ai_connection_with_name_and_address",
         [] {
             // With all five members set, the name leads the body and the address closes it.
             return to_json(CreateAiConnectionRequest{.name = "home",
                                                      .provider = AiProvider::Ollama,
                                                      .kind = AiCredentialKind::None,
                                                      .credential = "",
                                                      .base_url = "http://box:11434"});
         },
         R"({"name":"home","provider":"ollama","kind":"none","credential":"","base_url":"http://box:11434"})"},
        {"server_empty_strings", [] { return to_json(SaveServerRequest{.port = 22}); },
         R"({"name":"","host":"","port":22,"username":""})"},
        {"remote_clone_url_only", [] { return to_json(UpdateRepositoryRemoteRequest{.clone_url = "git@h:a/b"}); },
         R"({"clone_url":"git@h:a/b"})"},
        {"preferences_nothing", [] { return to_json(UpdateProjectPreferencesRequest{}); }, "{}"},
        {"preferences_empty_events",
         [] {
             // An optional that holds an empty list differs from an unset one: this gives
             // "notification_events":[], while the row before gives {}. Merging the two would lose
             // the difference between clearing the list and leaving it alone.
             return to_json(UpdateProjectPreferencesRequest{.notification_events = std::vector<NotificationEvent>{}});
         },
         R"({"notification_events":[]})"},
        {"project_image", [] { return to_json(UpdateProjectImageRequest{.image = "u1"}); }, R"({"image":"u1"})"},
    };
}

// Needed because the row holds a function, which GoogleTest has no readable way to print.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

// A fixture apart from the decode one, so that its table has its own parameter type.
class AccountBodies : public testing::TestWithParam<BodyCase> {};

// Compares text and not parsed JSON, since a comparison of values could miss a changed member
// order.
TEST_P(AccountBodies, Write) { EXPECT_EQ(GetParam().write().dump(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Cases, AccountBodies, testing::ValuesIn(bodies()),
                         [](const testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// A connection is written whole for the agent editor: absent members as null except three that
// are left out, date-times in UTC with the fraction only when there is one.
TEST(AiConnectionWrite, WritesEveryMemberBackInOrder) {
    // Starts from a connection with no optional members. The three left out of the result are
    // agents, agents_count and owner_name; the other absent ones, such as hint and retry_at, are
    // written as null.
    auto read = decode<AiConnection>(JsonDocument::parse("{" + connection_min + "}"));
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(to_json(*read).dump(),
              R"({"id":"c1","name":null,"provider":"ollama","provider_label":"Ollama","kind":"none","hint":null,)"
              R"("base_url":null,"allows_custom_model":true,"supports_effort":false,"status":null,"checked_at":null,)"
              R"("retry_at":null,"models":null,"created_at":null})");

    // Now those three are present. The provider appears twice, once from the shared minimum and
    // once here, and the later, unknown one is the one read.
    auto full = decode<AiConnection>(JsonDocument::parse(
        "{" + connection_min +
        R"(,"checked_at":"2024-05-01T12:30:00.120+03:00","provider":"grok2","agents_count":1,)"
        R"("agents":[{"id":"a","project_name":"P","project_slug":"p"}],"owner_name":"me"})"));
    ASSERT_TRUE(full) << full.error().to_string();
    const Json written = to_json(*full);
    // The offset is folded into UTC, 12:30 at +03:00 becoming 09:30, and the fraction keeps three
    // digits with its final zero.
    EXPECT_EQ(written["checked_at"], "2024-05-01T09:30:00.120Z");
    EXPECT_EQ(written["provider"], "grok2") << "a provider this client does not know goes back as it came";
    // The agent came without a name. Inside this nested record an absent name is written as null,
    // in its place right after the id.
    EXPECT_EQ(written["agents"].dump(), R"([{"id":"a","name":null,"project_name":"P","project_slug":"p"}])");
    EXPECT_EQ(written["agents_count"], 1);
    EXPECT_EQ(written["owner_name"], "me");
}

// Names are matched exactly, and an unknown one yields an unrecognized value instead of an error,
// so callers have to ask is_unrecognized() if they care.
TEST(NotificationEventNames, FromName) {
    EXPECT_EQ(NotificationEvent::from_name("ticket_replied"), NotificationEvent::TicketReplied);
    EXPECT_TRUE(NotificationEvent::from_name("").is_unrecognized());
    // The capital letter alone is enough to make the name unknown.
    EXPECT_TRUE(NotificationEvent::from_name("Assigned").is_unrecognized());
}

}  // namespace
