// Every endpoint of the account family against the scripted local server: the request line
// (percent-encoded segments), the query, the body bytes, and how the answer is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/api/project_agents.h"
#include "sdk/api/project_applications.h"
#include "sdk/api/project_images.h"
#include "sdk/api/project_preferences.h"
#include "sdk/api/project_repository.h"
#include "sdk/api/servers.h"
#include "sdk/api/settings.h"
#include "sdk/api/user.h"
#include "support/http_server.h"

using namespace sdk;
using test_support::HttpServer;
using test_support::Reply;

namespace {

// Flattens a Result of any type into a flag and a string, so that calls with different answer
// types fit in one table and one test body. An empty server list becomes {true, "0"}, and a null
// one {false, "decode: invalid type: null, expected a sequence"}.
struct Outcome {
    bool ok = false;
    // Empty also for a success without a value, such as a delete answered with 204, so ok has to
    // be read beside it.
    std::string text;  // the value described, or the error's text
};

// Calls describe only on a success, because *result needs a value; a failure keeps its error text.
// The describer must return something a std::string can be made from, and it should pick a member
// that shows the answer was read from the right place, as server_id does when it gives "s1".
template <class T, class Describe>
Outcome outcome(const Result<T>& result, Describe describe) {
    if (!result) return {false, result.error().to_string()};
    return {true, describe(*result)};
}
// Taken by calls whose answer carries no value: the template above needs a describer as its second
// argument, so a one-argument call comes here.
Outcome outcome(const Result<void>& result) {
    if (!result) return {false, result.error().to_string()};
    // There is nothing to describe, so these rows expect an empty text beside ok = true.
    return {true, ""};
}
// For rows where it matters only whether the answer can be decoded: a success becomes the fixed
// text "ok", and a failure keeps its whole error text, which the row then compares.
template <class T>
Outcome ok_only(const Result<T>& result) {
    return outcome(result, [](const T&) { return std::string("ok"); });
}

// Turns the awaitable an SDK call returns into the Result that outcome and ok_only take, so that a
// row can be written as one nested expression.
template <class Awaitable>
auto run(Awaitable&& task) {
    // Forwarding keeps a temporary task an rvalue, so it can be moved on even when its type cannot
    // be copied.
    return test_support::await_value(std::forward<Awaitable>(task));
}

using Call = std::function<Outcome(std::shared_ptr<ApiClient>)>;

// One row of the table: the call to make, the one answer the server gives, the request expected
// and the Outcome expected. Rows are filled by position, so a field added in the middle shifts the
// values of the rows after it. With one reply queued and exactly one request asserted, a call that
// sends two requests does not fit in a row.
struct EndpointCase {
    // Also the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as googletest requires of parameter names. The rows use
    // string literals, so the pointer stays valid when a row is copied.
    const char* name;
    // Receives the client instead of holding one, because the client is made inside the test, once
    // the server's address is known.
    Call call;
    // Queued before the call. It can be deliberately unreadable: pending_cancel is answered with
    // "garbage" and still expects success, because that call yields no value.
    Reply reply;
    // Compared as exact text. For servers::save it tells the two paths apart: PATCH when an id is
    // given, POST when it is std::nullopt.
    std::string method;
    // Compared in its escaped form with the query included. A space is escaped differently in the
    // two parts: the id "c 1" becomes c%201 in the path of ai_delete_204, while the payment "p
    // 1&x" becomes p+1%26x in the query of billing_with_payment_query.
    std::string target;  // after /api/v1
    // The comparison is on text, not on parsed JSON, so the order of members counts. Optional
    // members left unset are absent: a preferences update with no fields sends {}. The credential
    // of an AI connection is different, as ai_create_wrapped_in_data leaves it unset and expects
    // it to be sent as "".
    std::string body;    // exact bytes; empty: none sent
    // Not the same as the HTTP status: several rows answer 200 and expect false, because the body
    // lacks the member the call reads or holds it with the wrong type.
    bool ok;
    // A failure has to match in full, down to the type or field it names. In
    // servers_run_deploy_reads_run_not_server the words "expected struct AutomationRun" prove that
    // the call looks for a run although the answer holds a server. Changing the wording of a
    // decode error therefore means changing the rows that expect it.
    std::string outcome;  // the value described, or the whole error text
};

// Expected as team%2Fone in the targets; left unescaped it would add a path segment. Being at
// namespace scope, it can be used by the rows' lambdas that capture nothing.
const std::string project = "team/one";  // a slash stays inside one segment
// The bare object: rows wrap it in a "server" member themselves. The two adjacent literals join
// into one JSON text, so the first must keep its trailing comma.
const std::string server_json =
    R"({"id":"s1","name":"web","host":"h","port":22,"username":"u","address":"u@h","ssh_public_key":"k",)"
    R"("setup_script_url":"x","is_verified":true,"is_checking":false,"is_reachable":true})";
// Sent without a wrapper, because the repository calls read these members from the top level of
// the answer. The nested id "r1" is what repo_id returns.
const std::string repo_state =
    R"({"repository":{"id":"r1"},"github_configured":true,"can_connect":true,"can_connect_github":true,"can_connect_ssh":true})";
// Image rows wrap it in a "project" member. Its id and slug differ ("p1" and "one"), so a row that
// describes one cannot pass by reading the other.
const std::string project_json =
    R"({"id":"p1","slug":"one","name":"One","public_link":false,"is_member":true,"is_owner":true,)"
    R"("can_manage":true,"can_delete":true,"disable_tests":false})";
// Wrapped in "connection" where the answer must be read and in "data" where reading must fail. The
// label holds a character outside ASCII, whose bytes go to the server unchanged.
const std::string connection_json =
    R"({"id":"c1","provider":"openai","provider_label":"OpenAI · GPT","kind":"api_key","allows_custom_model":false,"supports_effort":true})";
// The name email occurs twice, as a channel flag and as the address; notifications_show describes
// the top-level one and expects "a@x".
const std::string notifications_json =
    R"({"channels":{"desktop":true,"mobile":true,"email":false},"events":["assigned"],"event_options":["assigned"],"email":"a@x"})";
// The lists are empty and the flags false, but the members are present, which is enough to decode.
// The row with an empty body shows the contrast: there the same update fails.
const std::string prefs_json =
    R"({"events":[],"default_events":[],"customized":false,"event_options":[],"show_task_descriptions":false})";

// For bodies joined from std::string parts. The bytes are copied, so the reply does not depend on
// the temporary string a row builds.
QByteArray bytes(const std::string& text) { return QByteArray::fromStdString(text); }

// Builds the table by value. Related rows mark the borders of decoding: an empty list is a success
// described as "0", while null or a missing member in its place is a failure. In the same way an
// avatar update answered with 204 gives "none", but an avatar_url of 5 fails because a number is
// not a string. An endpoint is best added with both sides, one answer that is read and one that
// must be refused.
std::vector<EndpointCase> cases() {
    // Rows that use these shared describers capture them by copy with [=]. The calls are stored in
    // the table and run after this function has returned, so a capture by reference would dangle.
    const auto server_id = [](const SshServer& s) { return s.id; };
    // A state without a repository is described as "none", so the id is not read through an empty
    // value.
    const auto repo_id = [](const ProjectRepositoryGetResult& r) { return r.repository ? r.repository->id : "none"; };
    // Rows do not depend on their order, since the test resets the server and makes a new client
    // for each. Some rows guard a single detail: ai_check_503_not_retried relies on the request
    // count, which a repeated POST would raise to 2; the token rows expect the ids -5 and
    // INT64_MAX as plain decimals in the path; user_me and user_me_top_level send the same user,
    // which is read under "user" and refused without that wrapper.
    return {
        // Servers
        {"servers_list_empty", [](auto c) { return outcome(run(servers::list(c, project)), [](const auto& l) { return std::to_string(l.size()); }); },
         Reply::json(200, R"({"servers":[]})"), "GET", "/p/team%2Fone/servers", "", true, "0"},
        {"servers_list_null_is_no_list", [](auto c) { return ok_only(run(servers::list(c, project))); },
         Reply::json(200, R"({"servers":null})"), "GET", "/p/team%2Fone/servers", "", false,
         "decode: invalid type: null, expected a sequence"},
        {"servers_create", [=](auto c) { return outcome(run(servers::create(c, project, SaveServerRequest{"web", "h", 2222, "root"})), server_id); },
         Reply::json(201, bytes("{\"server\":" + server_json + "}")), "POST", "/p/team%2Fone/servers",
         R"({"name":"web","host":"h","port":2222,"username":"root"})", true, "s1"},
        {"servers_update_segment_encoding", [=](auto c) { return outcome(run(servers::update(c, project, "a/b?c d", SaveServerRequest{"w", "h", 22, "u"})), server_id); },
         Reply::json(200, bytes("{\"server\":" + server_json + "}")), "PATCH", "/p/team%2Fone/servers/a%2Fb%3Fc%20d",
         R"({"name":"w","host":"h","port":22,"username":"u"})", true, "s1"},
        {"servers_delete_204", [](auto c) { return outcome(run(servers::delete_(c, project, "s1"))); },
         Reply::empty(204), "DELETE", "/p/team%2Fone/servers/s1", "", true, ""},
        {"servers_check_without_member", [](auto c) { return ok_only(run(servers::check(c, project, "s1"))); },
         Reply::json(200, R"({"ok":true})"), "POST", "/p/team%2Fone/servers/s1/check", "", false,
         "decode: invalid type: null, expected struct SshServer"},
        {"servers_rotate_key", [=](auto c) { return outcome(run(servers::rotate_key(c, project, "s1")), server_id); },
         Reply::json(200, bytes("{\"server\":" + server_json + "}")), "POST", "/p/team%2Fone/servers/s1/key", "", true, "s1"},
        {"servers_run_deploy_reads_run_not_server", [](auto c) { return ok_only(run(servers::run_deploy(c, project, "s1"))); },
         Reply::json(200, bytes("{\"server\":" + server_json + "}")), "POST", "/p/team%2Fone/servers/s1/deploy/run", "",
         false, "decode: invalid type: null, expected struct AutomationRun"},
        {"servers_save_with_id_patches", [](auto c) { return outcome(run(servers::save(c, project, "s1", SaveServerRequest{"w", "h", 22, "u"}))); },
         Reply::json(200, bytes("{\"server\":" + server_json + "}")), "PATCH", "/p/team%2Fone/servers/s1",
         R"({"name":"w","host":"h","port":22,"username":"u"})", true, ""},
        {"servers_save_without_id_posts", [](auto c) { return outcome(run(servers::save(c, project, std::nullopt, SaveServerRequest{"w", "h", 22, "u"}))); },
         Reply::json(201, bytes("{\"server\":" + server_json + "}")), "POST", "/p/team%2Fone/servers",
         R"({"name":"w","host":"h","port":22,"username":"u"})", true, ""},
        {"servers_change_check_still_reads_the_answer", [](auto c) { return outcome(run(servers::change(c, project, "s1", servers::ServerChange::Check))); },
         Reply::json(200, "{}"), "POST", "/p/team%2Fone/servers/s1/check", "", false,
         "decode: invalid type: null, expected struct SshServer"},

        // Repository
        {"repository_get_encodes_slug", [=](auto c) { return outcome(run(project_repository::get(c, "a b#")), repo_id); },
         Reply::json(200, bytes(repo_state)), "GET", "/p/a%20b%23/repository", "", true, "r1"},
        {"repository_get_empty_body", [](auto c) { return ok_only(run(project_repository::get(c, project))); },
         Reply::empty(200), "GET", "/p/team%2Fone/repository", "", false,
         "decode: invalid type: null, expected struct ProjectRepositoryGetResult"},
        {"repository_key_is_top_level", [=](auto c) { return outcome(run(project_repository::generate_key(c, project)), repo_id); },
         Reply::json(200, bytes(repo_state)), "POST", "/p/team%2Fone/repository/key", "", true, "r1"},
        {"repository_key_empty_body", [](auto c) { return ok_only(run(project_repository::generate_key(c, project))); },
         Reply::empty(200), "POST", "/p/team%2Fone/repository/key", "", false,
         "decode: invalid type: null, expected struct ProjectRepositoryGetResult"},
        {"repository_remote", [=](auto c) { return outcome(run(project_repository::update_remote(c, project, UpdateRepositoryRemoteRequest{.clone_url = "git@h:a", .git_author_name = "Bot"})), repo_id); },
         Reply::json(200, bytes(repo_state)), "PATCH", "/p/team%2Fone/repository/remote",
         R"({"clone_url":"git@h:a","git_author_name":"Bot"})", true, "r1"},

        // Agents
        {"agents_list", [](auto c) { return outcome(run(project_agents::list(c, project)), [](const auto& r) { return r.agents[0].at("id").dump(); }); },
         Reply::json(200, R"({"agents":[{"id":"a1","model":null}],"members":[],"can_manage":true})"), "GET",
         "/p/team%2Fone/agents", "", true, "\"a1\""},
        {"agents_options_fixed_segment", [](auto c) { return ok_only(run(project_agents::options(c, project))); },
         Reply::json(200, R"({"connections":[],"colors":["#fff"],"toolchains":[],"builtin_tools":[],"repository_connected":false})"),
         "GET", "/p/team%2Fone/agents/options", "", true, "ok"},
        {"agents_delete_slash_id", [](auto c) { return outcome(run(project_agents::delete_(c, project, "a/1"))); },
         Reply::empty(204), "DELETE", "/p/team%2Fone/agents/a%2F1", "", true, ""},
        {"agents_update_returns_agent_map", [](auto c) { return outcome(run(project_agents::update(c, project, "a1", SaveAgentRequest{.name = "B", .color = "c", .ai_connection_id = "x"})), [](const auto& m) { return m.begin()->first + "," + std::to_string(m.size()); }); },
         Reply::json(200, R"({"agent":{"name":"B","id":"a1"}})"), "PATCH", "/p/team%2Fone/agents/a1",
         R"({"name":"B","color":"c","ai_connection_id":"x"})", true, "id,2"},
        {"agents_update_without_agent", [](auto c) { return ok_only(run(project_agents::update(c, project, "a1", SaveAgentRequest{.name = "B", .color = "c", .ai_connection_id = "x"}))); },
         Reply::json(200, R"({"ok":true})"), "PATCH", "/p/team%2Fone/agents/a1",
         R"({"name":"B","color":"c","ai_connection_id":"x"})", false,
         "decode: data did not match any variant of untagged enum MapOrList"},

        // Images
        {"images_set_background", [](auto c) { return outcome(run(project_images::set(c, project, "background", "u9")), [](const Project& p) { return p.id; }); },
         Reply::json(200, bytes("{\"project\":" + project_json + "}")), "POST", "/p/team%2Fone/images/background",
         R"({"image":"u9"})", true, "p1"},
        {"images_delete_reads_project", [](auto c) { return outcome(run(project_images::delete_(c, project, "avatar")), [](const Project& p) { return p.slug; }); },
         Reply::json(200, bytes("{\"project\":" + project_json + "}")), "DELETE", "/p/team%2Fone/images/avatar", "", true, "one"},
        {"images_delete_without_project", [](auto c) { return ok_only(run(project_images::delete_(c, project, "avatar"))); },
         Reply::empty(204), "DELETE", "/p/team%2Fone/images/avatar", "", false, "decode: invalid type: null, expected struct Project"},

        // Environment lives in steps_test.cpp with its fixture.

        // Applications and preferences
        {"applications_empty", [](auto c) { return outcome(run(project_applications::list(c, project)), [](const auto& l) { return std::to_string(l.size()); }); },
         Reply::json(200, R"({"installations":[]})"), "GET", "/p/team%2Fone/applications", "", true, "0"},
        {"applications_missing_member", [](auto c) { return ok_only(run(project_applications::list(c, project))); },
         Reply::json(200, "{}"), "GET", "/p/team%2Fone/applications", "", false, "decode: invalid type: null, expected a sequence"},
        {"applications_revoke", [](auto c) { return outcome(run(project_applications::revoke(c, project, "i 1/2"))); },
         Reply::empty(204), "DELETE", "/p/team%2Fone/applications/i%201%2F2", "", true, ""},
        {"preferences_get", [](auto c) { return ok_only(run(project_preferences::get(c, project))); },
         Reply::json(200, bytes(prefs_json)), "GET", "/p/team%2Fone/preferences", "", true, "ok"},
        {"preferences_update_display_only", [](auto c) { return ok_only(run(project_preferences::update(c, project, UpdateProjectPreferencesRequest{.show_task_descriptions = false}))); },
         Reply::json(200, bytes(prefs_json)), "PATCH", "/p/team%2Fone/preferences", R"({"show_task_descriptions":false})", true, "ok"},
        {"preferences_update_empty_answer", [](auto c) { return ok_only(run(project_preferences::update(c, project, UpdateProjectPreferencesRequest{}))); },
         Reply::empty(200), "PATCH", "/p/team%2Fone/preferences", "{}", false,
         "decode: invalid type: null, expected struct ProjectPreferencesGetResult"},

        // Account settings
        {"profile_show", [](auto c) { return outcome(run(settings::profile_show(c)), [](const auto& p) { return p.profile.email; }); },
         Reply::json(200, R"({"profile":{"email":"a@x"},"pending_changes":[],"email_confirmation":false,"has_password":true,"colors":["#f00"]})"),
         "GET", "/settings/profile", "", true, "a@x"},
        {"profile_update", [](auto c) { return ok_only(run(settings::update_profile(c, ProfileUpdateRequest{.display_name = "Ann", .bio = "hi"}))); },
         Reply::json(200, R"({"profile":{"email":"a@x"},"pending_changes":[],"email_confirmation":false,"has_password":true,"colors":[]})"),
         "PATCH", "/settings/profile", R"({"display_name":"Ann","bio":"hi"})", true, "ok"},
        {"avatar_update_null_url", [](auto c) { return outcome(run(settings::update_avatar(c, "u1")), [](const auto& v) { return v ? *v : "none"; }); },
         Reply::empty(204), "POST", "/settings/avatar", R"({"avatar":"u1"})", true, "none"},
        {"avatar_update_number_url", [](auto c) { return ok_only(run(settings::update_avatar(c, "u1"))); },
         Reply::json(200, R"({"avatar_url":5})"), "POST", "/settings/avatar", R"({"avatar":"u1"})", false,
         "decode: invalid type: integer `5`, expected a string"},
        {"avatar_delete_missing_is_null", [](auto c) { return outcome(run(settings::delete_avatar(c)), [](const Json& j) { return j.dump(); }); },
         Reply::json(200, "{}"), "DELETE", "/settings/avatar", "", true, "null"},
        {"avatar_delete_value_unchanged", [](auto c) { return outcome(run(settings::delete_avatar(c)), [](const Json& j) { return j.dump(); }); },
         Reply::json(200, R"({"avatar_url":"x"})"), "DELETE", "/settings/avatar", "", true, "\"x\""},
        {"email_confirmation_sent", [](auto c) { return outcome(run(settings::update_email(c, UpdateEmailRequest{.email = "n@x"})), [](const auto& s) { return std::string(s.wire()); }); },
         Reply::json(200, R"({"status":"change-confirmation-sent"})"), "PUT", "/settings/email", R"({"email":"n@x"})", true,
         "change-confirmation-sent"},
        {"email_without_status", [](auto c) { return ok_only(run(settings::update_email(c, UpdateEmailRequest{.email = "n@x"}))); },
         Reply::json(200, "{}"), "PUT", "/settings/email", R"({"email":"n@x"})", false,
         "decode: invalid type: null, expected string or map"},
        {"email_unknown_status", [](auto c) { return outcome(run(settings::update_email(c, UpdateEmailRequest{.email = "n@x"})), [](const auto& s) { return s.is_unrecognized() ? "unrecognized" : "known"; }); },
         Reply::json(200, R"({"status":"queued"})"), "PUT", "/settings/email", R"({"email":"n@x"})", true, "unrecognized"},
        {"password_changed", [](auto c) { return outcome(run(settings::update_password(c, UpdatePasswordRequest{.current_password = "o", .password = "n", .password_confirmation = "n"})), [](const auto& s) { return std::string(s.wire()); }); },
         Reply::json(200, R"({"status":"changed"})"), "PUT", "/settings/password",
         R"({"current_password":"o","password":"n","password_confirmation":"n"})", true, "changed"},
        {"username_changed", [](auto c) { return outcome(run(settings::update_username(c, UsernameChange{.username = "ann"})), [](const auto& s) { return std::string(s.wire()); }); },
         Reply::json(200, R"({"status":"changed"})"), "PUT", "/settings/username", R"({"username":"ann"})", true, "changed"},
        {"pending_cancel", [](auto c) { return outcome(run(settings::cancel_pending_change(c, "email"))); },
         Reply::json(200, "garbage"), "DELETE", "/settings/pending/email", "", true, ""},
        {"account_update", [](auto c) { return outcome(run(settings::update_account(c, AccountSettingsUpdate{.locale = AccountLocale::En})), [](const auto& a) { return a.theme; }); },
         Reply::json(200, R"({"theme":"dark","locales":[]})"), "PATCH", "/settings/account", R"({"locale":"en"})", true, "dark"},
        {"account_update_without_locales", [](auto c) { return ok_only(run(settings::update_account(c, AccountSettingsUpdate{.theme = AccountTheme::Light}))); },
         Reply::json(200, R"({"theme":"dark"})"), "PATCH", "/settings/account", R"({"theme":"light"})", false,
         "decode: missing field `locales`"},
        {"tokens_empty", [](auto c) { return outcome(run(settings::list_tokens(c)), [](const auto& l) { return std::to_string(l.size()); }); },
         Reply::json(200, R"({"tokens":[]})"), "GET", "/settings/tokens", "", true, "0"},
        {"tokens_null", [](auto c) { return ok_only(run(settings::list_tokens(c))); },
         Reply::json(200, R"({"tokens":null})"), "GET", "/settings/tokens", "", false, "decode: invalid type: null, expected a sequence"},
        {"tokens_wrong_member", [](auto c) { return ok_only(run(settings::list_tokens(c))); },
         Reply::json(200, R"({"items":[]})"), "GET", "/settings/tokens", "", false, "decode: invalid type: null, expected a sequence"},
        {"token_revoke_negative", [](auto c) { return outcome(run(settings::revoke_token(c, -5))); },
         Reply::empty(204), "DELETE", "/settings/tokens/-5", "", true, ""},
        {"token_revoke_largest", [](auto c) { return outcome(run(settings::revoke_token(c, INT64_MAX))); },
         Reply::empty(204), "DELETE", "/settings/tokens/9223372036854775807", "", true, ""},
        {"notifications_update_empty_answer", [](auto c) { return ok_only(run(settings::update_notifications(c, UpdateNotificationsRequest{.notify_desktop = true}))); },
         Reply::empty(200), "PATCH", "/settings/notifications", R"({"notify_desktop":true})", false,
         "decode: invalid type: null, expected struct SettingsNotificationsShowResult"},
        {"notifications_show", [](auto c) { return outcome(run(settings::notifications_show(c)), [](const auto& n) { return n.email; }); },
         Reply::json(200, bytes(notifications_json)), "GET", "/settings/notifications", "", true, "a@x"},
        {"billing_without_payment_no_query", [](auto c) { return ok_only(run(settings::billing_show(c, std::nullopt))); },
         Reply::json(200, R"({"price":{"seats":1,"base":1,"member":1,"total":1,"currency":"RUB"},"can_pay":true,"can_pay_from_wallet":true,"balance":0,"entries":[]})"),
         "GET", "/settings/billing", "", true, "ok"},
        {"billing_with_payment_query", [](auto c) { return ok_only(run(settings::billing_show(c, "p 1&x"))); },
         Reply::json(200, R"({"price":{"seats":1,"base":1,"member":1,"total":1,"currency":"RUB"},"can_pay":true,"can_pay_from_wallet":true,"balance":0,"entries":[]})"),
         "GET", "/settings/billing?payment=p+1%26x", "", true, "ok"},
        {"billing_checkout_top_level", [](auto c) { return outcome(run(settings::billing_checkout(c)), [](const Payment& p) { return p.id; }); },
         Reply::json(200, R"({"id":"pay1","status":"created","price":1,"amount":1,"currency":"RUB","seats":1})"), "POST",
         "/settings/billing/checkout", "", true, "pay1"},
        {"billing_checkout_empty_body", [](auto c) { return ok_only(run(settings::billing_checkout(c))); },
         Reply::empty(200), "POST", "/settings/billing/checkout", "", false, "decode: invalid type: null, expected struct Payment"},
        {"ai_index_empty_body", [](auto c) { return ok_only(run(settings::ai_index(c))); },
         Reply::empty(200), "GET", "/settings/ai", "", false, "decode: invalid type: null, expected struct SettingsAiIndexResult"},
        {"ai_create_ignores_message", [](auto c) { return outcome(run(settings::create_ai_connection(c, CreateAiConnectionRequest{.provider = AiProvider::Openai, .kind = AiCredentialKind::ApiKey, .credential = "sk"})), [](const AiConnection& a) { return a.id; }); },
         Reply::json(201, bytes("{\"connection\":" + connection_json + ",\"message\":\"ok\"}")), "POST", "/settings/ai",
         R"({"provider":"openai","kind":"api_key","credential":"sk"})", true, "c1"},
        {"ai_create_wrapped_in_data", [](auto c) { return ok_only(run(settings::create_ai_connection(c, CreateAiConnectionRequest{.provider = AiProvider::Openai, .kind = AiCredentialKind::ApiKey}))); },
         Reply::json(201, bytes("{\"data\":" + connection_json + "}")), "POST", "/settings/ai",
         R"({"provider":"openai","kind":"api_key","credential":""})", false, "decode: invalid type: null, expected struct AiConnection"},
        {"ai_check_encodes_id", [](auto c) { return outcome(run(settings::check_ai_connection(c, "c/1?#x")), [](const AiConnection& a) { return a.id; }); },
         Reply::json(200, bytes("{\"connection\":" + connection_json + "}")), "POST", "/settings/ai/c%2F1%3F%23x/check", "", true, "c1"},
        {"ai_check_503_not_retried", [](auto c) { return ok_only(run(settings::check_ai_connection(c, "c1"))); },
         Reply::json(503, R"({"message":"busy"})"), "POST", "/settings/ai/c1/check", "", false, "503 Service Unavailable: busy"},
        {"ai_delete_204", [](auto c) { return outcome(run(settings::delete_ai_connection(c, "c 1"))); },
         Reply::empty(204), "DELETE", "/settings/ai/c%201", "", true, ""},

        // Current user
        {"user_me", [](auto c) { return outcome(run(user::me(c)), [](const UserBrief& u) { return u.id; }); },
         Reply::json(200, R"({"user":{"id":"u1","email":"a@x","is_agent":false}})"), "GET", "/user/me", "", true, "u1"},
        {"user_me_top_level", [](auto c) { return ok_only(run(user::me(c))); },
         Reply::json(200, R"({"id":"u1","email":"a@x","is_agent":false})"), "GET", "/user/me", "", false,
         "decode: invalid type: null, expected struct UserBrief"},
    };
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EndpointCase. It makes a failing row print its name, where the default for such a struct is a
// dump of its bytes.
void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }

// Shares one server among all rows, which saves starting one for each. The price is that every
// test must reset it first, and that the rows cannot run at the same time within one process.
class AccountEndpoints : public testing::TestWithParam<EndpointCase> {
protected:
    // Called by googletest once, before the first test of the suite, so the server is not built
    // during static initialisation, before main has begun.
    static void SetUpTestSuite() { server = new HttpServer(); }
    static void TearDownTestSuite() {
        delete server;
        // With --gtest_repeat the suite is torn down and set up again in the same process;
        // clearing the pointer leaves no dangling address between the rounds.
        server = nullptr;
    }
    // Static because googletest makes a new fixture object for each test, while the suite's set-up
    // and tear-down are static functions without an object.
    static HttpServer* server;
};
// The definition that a static member declared without inline needs; it stays null until
// SetUpTestSuite runs.
HttpServer* AccountEndpoints::server = nullptr;

// Runs one row: prepare the server, make the call, then compare the request and after it the
// answer. In that order a wrong path or body is listed ahead of the difference in the outcome.
TEST_P(AccountEndpoints, RequestAndAnswer) {
    const EndpointCase& c = GetParam();
    // The server is shared and the checks below expect a count of 1 and look at request 0, so the
    // reset has to come before the reply is queued and the call is made.
    server->reset();
    // Must be queued before the call: c.call gives back a finished Outcome, so there is no later
    // moment to supply the answer.
    server->enqueue(c.reply);
    // A new client for each row keeps client state from passing between rows. The base address
    // already includes /api/v1, which the targets in the table leave out.
    auto client = ApiClient::create(server->origin_std() + "/api/v1");
    // The Outcome exists only once the answer has been read, so the request is already complete
    // when the checks below look at it.
    const Outcome got = c.call(client);

    // ASSERT rather than EXPECT, because it leaves the test here when the count is wrong, and
    // request(0) would have nothing to return if no request was sent.
    ASSERT_EQ(server->request_count(), 1) << "sent exactly once";
    const auto request = server->request(0);
    EXPECT_EQ(request.method.toStdString(), c.method);
    // The prefix is put back for the comparison: the row with /user/me expects /api/v1/user/me.
    EXPECT_EQ(request.target.toStdString(), "/api/v1" + c.target);
    // Compared for every row, so a POST that should carry nothing, such as servers_rotate_key,
    // fails if it sends even {}.
    EXPECT_EQ(request.body.toStdString(), c.body);
    // The text is added to the message because on an unexpected failure it holds the error, which
    // says more than true against false.
    EXPECT_EQ(got.ok, c.ok) << got.text;
    // For an HTTP error the text joins the status and the service's message: a 503 with "busy" is
    // expected as "503 Service Unavailable: busy".
    EXPECT_EQ(got.text, c.outcome);
}

// Makes one test of each row, named like Cases/AccountEndpoints.RequestAndAnswer/servers_create,
// so a single row can be chosen with --gtest_filter. Without the lambda the tests would be
// numbered, and a row added in the middle would shift the names after it.
INSTANTIATE_TEST_SUITE_P(Cases, AccountEndpoints, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<EndpointCase>& info) { return std::string(info.param.name); });

}  // namespace
