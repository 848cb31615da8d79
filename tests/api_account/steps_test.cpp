// The composite steps of the account family: ordered account saves, the repository removal,
// the two-stage picture changes, and a notification list that carries an event this client does
// not know through a save.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "sdk/api/project_repository.h"
#include "sdk/api/settings.h"
#include "settings/general.h"
#include "settings/pictures.h"
#include "support/http_server.h"

using namespace sdk;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// The base URL already ends in /api/v1, so the targets compared below carry that prefix in front
// of the endpoint's own path.
std::shared_ptr<ApiClient> client_of(const HttpServer& server) {
    return ApiClient::create(server.origin_std() + "/api/v1");
}

// The "locales" member has to be present for this answer to decode; the failure test below leaves
// it out to get its error.
const char* account_answer = R"({"theme":"dark","locales":{"en":"English"}})";

TEST(AccountSaves, RunOneAtATimeInCallOrderAndTheLastOneWins) {
    HttpServer server;
    // The 300 ms delay keeps the first save in flight while the other three are called. It is also
    // what the 250 ms gap at the end of the test measures, with 50 ms of slack. Later requests are
    // answered at once by the handler.
    server.enqueue(Reply::json(200, account_answer).after(std::chrono::milliseconds(300)));
    server.set_handler([](const RecordedRequest&) { return Reply::json(200, account_answer); });
    auto client = client_of(server);

    general::AccountSettingsSaves saves;
    AccountSettingsUpdate dark{.theme = AccountTheme::Dark};
    AccountSettingsUpdate russian{.locale = AccountLocale::Ru};
    AccountSettingsUpdate light{.theme = AccountTheme::Light};
    AccountSettingsUpdate system{.theme = AccountTheme::System};
    saves.save(client, dark);
    // Waiting until the server has seen "dark" makes sure it has left the queue. Otherwise a later
    // theme could meet it while still queued, and the number of requests would depend on timing.
    ASSERT_TRUE(server.wait_for_requests(1));
    // While the first save is in flight: the language queues, and the later theme replaces the
    // queued theme that it fully covers.
    saves.save(client, russian);
    // This value never reaches the server: "system" sets the same single field and takes its place
    // in the queue. Four saves therefore give three requests: dark, ru, system.
    saves.save(client, light);
    saves.save(client, system);
    ASSERT_TRUE(test_support::wait_until([&] { return saves.idle(); }, std::chrono::seconds(10)));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].body, QByteArray(R"({"theme":"dark"})"));
    EXPECT_EQ(requests[1].body, QByteArray(R"({"locale":"ru"})"));
    EXPECT_EQ(requests[2].body, QByteArray(R"({"theme":"system"})"));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, QByteArray("PATCH"));
        EXPECT_EQ(request.target, QByteArray("/api/v1/settings/account"));
    }
    // The second request left only after the first (delayed) answer came back.
    EXPECT_GE(requests[1].received_at - requests[0].received_at, std::chrono::milliseconds(250));
}

TEST(AccountSaves, AFailureIsReportedAndTheNextSaveStillGoes) {
    HttpServer server;
    server.enqueue(Reply::json(200, R"({"theme":"dark"})"));  // no "locales": a decode failure
    server.enqueue(Reply::json(200, account_answer));
    auto client = client_of(server);

    general::AccountSettingsSaves saves;
    // The queue hands no result back to its caller, so the failure is read from stderr. Capturing
    // has to start before the first save.
    testing::internal::CaptureStderr();
    AccountSettingsUpdate first{.theme = AccountTheme::Dark};
    AccountSettingsUpdate second{.locale = AccountLocale::En};
    saves.save(client, first);
    saves.save(client, second);
    // The outcome is kept in a variable and asserted only after the capture has ended. An ASSERT
    // here would return from the test with stderr still captured.
    const bool done = server.wait_for_requests(2) && test_support::wait_until([&] { return saves.idle(); });
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_NE(err.find("save the account settings: decode: missing field `locales`\n"), std::string::npos) << err;
    // The second save was queued behind a failing one, and its body still arrives unchanged: a
    // failure neither drops the queue nor merges the two saves.
    EXPECT_EQ(server.request(1).body, QByteArray(R"({"locale":"en"})"));
}

// ---------------------------------------------------------------------------------------------

const std::string repo_state =
    R"({"repository":null,"github_configured":false,"can_connect":true,"can_connect_github":false,"can_connect_ssh":true})";

// Removal is a DELETE followed by a GET for the new state. When the DELETE is refused, its 403
// becomes the result and the count stays at one request.
TEST(RepositoryRemove, AFailedDeleteSendsNoGet) {
    HttpServer server;
    server.enqueue(Reply::json(403, R"({"message":"no"})"));
    auto result = test_support::await_value(project_repository::remove(client_of(server), "p/1"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().status(), 403);
    EXPECT_EQ(server.request_count(), 1);
}

// The 204 has no body to build a result from, so the returned state comes from the second answer.
// Both replies must be queued in that order.
TEST(RepositoryRemove, ASuccessfulDeleteIsFollowedByOneGet) {
    HttpServer server;
    server.enqueue(Reply::empty(204));
    server.enqueue(Reply::json(200, QByteArray::fromStdString(repo_state)));
    auto result = test_support::await_value(project_repository::remove(client_of(server), "p/1"));
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_FALSE(result->repository);
    ASSERT_EQ(server.request_count(), 2);
    // The slash in "p/1" has to be sent as %2F in both requests; left bare, it would split the
    // slug into two path segments.
    EXPECT_EQ(server.request(0).method + " " + server.request(0).target, QByteArray("DELETE /api/v1/p/p%2F1/repository"));
    EXPECT_EQ(server.request(1).method + " " + server.request(1).target, QByteArray("GET /api/v1/p/p%2F1/repository"));
}

// ---------------------------------------------------------------------------------------------

TEST(NotificationEvents, AnEventThisClientDoesNotKnowSurvivesASave) {
    HttpServer server;
    // The order in "events" differs from the order in "event_options". The saved body can thus
    // show that the list was built from the events and kept their order.
    const QByteArray settings =
        R"({"channels":{"desktop":true,"mobile":false,"email":true},"events":["digest","assigned"],)"
        R"("event_options":["assigned","digest"],"email":"a@x"})";
    // One answer serves the read and the other the save. The second does not contain "mentioned",
    // so the test checks the body that was sent and not the settings that came back.
    server.enqueue(Reply::json(200, settings));
    server.enqueue(Reply::json(200, settings));
    auto client = client_of(server);

    auto shown = test_support::await_value(sdk::settings::notifications_show(client));
    ASSERT_TRUE(shown) << shown.error().to_string();
    // Switching "mentioned" on: the current list, each name turned into a value, the new one last.
    UpdateNotificationsRequest change;
    // The list is optional and starts unset. It must be given a value before anything is pushed
    // through the arrow operator.
    change.notification_events.emplace();
    for (const auto& name : shown->events) change.notification_events->push_back(NotificationEvent::from_name(name));
    change.notification_events->push_back(NotificationEvent::Mentioned);
    auto saved = test_support::await_value(sdk::settings::update_notifications(client, change));
    ASSERT_TRUE(saved) << saved.error().to_string();

    EXPECT_EQ(server.request(1).body, QByteArray(R"({"notification_events":["digest","assigned","mentioned"]})"));
}

// ---------------------------------------------------------------------------------------------

struct UploadServer {
    // Read on each storage request, so a test may change it after construction to make just the
    // storage step fail.
    int put_status = 200;
    // Empty means the avatar endpoint answers 204 without a body; other text is sent as a 200 JSON
    // answer.
    QByteArray avatar_answer = "";
    std::string project_json =
        R"({"project":{"id":"p1","slug":"one","name":"One","public_link":false,"is_member":true,"is_owner":true,)"
        R"("can_manage":true,"can_delete":true,"disable_tests":false}})";
    // Last, so it stops before the settings its thread answers from are gone.
    HttpServer server;

    // The handler captures this, so a fixture must stay where it was built: a copied or moved one
    // would still answer from the old object's fields. The origin is captured by value because the
    // signature answer has to point back at this same server.
    UploadServer() {
        server.set_handler([this, origin = server.origin()](const RecordedRequest& request) {
            if (request.path == "/api/v1/uploads") return Reply::json(201, R"({"upload":{"id":"u1","key":"k1"}})");
            if (request.path == "/api/v1/uploads/signatures")
                return Reply::json(200, ("{\"url\":\"" + origin + "/storage/obj\"}").toUtf8());
            // The storage path lies outside /api/v1, since the client is given this address in
            // full by the signature answer.
            if (request.path == "/storage/obj") return Reply::empty(put_status);
            if (request.path == "/api/v1/settings/avatar")
                return avatar_answer.isEmpty() ? Reply::empty(204) : Reply::json(200, avatar_answer);
            // Paths are compared in their percent-encoded form, so a slug such as team%2Fone still
            // falls under this prefix. The answer is the same project whatever slug was asked for.
            if (request.path.startsWith("/api/v1/p/")) return Reply::json(200, QByteArray::fromStdString(project_json));
            return Reply::empty(404);
        });
    }
    std::vector<QByteArray> lines() const {
        std::vector<QByteArray> out;
        for (const auto& r : server.requests()) out.push_back(r.method + " " + r.path);
        return out;
    }
};

class Pictures : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no picture test starts without its
    // file. The written bytes reach the disk when the local QFile is destroyed at the end of this
    // function.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("me.png")).toStdString();
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given explicitly: the escape \x89 is one byte and P, N, G are three more,
        // making four without the terminating zero.
        file.write("\x89PNG", 4);
    }
    // Deletes the directory and the picture when the test object goes, so the path is valid only
    // during the test.
    QTemporaryDir dir;
    std::string path;
};

TEST_F(Pictures, ProfilePictureUploadsThenSetsTheAvatar) {
    UploadServer fixture;
    // The leading colons are needed because "using namespace sdk" also makes sdk::settings
    // visible, which would leave a plain "settings" ambiguous.
    auto result = test_support::await_value(::settings::change_profile_picture(client_of(fixture.server), path));
    ASSERT_TRUE(result) << result.error().to_string();
    const auto requests = fixture.server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].body.left(16), QByteArray(R"({"kind":"image",)"));
    EXPECT_EQ(requests[3].method + " " + requests[3].path, QByteArray("POST /api/v1/settings/avatar"));
    // The avatar is set by the upload's id "u1" from the first answer, not by its key "k1".
    EXPECT_EQ(requests[3].body, QByteArray(R"({"avatar":"u1"})"));
}

TEST_F(Pictures, AFailedUploadSetsNothing) {
    UploadServer fixture;
    // The upload is registered and signed as usual, and only the storage step fails. Neither
    // picture change may go on to its second stage after that.
    fixture.put_status = 500;
    auto result = test_support::await_value(::settings::change_profile_picture(client_of(fixture.server), path));
    ASSERT_FALSE(result);
    for (const auto& line : fixture.lines()) { EXPECT_FALSE(line.contains("/settings/avatar")) << line.toStdString(); }

    auto project = test_support::await_value(::settings::set_project_picture(client_of(fixture.server), "one", "avatar", path));
    ASSERT_FALSE(project);
    for (const auto& line : fixture.lines()) { EXPECT_FALSE(line.contains("/images/")) << line.toStdString(); }
}

TEST_F(Pictures, AMalformedAvatarAnswerFailsAfterTheUpload) {
    UploadServer fixture;
    // The number stands where a string is expected. The upload has already succeeded by then, so
    // the error comes from decoding the last answer.
    fixture.avatar_answer = R"({"avatar_url":5})";
    auto result = test_support::await_value(::settings::change_profile_picture(client_of(fixture.server), path));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "decode: invalid type: integer `5`, expected a string");
    ASSERT_TRUE(result.error().error.has_value());
}

TEST_F(Pictures, ProjectBackgroundGivesTheChangedProject) {
    UploadServer fixture;
    auto result = test_support::await_value(
        ::settings::set_project_picture(client_of(fixture.server), "team/one", "background", path));
    ASSERT_TRUE(result) << result.error().to_string();
    // The call was made with "team/one" but the result says "one": the project returned is the one
    // decoded from the answer, not rebuilt from the argument.
    EXPECT_EQ(result->slug, "one");
    const auto requests = fixture.server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3].method + " " + requests[3].path, QByteArray("POST /api/v1/p/team%2Fone/images/background"));
    EXPECT_EQ(requests[3].body, QByteArray(R"({"image":"u1"})"));
}

}  // namespace

namespace {

// Only the GETs of the family are retried by the client; a check is sent once whatever comes.
TEST(Retries, AListIsRetriedACheckIsNot) {
    HttpServer server;
    server.enqueue(Reply::json(503, "{}"));
    server.enqueue(Reply::json(200, R"({"connections":[],"providers":[]})"));
    // The 503 is used up by the first attempt and the retry gets the 200, so the caller sees only
    // success while the server counts two requests.
    auto list = test_support::await_value(sdk::settings::ai_index(client_of(server)));
    ASSERT_TRUE(list) << list.error().to_string();
    EXPECT_EQ(server.request_count(), 2);

    // Clears the two requests counted so far, so that the count of one below belongs to the check
    // alone.
    server.reset();
    server.enqueue(Reply::json(503, "{}"));
    auto check = test_support::await_value(sdk::settings::check_ai_connection(client_of(server), "c1"));
    ASSERT_FALSE(check);
    EXPECT_EQ(check.error().status(), 503);
    EXPECT_EQ(server.request_count(), 1);
}

}  // namespace
