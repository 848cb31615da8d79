// How the records of the tasks family read the service's JSON, where a rule of the record
// (presence, array form, enumerations, maps, date-times) decides.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures.h"
#include "sdk/api/uploads.h"
#include "sdk/models/tasks.h"
#include "sdk/record_table.h"
#include "support/decode_case.h"

using namespace sdk;

namespace {

using test_support::DecodeCase;
using test_support::reading;

// Builds a Task in its array form, where position alone says which member a value belongs to. The
// six fixed values are always there, so the argument gives the true length only from 6 upwards.
std::string task_array(int elements) {
    // id, title, body, body_doc, excerpt, column_id, then optional members up to rank (22) and
    // priority (23), then the six trailing optional ones.
    std::string out = R"(["t","T","b",null,"e","c")";
    // The index i is the position in the array. With 24 elements the loop ends at 23, the
    // priority; with 23 it ends at the rank and the priority is missing; with 31 it adds one null
    // beyond the 30 members.
    for (int i = 6; i < elements; ++i) {
        if (i == 11) out += ",{\"held\":true}";  // agent_waiting
        else if (i == 22) out += ",\"r\"";
        else if (i == 23) out += ",5";
        else out += ",null";
    }
    // No separator needs removing here, since each added element brings its own leading comma.
    return out + "]";
}

// Shared by the task rows that show the priority and by those that expect a failure, where the
// picked value plays no part.
const auto task_priority = reading<Task>([](const Task& t) { return std::to_string(t.priority); });
// The provider's value and the text it would be written as.
const auto provider = reading<PullRequestProvider>([](const PullRequestProvider& p) {
    // The number pins the order of the enumeration as well as the text: gitlab must be 1 and
    // Unrecognized 3. Inserting or moving an enumerator would change these results even if the
    // names stayed the same.
    return std::to_string(int(p.value())) + " " + std::string(p.wire());
});

// A row holds the test name, the reader that turns a decoded record into text, the JSON, whether
// decoding should succeed, and the expected value or error text.
std::vector<DecodeCase> cases() {
    // The first rows fix the rules for a Task object. When title and priority are both missing,
    // the error names title, the earlier one. Names are case-sensitive, so Title does not count as
    // title. An integer refuses 3.0 as well as null. For body_doc, an array such as [1,2] is read
    // as an empty map of size 0, but a text is an error, and one incomplete assignee fails the
    // whole task.
    return {
        {"task_reads", task_priority, task_json(), true, "3"},
        {"task_missing_priority_names_it",
         task_priority, R"({"id":"t","title":"T","body":"","excerpt":"","column_id":"c","rank":"r"})", false,
         "missing field `priority`"},
        {"task_missing_title_named_before_priority",
         task_priority, R"({"id":"t","body":"","excerpt":"","column_id":"c","rank":"r"})", false,
         "missing field `title`"},
        {"task_title_in_capitals_is_not_title",
         task_priority, R"({"id":"t","Title":"T","body":"","excerpt":"","column_id":"c","rank":"r","priority":1})",
         false, "missing field `title`"},
        {"task_priority_as_float_fails",
         task_priority, R"({"id":"t","title":"T","body":"","excerpt":"","column_id":"c","rank":"r","priority":3.0})",
         false, "invalid type: floating point `3.0`, expected i64"},
        {"task_priority_null_fails",
         task_priority, R"({"id":"t","title":"T","body":"","excerpt":"","column_id":"c","rank":"r","priority":null})",
         false, "invalid type: null, expected i64"},
        {"task_agent_waiting_absent_is_null",
         reading<Task>([](const Task& t) { return t.agent_waiting.dump(); }), task_json(), true, "null"},
        {"task_body_doc_array_is_empty_map",
         reading<Task>([](const Task& t) { return std::to_string(t.body_doc->size()); }),
         R"({"id":"t","title":"T","body":"","body_doc":[1,2],"excerpt":"","column_id":"c","rank":"r","priority":1})",
         true, "0"},
        {"task_body_doc_text_fails",
         task_priority,
         R"({"id":"t","title":"T","body":"","body_doc":"x","excerpt":"","column_id":"c","rank":"r","priority":1})",
         false, "data did not match any variant of untagged enum MapOrList"},
        {"task_one_bad_assignee_fails_the_task",
         task_priority,
         R"({"id":"t","title":"T","body":"","excerpt":"","column_id":"c","rank":"r","priority":1,)"
         R"("assignees":[{"id":"u","email":"e","is_agent":false},{"id":"v"}]})",
         false, "missing field `email`"},
        {"task_array_of_24_reads", reading<Task>([](const Task& t) {
             // Four members are joined so that a shift by one position would show: rank at 22,
             // priority at 23 and agent_waiting at 11. Priority is the last required member, which
             // makes 24 the shortest length that reads. created_at lies beyond the end of this
             // array and is simply unset.
             return t.rank + "/" + std::to_string(t.priority) + "/" + t.agent_waiting.dump() +
                    (t.created_at ? "/created" : "/none");
         }),
         task_array(24), true, "r/5/{\"held\":true}/none"},
        {"task_array_of_23_fails", task_priority, task_array(23), false, "invalid length 23, expected struct Task with 30 elements"},
        {"task_array_of_31_fails", task_priority, task_array(31), false, "invalid length 31, expected fewer elements in array"},
        {"task_created_at_with_offset_is_utc",
         reading<Task>([](const Task& t) { return t.created_at->to_rfc3339(); }), task_json(), true,
         "2024-05-01T07:00:00Z"},
        {"relations_without_children_fail",
         reading<TasksRelationsResult>([](const auto&) { return std::string(); }),
         R"({"waits_for":[],"blocks":[],"indirect_waits_for":[],"indirect_blocks":[],"ancestors":[]})", false,
         "missing field `children`"},
        {"parent_with_null_column_fails", reading<TaskParent>([](const auto& p) { return p.id; }),
         R"({"id":"p","title":"P","column_id":null})", false, "invalid type: null, expected a string"},
        {"task_type_four_strings_are_too_short", reading<TaskType>([](const auto& t) { return t.id; }),
         R"(["id","name","#fff","#000"])", false, "invalid length 4, expected struct TaskType with 5 elements"},
        {"task_type_five_with_null_description", reading<TaskType>([](const auto& t) {
             // In array form an optional member in the middle still needs its place. The null in
             // third position stands for the description, and the two colours follow it. The row
             // above leaves that place out and fails with length 4 instead of taking a colour for
             // the description.
             return t.description ? "some" : "none";
         }),
         R"(["id","name",null,"#fff","#000"])", true, "none"},
        {"comment_intent_null_word_is_a_value", reading<TaskComment>([](const auto& c) {
             // The JSON text "null" is one of the intent's own values, while a JSON null means
             // that there is no intent. The reader prints both the text and the comparison, giving
             // "null=Null", so the two cannot be confused; the next row covers the JSON null.
             return std::string(c.intent ? c.intent->wire() : "absent") +
                    (c.intent && *c.intent == TaskCommentIntent::Null ? "=Null" : "");
         }),
         R"({"id":"c","task_id":"t","body":"b","intent":"null"})", true, "null=Null"},
        {"comment_intent_json_null_is_absent",
         reading<TaskComment>([](const auto& c) { return c.intent ? "present" : "absent"; }),
         R"({"id":"c","task_id":"t","body":"b","intent":null})", true, "absent"},
        {"comment_intent_unknown_is_kept", reading<TaskComment>([](const auto& c) {
             // Matching is case-sensitive, so "Question" is not a known intent, yet its text is
             // kept and can be written back by wire(). The provider further down behaves
             // differently and loses the unknown text. The intent is dereferenced unchecked, so
             // this row's JSON must contain one.
             return std::string(c.intent->is_unrecognized() ? "unrecognized:" : "") + std::string(c.intent->wire());
         }),
         R"({"id":"c","task_id":"t","body":"b","intent":"Question"})", true, "unrecognized:Question"},
        {"comment_array_of_five", reading<TaskComment>([](const auto& c) { return c.body; }),
         R"([null,"c","t",null,"b"])", true, "b"},
        {"comment_array_of_four_fails", reading<TaskComment>([](const auto& c) { return c.body; }),
         R"([null,"c","t",null])", false, "invalid length 4, expected struct TaskComment with 14 elements"},
        {"comment_bare_date_fails", reading<TaskComment>([](const auto& c) { return c.body; }),
         R"({"id":"c","task_id":"t","body":"b","created_at":"2024-05-01"})", false, "input is not enough for unique date and time"},
        {"application_result_parameters_string_fails",
         reading<TaskCommentApplicationResult>([](const auto& r) { return r.status; }),
         R"({"application_id":"a","application_name":"n","installation_id":"i","delivery_id":"d",)"
         R"("source":"s","status":"ok","parameters":"x"})",
         false, "data did not match any variant of untagged enum MapOrList"},
        {"attachment_kind_in_capitals_is_unrecognized",
         reading<TaskAttachment>([](const auto& a) { return a.kind.is_unrecognized() ? "unrecognized" : "known"; }),
         R"({"id":"a","task_id":"t","kind":"IMAGE","filename":"f","mime":"m","size":-1,"url":"u"})", true,
         "unrecognized"},
        {"attachment_size_as_float_fails", reading<TaskAttachment>([](const auto& a) { return a.id; }),
         R"({"id":"a","task_id":"t","kind":"file","filename":"f","mime":"m","size":12.0,"url":"u"})", false,
         "invalid type: floating point `12.0`, expected i64"},
        {"comments_read_result_fraction_fails",
         reading<TaskCommentsReadResult>([](const auto& r) { return std::to_string(r.unread_notifications); }),
         R"({"unread_notifications":2.5})", false, "invalid type: floating point `2.5`, expected i64"},
        {"pull_request_date_forms_agree", reading<TaskPullRequest>([](const auto& p) {
             // Two spellings of one moment have to give the same result. The first has a space in
             // place of the T and an offset, and 12:30 at +03:00 is 09:30 in UTC. The second ends
             // in " UTC" and already is 09:30.
             return p.created_at->to_rfc3339() + " " + p.updated_at->to_rfc3339();
         }),
         R"({"id":"p","task_id":"t","provider":"github","number":-1,"label":"l","state":"draft","is_synced":false,)"
         R"("created_at":"2024-05-01 12:30:00+03:00","updated_at":"2024-05-01T09:30:00 UTC"})",
         true, "2024-05-01T09:30:00Z 2024-05-01T09:30:00Z"},
        {"agent_run_usage_cost_as_integer",
         reading<AgentRun>([](const auto& r) { return std::to_string(*r.usage->cost_usd); }),
         R"({"id":"r","agent_id":"a","project_id":"p","status":"Running","usage":{"input_tokens":10,)"
         R"("output_tokens":5,"cost_usd":2}})",
         true, "2.000000"},
        {"agent_run_array_of_five_fails", reading<AgentRun>([](const auto& r) { return r.id; }),
         R"(["r","a","p",null,null])", false, "invalid length 5, expected struct AgentRun with 16 elements"},
        {"agent_run_task_ids_with_number_fail", reading<AgentRun>([](const auto& r) { return r.id; }),
         R"({"id":"r","agent_id":"a","project_id":"p","status":"running","task_ids":["a",1]})", false,
         "invalid type: integer `1`, expected a string"},
        {"automation_run_steps_keep_maps", reading<AutomationRun>([](const auto& r) {
             // Prints the sizes of two steps side by side, so "10" means one and zero, not ten.
             // The first step is a map with one member; the second is an empty array, which is
             // read as an empty map. Both indexes are unchecked, so the JSON must keep two steps.
             return std::to_string((*r.steps)[0].size()) + std::to_string((*r.steps)[1].size());
         }),
         R"({"id":"r","automation_id":"a","number":1,"status":"queued","trigger":"webhook",)"
         R"("steps":[{"type":"notify"},[]]})",
         true, "10"},
        {"automation_run_trigger_null_fails", reading<AutomationRun>([](const auto& r) { return r.id; }),
         R"({"id":"r","automation_id":"a","number":1,"status":"queued","trigger":null})", false, "invalid type: null, expected string or map"},
        // A provider is one of three exact names; anything else, in either form, is only
        // Unrecognized and keeps no text.
        {"provider_gitlab", provider, R"("gitlab")", true, "1 gitlab"},
        {"provider_in_capitals_is_unrecognized", provider, R"("GitHub")", true, "3 Unrecognized"},
        {"provider_empty_is_unrecognized", provider, R"("")", true, "3 Unrecognized"},
        {"provider_object_form", provider, R"({"gitlab":null})", true, "1 gitlab"},
        {"provider_object_form_unknown", provider, R"({"bitbucket":null})", true, "3 Unrecognized"},
        {"provider_object_value_fails", provider, R"({"gitlab":1})", false, "invalid type: integer `1`, expected unit"},
        {"provider_object_two_members_fail", provider, R"({"github":null,"gitlab":null})", false,
         "invalid value: map, expected map with a single key"},
        {"provider_empty_object_fails", provider, R"({})", false, "invalid value: map, expected map with a single key"},
        {"automation_task_array_of_three_fails", reading<AutomationRunTask>([](const auto& t) { return t.id; }),
         R"(["a","b","c"])", false, "invalid length 3, expected struct AutomationRunTask with 4 elements"},
    };
}

// Adds nothing to the GoogleTest base; it ties the DecodeCase rows to a suite name of their own.
class TasksRecord : public testing::TestWithParam<DecodeCase> {};

// Runs once per row and leaves the comparison to check_decode, so a new rule for a record can be
// covered by adding a row.
TEST_P(TasksRecord, Reads) {
    test_support::check_decode(GetParam());
}

// The prefix Table is used again for the content types below. The full names still differ, as the
// suite name is part of them: Table/TasksRecord here and Table/ContentType there.
INSTANTIATE_TEST_SUITE_P(Table, TasksRecord, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Since an unknown provider keeps no text, two different unknown names cannot be told apart and
// compare equal. Code that needs the original name cannot get it back from this value.
TEST(PullRequestProviderText, UnknownProvidersAreOneValue) {
    const auto bitbucket = PullRequestProvider::from_wire("bitbucket");
    EXPECT_TRUE(bitbucket == PullRequestProvider::from_wire("azure"));
    EXPECT_TRUE(bitbucket == PullRequestProvider::Unrecognized);
    // "other" is itself one of the known names, so it must not be equal to the value that stands
    // for unknown ones.
    EXPECT_FALSE(PullRequestProvider::from_wire("other") == bitbucket);
}

// Checks the written JSON as exact text, so the order of the members counts as well as their
// presence.
TEST(TaskRequests, WriteOnlyWhatIsSetInTableOrder) {
    EXPECT_EQ(to_json(UpdateTaskRequest{}).dump(), "{}");
    // Initialized by position: the first value is written as type and the second as content. The
    // empty content still appears as [], unlike the unset members in the other lines, which are
    // left out.
    EXPECT_EQ(to_json(BodyDoc{"doc", {}}).dump(), R"({"type":"doc","content":[]})");
    EXPECT_EQ(to_json(LinkPullRequestRequest{.url = "u"}).dump(), R"({"url":"u"})");
    // Enumerations are written as their lower-case words, here "closed", and not as numbers.
    EXPECT_EQ(to_json(UpdatePullRequestRequest{.state = PullRequestState::Closed}).dump(), R"({"state":"closed"})");
    // An unset delete_branch is left out and not written as false, so the service can tell "not
    // stated" from "no".
    EXPECT_EQ(to_json(MergePullRequestRequest{.method = MergeMethod::Squash}).dump(), R"({"method":"squash"})");
    EXPECT_EQ(to_json(TaskAttachmentsCreateBody{.upload = "u1"}).dump(), R"({"upload":"u1"})");
}

// One row for the content type table. The two views do not own their text, which is fine for
// string literals because they last as long as the program; a row built from a temporary string
// would leave them dangling.
struct TypeCase {
    const char* name;
    std::string_view file;
    std::string_view type;
};

// A separate fixture class is needed because its parameter type, TypeCase, differs from that of
// the record rows.
class ContentType : public testing::TestWithParam<TypeCase> {};

// Compares the answer for the file name alone; no file is opened or has to exist under these
// names.
TEST_P(ContentType, FollowsTheLastExtension) {
    EXPECT_EQ(uploads::content_type(GetParam().file), GetParam().type);
}

// The part after the last dot decides, in any letter case: Photo.JPG gives image/jpeg, and
// archive.tar.gz is looked up as gz, not tar. No dot, nothing after the dot, or an extension not
// in the table gives application/octet-stream. A name that is just ".png" still counts as having
// that extension, and letters outside ASCII before the dot do not disturb the lookup. The row
// names stay in ASCII, as GoogleTest test names need.
INSTANTIATE_TEST_SUITE_P(Table, ContentType, testing::Values(
    TypeCase{"upper_case_extension", "Photo.JPG", "image/jpeg"},
    TypeCase{"text", "notes.TXT", "text/plain"},
    TypeCase{"no_dot", "README", "application/octet-stream"},
    TypeCase{"last_extension_only", "archive.tar.gz", "application/octet-stream"},
    TypeCase{"several_dots", "report.final.pdf", "application/pdf"},
    TypeCase{"trailing_dot", "notes.", "application/octet-stream"},
    TypeCase{"only_an_extension", ".png", "image/png"},
    TypeCase{"word_document", "a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    TypeCase{"not_in_table", "song.wav", "application/octet-stream"},
    TypeCase{"cyrillic_name", "отчёт.Md", "text/markdown"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
