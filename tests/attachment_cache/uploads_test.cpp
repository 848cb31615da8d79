// The local side of an upload: the name a file is sent under, and the failures of a path that
// names no file or a file that cannot be read, which end the upload before any request.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/http_server.h"
#include "uploads.h"

using test_support::HttpServer;
using test_support::Reply;

TEST(UploadName, IsTheLastComponentWhenItNamesAFile) {
    const struct {
        std::string path;
        std::optional<std::string> name;
    } cases[] = {
        {"/home/ann/report.pdf", "report.pdf"},
        {"report.pdf", "report.pdf"},
        {"/home/ann/.bashrc", ".bashrc"},
        {"/home/ann/...", "..."},
        {"/home/ann/a b.txt", "a b.txt"},
        // Invalid UTF-8 is sent with U+FFFD in its place.
        {"/tmp/\xff" "data.bin", "\xEF\xBF\xBD" "data.bin"},
        // Nothing that walks out of the folder or names a folder becomes a name.
        {"/home/ann/..", std::nullopt},
        {"..", std::nullopt},
        {"/home/ann/.", std::nullopt},
        {".", std::nullopt},
        {"/", std::nullopt},
        {"/home/ann/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(uploads::upload_name(c.path), c.name) << c.path;
}

TEST(UploadFile, APathThatCannotBeSentFailsBeforeAnyRequest) {
    HttpServer server;
    server.set_handler([](const test_support::RecordedRequest&) { return Reply::json(500, "{}"); });
    auto client = sdk::ApiClient::create(server.origin_std() + "/api/v1");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder/inner"));
    const std::string root = dir.path().toStdString();

    const struct {
        std::string path;
        std::string text;
        bool has_cause;
    } cases[] = {
        // A path ending in ".." names the parent folder, never a file called "..".
        {root + "/folder/..", "a file name", false},
        {root + "/folder/inner/../..", "a file name", false},
        {root + "/folder/.", "a file name", false},
        {"/", "a file name", false},
        // The message is "read " and the path; the system's error is kept as its cause.
        {root + "/missing.txt", "read " + root + "/missing.txt", true},
        {root + "/folder/inner", "read " + root + "/folder/inner", true},
    };
    for (const auto& c : cases) {
        auto result = test_support::await_value(uploads::upload_file(client, c.path, sdk::UploadKind::File));
        ASSERT_FALSE(result) << c.path;
        EXPECT_EQ(result.error().text, c.text) << c.path;
        EXPECT_EQ(result.error().to_string(), c.text) << "reports print the message alone";
        EXPECT_EQ(result.error().cause.has_value(), c.has_cause) << c.path;
        if (c.has_cause) {
            EXPECT_FALSE(result.error().cause->empty());
            EXPECT_EQ(result.error().with_cause(), c.text + ": " + *result.error().cause);
        }
    }
    const auto missing = test_support::await_value(
        uploads::upload_file(client, root + "/missing.txt", sdk::UploadKind::File));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().cause, std::optional<std::string>("No such file or directory"));
    EXPECT_EQ(server.request_count(), 0);
}
