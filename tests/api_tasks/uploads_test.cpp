// The upload flow and the attach step against the local server: register, sign, PUT the bytes
// to the signed address without the API token, then attach.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "support/http_server.h"
#include "uploads.h"

using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// One handler plays both the API and the storage host, told apart by path, so a single request log
// holds the whole flow in order: index 0 registers, 1 signs, 2 is the PUT and 3 attaches. The
// settings are read when a request arrives, so a test changes them before it calls attach().
struct UploadServer {
    int put_status = 200;
    QByteArray put_location;  // a Location header on the PUT's answer when not empty
    std::string signed_url;  // the address the signature names; the server's own storage when empty
    // Last, so it stops before the settings its thread answers from are gone.
    HttpServer server;

    // The handler keeps a pointer to this object, so the fixture has to stay where it was built; a
    // copied or moved one would answer from the old object's settings. The origin is taken once
    // and stored in the handler.
    UploadServer() {
        server.set_handler([this, origin = server.origin()](const RecordedRequest& request) {
            if (request.path == "/api/v1/uploads") return Reply::json(201, R"({"upload":{"id":"u1","key":"k1"}})");
            // The default address carries an escaped plus, a%2Bb. A client that decoded and
            // rebuilt the query would send something else, which the first test notices by
            // comparing the raw target.
            if (request.path == "/api/v1/uploads/signatures")
                return Reply::json(200, ("{\"url\":\"" +
                                         (signed_url.empty() ? origin + "/storage/obj?sig=a%2Bb" : QString::fromStdString(signed_url)) +
                                         "\"}").toUtf8());
            // The method is part of the match, so a GET for the stored object falls through to the
            // 404.
            if (request.path == "/storage/obj" && request.method == "PUT") {
                Reply reply = Reply::empty(put_status);
                if (!put_location.isEmpty()) reply.with_header("Location", put_location);
                return reply;
            }
            // Answers 200 to whatever method arrives, so a client that followed the redirect would
            // look successful. That is what makes the failures expected for 302, 303 and 307
            // meaningful.
            if (request.path == "/storage/elsewhere") return Reply::empty(200);
            // Matches the ending alone, so a wrongly built project or task segment still gets a
            // 201; the tests check the full path in the request log.
            if (request.path.endsWith("/attachments"))
                return Reply::json(201, R"({"attachment":{"id":"a1","task_id":"t1","kind":"file","filename":"pic.png",)"
                                        R"("mime":"image/png","size":3,"url":"u"},"cover_url":"c"})");
            return Reply::empty(404);
        });
    }
    // The token gives the tests something to look for: present on the API calls, absent on the
    // PUT.
    std::shared_ptr<sdk::ApiClient> client() {
        auto api = sdk::ApiClient::create(server.origin_std() + "/api/v1");
        api->set_token("secret-token");
        return api;
    }
};

TEST(Uploads, AttachStreamsTheFileToTheSignedAddressWithoutTheToken) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.png"));
    // 3 MiB + 17 is 3145745 bytes, an odd size, so reading in even-sized blocks ends with a short
    // one. The pattern repeats every 251 bytes, which no power-of-two block lines up with, so a
    // repeated or swapped block changes the content.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 % 251);
    {
        // The inner scope closes the file, and so flushes it, before the upload opens it by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    UploadServer fixture;
    auto result = test_support::await_value(
        uploads::attach(fixture.client(), "p/1", "t1", uploads::LocalFile{path.toStdString()}));
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(result->attachment.id, "a1");
    EXPECT_EQ(result->cover_url, "c");

    const auto requests = fixture.server.requests();
    ASSERT_EQ(requests.size(), 4u);
    // The filename is just the last part of the path, and the size is that of the file on disk.
    // The body is compared as text, so key order counts too.
    EXPECT_EQ(requests[0].body.toStdString(),
              R"({"kind":"file","filename":"pic.png","size":)" + std::to_string(bytes.size()) + "}");
    EXPECT_EQ(requests[0].header("authorization"), QByteArray("Bearer secret-token"));
    // The registration returns two handles: the key "k1" is what gets signed here, while the id
    // "u1" is what the attach step sends.
    EXPECT_EQ(requests[1].body, QByteArray(R"({"key":"k1","method":"PUT"})"));

    const auto& put = requests[2];
    EXPECT_EQ(put.method, QByteArray("PUT"));
    EXPECT_EQ(put.target, QByteArray("/storage/obj?sig=a%2Bb"));
    EXPECT_FALSE(put.has_header("authorization")) << "the signed address never sees the API token";
    // The content starts with the bytes 0, 31, 62, which is no PNG signature, so the type has to
    // follow from the file name.
    EXPECT_EQ(put.header("content-type"), QByteArray("image/png"));
    // Compared inside EXPECT_TRUE, so a mismatch does not print two 3 MiB arrays.
    EXPECT_TRUE(put.body == bytes);

    // The slash in project "p/1" must arrive as %2F; left as it is, it would split the project
    // into two path segments.
    EXPECT_EQ(requests[3].target, QByteArray("/api/v1/p/p%2F1/tasks/t1/attachments"));
    EXPECT_EQ(requests[3].body, QByteArray(R"({"upload":"u1"})"));
}

// Only a 2xx answer to the PUT means the bytes were stored. A redirect is not followed: a
// 301/302/303 would turn the PUT into a GET whose 200 says nothing about the bytes. A failure
// names the status and the address without its signature, and nothing is attached.
TEST(Uploads, OnlyA2xxAnswerToThePutCountsAsStored) {
    struct Case {
        int status;
        const char* location;
        bool stored;
    };
    for (const Case& c : {Case{200, "", true}, Case{201, "", true}, Case{204, "", true},
                          Case{302, "/storage/elsewhere", false}, Case{303, "/storage/elsewhere", false},
                          Case{307, "/storage/elsewhere", false}, Case{304, "", false}, Case{403, "", false},
                          Case{500, "", false}}) {
        UploadServer fixture;
        fixture.put_status = c.status;
        // An empty string here leaves the Location header out of the answer, so the 304 case is a
        // 3xx with nowhere to go.
        fixture.put_location = c.location;
        auto result = test_support::await_value(uploads::attach(
            fixture.client(), "p1", "t1", uploads::MemoryFile{"notes.txt", QByteArray("hello")}));
        const auto requests = fixture.server.requests();
        // Both outcomes get as far as register, sign and PUT. The exact count depends on the case
        // and is checked in each branch: 4 when stored, 3 when not.
        ASSERT_GE(requests.size(), 3u) << c.status;
        EXPECT_EQ(requests[2].method, QByteArray("PUT"));
        EXPECT_EQ(requests[2].header("content-type"), QByteArray("text/plain"));
        EXPECT_EQ(requests[2].body, QByteArray("hello"));
        if (c.stored) {
            ASSERT_TRUE(result) << c.status << ": " << result.error().text;
            ASSERT_EQ(requests.size(), 4u);
            EXPECT_EQ(requests[3].path, QByteArray("/api/v1/p/p1/tasks/t1/attachments"));
            continue;
        }
        ASSERT_FALSE(result) << c.status;
        EXPECT_EQ(result.error().text, "the server answered " + sdk::status_text(std::uint16_t(c.status)) + " for " +
                                           fixture.server.origin_std() + "/storage/obj");
        // The structured error stays empty because the refusal came from storage; a refusal by the
        // API itself, as in the 422 test below, fills it.
        EXPECT_FALSE(result.error().error.has_value());
        EXPECT_EQ(requests.size(), 3u) << c.status << ": no redirect followed, no attachment for bytes never stored";
    }
}

// A transport failure of the PUT is the client's own error text, and nothing is attached.
TEST(Uploads, APutThatGetsNoAnswerFailsWithTheClientsError) {
    UploadServer fixture;
    // The fixture still answers the register and sign calls; the PUT alone goes to port 1, where
    // the connection is expected to be refused. That is why its log ends at two requests.
    fixture.signed_url = "http://127.0.0.1:1/storage/obj";
    auto result = test_support::await_value(uploads::attach(
        fixture.client(), "p1", "t1", uploads::MemoryFile{"notes.txt", QByteArray("hello")}));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text.find("refused"), std::string::npos) << result.error().text;
    // The client's text is passed on as it is, without the name of the step in front.
    EXPECT_EQ(result.error().text.find("send the file"), std::string::npos) << result.error().text;
    EXPECT_EQ(fixture.server.requests().size(), 2u);
}

// An empty file, from memory or from disk, is registered with size 0 and sent as an empty body.
TEST(Uploads, AnEmptyFileIsSentWithSizeZero) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    {
        QFile file(path);
        // Opening for writing and closing again is enough to create a file of zero bytes.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The memory source holds a null QByteArray, not merely one of length zero, so both ways of
    // having no data are covered.
    for (const uploads::FileSource& source :
         {uploads::FileSource(uploads::LocalFile{path.toStdString()}),
          uploads::FileSource(uploads::MemoryFile{"empty.txt", QByteArray()})}) {
        UploadServer fixture;
        auto result = test_support::await_value(uploads::attach(fixture.client(), "p1", "t1", source));
        ASSERT_TRUE(result) << result.error().to_string();
        const auto requests = fixture.server.requests();
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(requests[0].body, QByteArray(R"({"kind":"file","filename":"empty.txt","size":0})"));
        EXPECT_EQ(requests[2].method, QByteArray("PUT"));
        EXPECT_EQ(requests[2].header("content-length"), QByteArray("0"));
        EXPECT_TRUE(requests[2].body.isEmpty());
    }
}

// The storage address comes from the service: anything but a web address is refused before a
// byte is sent, so a signature naming a local file cannot overwrite it.
TEST(Uploads, ASignedAddressThatIsNotOnTheWebIsRefused) {
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("keep.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    // The first two have the wrong scheme. The third is http but names no host, so a check of the
    // scheme alone would let it through.
    for (const std::string& address : {QUrl::fromLocalFile(victim).toString().toStdString(), std::string("ftp://files.example/x"),
                                       std::string("http:///no-host")}) {
        UploadServer fixture;
        fixture.signed_url = address;
        auto result = test_support::await_value(uploads::attach(
            fixture.client(), "p1", "t1", uploads::MemoryFile{"notes.txt", QByteArray("overwritten")}));
        ASSERT_FALSE(result) << address;
        EXPECT_EQ(result.error().text, "the storage address is not a web address");
        EXPECT_EQ(fixture.server.requests().size(), 2u) << "no attachment for bytes never sent: " << address;
    }
    // Reading the file back shows that nothing was written through the file: address, which the
    // error text alone would not prove.
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
}

// The registration is refused, so the count of 1 shows that no signature was asked for. The text
// joins the status line and the "message" field of the body.
TEST(Uploads, AnApiFailureIsWrappedWithItsText) {
    HttpServer server;
    server.enqueue(Reply::json(422, R"({"message":"Too big"})"));
    auto result = test_support::await_value(uploads::upload(
        sdk::ApiClient::create(server.origin_std() + "/api/v1"), "a.bin", QByteArray("x"), sdk::UploadKind::Image));
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().error.has_value());
    EXPECT_EQ(result.error().text, "422 Unprocessable Entity: Too big");
    EXPECT_EQ(server.request_count(), 1);
}

// A path ending in a slash has no last part to use as a name, and a missing file cannot be read.
// Both calls share one fixture, so the final count of 0 covers the two of them.
TEST(Uploads, PathsThatCannotBeSentFailBeforeAnyRequest) {
    UploadServer fixture;
    QTemporaryDir dir;
    auto no_name = test_support::await_value(
        uploads::upload_file(fixture.client(), dir.path().toStdString() + "/", sdk::UploadKind::File));
    ASSERT_FALSE(no_name);
    EXPECT_EQ(no_name.error().text, "a file name");

    const std::string missing = dir.filePath(QStringLiteral("missing.txt")).toStdString();
    auto unreadable = test_support::await_value(uploads::upload_file(fixture.client(), missing, sdk::UploadKind::File));
    ASSERT_FALSE(unreadable);
    // rfind with position 0 is a prefix test: the message must start with the step and the path,
    // while the reason after it is left open.
    EXPECT_EQ(unreadable.error().text.rfind("read " + missing, 0), 0u) << unreadable.error().text;
    EXPECT_EQ(fixture.server.request_count(), 0);
}

}  // namespace
