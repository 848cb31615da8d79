// Downloads into the cache folder and the redirect lookup of originals, against the local
// server: which address is asked, who gets the token, what is kept of which answer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "attachment_cache/store.h"
#include "support/http_server.h"
#include "uploads.h"

namespace store = attachment_cache::store;
using attachment_cache::AttachmentVariant;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
namespace fs = std::filesystem;

namespace {

// A missing or empty file gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The same server under a second origin: "localhost" is another host than "127.0.0.1".
std::string other_origin(const HttpServer& server) {
    return "http://localhost:" + std::to_string(server.port());
}

// Here root is the temporary folder itself and so exists from the start, while the folder "7"
// below it appears when a download makes it.
struct Fixture {
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    HttpServer server;

    // Fills the input for attachment 7. The address of the original is set in any case; picture is
    // what the Preview and Screen variants fetch. Passing std::nullopt as token stands for a
    // signed-out user.
    store::DownloadInput input(AttachmentVariant variant, std::optional<std::string> picture,
                               std::optional<std::string> token = "tok", std::string file_name = "x.png") {
        store::DownloadInput in;
        in.url = server.origin_std() + "/api/v1/attachments/7";
        in.picture_url = std::move(picture);
        in.token = std::move(token);
        in.variant = variant;
        // variant_path() returns an optional, dereferenced without a check, so this relies on a
        // path for every input the tests use. The file name shows in the result for originals, as
        // in "original-x.png"; pictures are named after their variant.
        in.destination = *store::variant_path(root, "7", variant, file_name);
        in.api_base = server.origin_std() + "/api/v1";
        return in;
    }
};

}  // namespace

// The same server is reached under two origins. The token goes along when the picture's origin is
// that of api_base and is left out for the other one, even though the user is signed in.
TEST(Download, PicturesCarryTheTokenOnlyOnTheServiceOrigin) {
    const struct {
        const char* name;
        bool on_api_origin;
        std::optional<std::string> token;
        // No value means that the header must be absent, not merely empty.
        std::optional<QByteArray> authorization;
    } cases[] = {
        {"api origin with token", true, "tok", "Bearer tok"},
        {"api origin signed out", true, std::nullopt, std::nullopt},
        {"other origin", false, "tok", std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.server.enqueue(Reply::text(200, "PNG!", "image/png"));
        const std::string origin = c.on_api_origin ? f.server.origin_std() : other_origin(f.server);
        auto result = test_support::await_value(
            store::download(f.input(AttachmentVariant::Preview, origin + "/p.png", c.token)));
        ASSERT_TRUE(result) << c.name << ": " << result.error().to_string();
        EXPECT_EQ(read_file(*result), "PNG!") << c.name;
        const auto request = f.server.request(0);
        EXPECT_EQ(request.header("authorization"), c.authorization) << c.name;
        // The accept header is the same in all three cases, with or without a token.
        EXPECT_EQ(request.header("accept"), QByteArray("image/webp,image/*;q=0.8,*/*;q=0.5")) << c.name;
    }
}

// An attachment with a preview but no screen picture yields the preview's address for Screen, yet
// the file is stored as "screen". With no picture at all, the download fails before it sends
// anything.
TEST(Download, ScreenFallsBackToThePreviewAndAFormWithoutPictureSendsNothing) {
    Fixture f;
    f.server.enqueue(Reply::text(200, "small", "image/png"));
    sdk::TaskAttachment attachment;
    attachment.preview_url = f.server.origin_std() + "/preview.png";
    auto screen = store::picture_url(attachment, AttachmentVariant::Screen);
    ASSERT_EQ(screen, attachment.preview_url);
    auto result = test_support::await_value(store::download(f.input(AttachmentVariant::Screen, screen)));
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(fs::path(*result).filename(), "screen");
    EXPECT_EQ(read_file(*result), "small");

    // Takes away the last picture address, so the fallback has nothing left to return.
    attachment.preview_url.reset();
    EXPECT_FALSE(store::picture_url(attachment, AttachmentVariant::Preview));
    auto none = test_support::await_value(store::download(f.input(AttachmentVariant::Preview, std::nullopt)));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().to_string(), "no picture to keep");
    // Still the one request from the Screen download above.
    EXPECT_EQ(f.server.request_count(), 1);
}

// Error statuses, addresses that are not HTTP, and a body that ends early must all fail and leave
// no stored file. The cases differ in how much may have happened before the failure.
TEST(Download, OnlyAGoodAnswerOverHttpMakesTheFolder) {
    const struct {
        const char* name;
        std::string picture;  // "{origin}" is the server's
        // No reply means that the address must be refused before a request is made.
        std::optional<Reply> reply;
    } cases[] = {
        {"404", "{origin}/p.png", Reply::text(404, "not here")},
        {"500 with a Location", "{origin}/p.png", Reply::text(500, "oops").with_header("Location", "/q.png")},
        {"file address", "file:///etc/hostname", std::nullopt},
        {"resource address", "qrc:/vuro/icons/x.svg", std::nullopt},
        {"cut body", "{origin}/p.png", Reply::truncated(200, "half")},
    };
    for (const auto& c : cases) {
        Fixture f;
        if (c.reply) f.server.enqueue(*c.reply);
        std::string picture = c.picture;
        // The server's port is known once it runs, so the table holds a placeholder; "{origin}" is
        // eight characters long.
        if (picture.starts_with("{origin}")) picture.replace(0, 8, f.server.origin_std());
        auto result = test_support::await_value(store::download(f.input(AttachmentVariant::Preview, picture)));
        EXPECT_FALSE(result) << c.name;
        EXPECT_FALSE(fs::exists(f.root / "7" / "preview")) << c.name;
        if (!c.reply) {
            EXPECT_EQ(f.server.request_count(), 0) << c.name;
        }
        // After a 404 or 500 not even the attachment's folder may exist. The cut body is left out
        // of this check: its status is 200, so the folder may already have been made when the body
        // broke off.
        if (c.reply && c.reply->status >= 400) {
            EXPECT_FALSE(fs::exists(f.root / "7")) << c.name;
        }
    }
}

// A redirect to another origin ends the download with an error, while one within the same origin
// is followed with the token still attached.
TEST(Download, ATokenCarryingPictureMayNotBeRedirectedAway) {
    Fixture f;
    // The other origin is worked out once and copied into the handler.
    f.server.set_handler([away = other_origin(f.server)](const RecordedRequest& request) {
        if (request.path == "/p.png") return Reply::empty(302).with_header("Location", QByteArray::fromStdString(away + "/q.png"));
        if (request.path == "/near.png") return Reply::empty(302).with_header("Location", "/q.png");
        return Reply::text(200, "moved", "image/png");
    });
    auto away = test_support::await_value(
        store::download(f.input(AttachmentVariant::Preview, f.server.origin_std() + "/p.png")));
    EXPECT_FALSE(away);
    // Both origins lead to this server, so a followed redirect would show up here as a second
    // request.
    EXPECT_EQ(f.server.request_count(), 1);

    auto near = test_support::await_value(
        store::download(f.input(AttachmentVariant::Preview, f.server.origin_std() + "/near.png")));
    ASSERT_TRUE(near) << near.error().to_string();
    EXPECT_EQ(read_file(*near), "moved");
    // Request 0 was /p.png and request 1 /near.png, so request 2 is the redirected /q.png.
    EXPECT_EQ(f.server.request(2).header("authorization"), QByteArray("Bearer tok"));
}

// The lookup at the API carries the token, the storage address it names is fetched without it.
// That holds although the relative Location keeps the fetch on the API's own origin.
TEST(Download, TheOriginalComesFromTheRedirectWithoutTheToken) {
    Fixture f;
    f.server.set_handler([](const RecordedRequest& request) {
        if (request.path == "/api/v1/attachments/7") return Reply::empty(302).with_header("Location", "/storage/blob?s=1");
        return Reply::text(200, "the original", "application/pdf");
    });
    // A name ending in ".part" must not download over its own temporary file.
    auto result = test_support::await_value(store::download(f.input(AttachmentVariant::Original, std::nullopt, "tok", "x.part")));
    ASSERT_TRUE(result) << result.error().to_string();
    // The stored name ends in ".part" by itself; the temporary file next to it was
    // "original-x.part.part" and is gone after success.
    EXPECT_EQ(fs::path(*result).filename(), "original-x.part");
    EXPECT_EQ(read_file(*result), "the original");
    EXPECT_FALSE(fs::exists(store::partial_path(*result)));
    // Stops the test here if a request is missing, since the checks below read requests 0 and 1.
    ASSERT_EQ(f.server.request_count(), 2);
    EXPECT_EQ(f.server.request(0).header("authorization"), QByteArray("Bearer tok"));
    // target includes the query, which has to reach the storage unchanged.
    EXPECT_EQ(f.server.request(1).target, QByteArray("/storage/blob?s=1"));
    EXPECT_FALSE(f.server.request(1).has_header("authorization"));
}

// Two downloads with the same destination: the second must take the place of the first file
// without an error and without leftovers from it.
TEST(Download, ANewDownloadReplacesTheStoredFile) {
    Fixture f;
    f.server.enqueue(Reply::text(200, "first"));
    f.server.enqueue(Reply::text(200, "second, longer"));
    const std::string picture = f.server.origin_std() + "/p.png";
    auto first = test_support::await_value(store::download(f.input(AttachmentVariant::Preview, picture)));
    ASSERT_TRUE(first);
    auto second = test_support::await_value(store::download(f.input(AttachmentVariant::Preview, picture)));
    ASSERT_TRUE(second);
    EXPECT_EQ(read_file(*second), "second, longer");
}

// An address is returned for a redirect, and also for a 200 that carries a Location, with a
// relative one made absolute. Error statuses, missing headers and addresses that are not HTTP give
// an error.
TEST(AttachmentRedirect, AnswersWithTheStorageAddress) {
    const struct {
        const char* name;
        std::optional<Reply> reply;  // none: nothing may be sent
        std::string url_origin;      // "api" or "other"
        std::optional<std::string> expected;  // "{origin}" is the server's
    } cases[] = {
        {"302 absolute", Reply::empty(302).with_header("Location", "https://store.example/b?sig=1"), "api",
         "https://store.example/b?sig=1"},
        {"200 with Location", Reply::text(200, "{}").with_header("Location", "https://store.example/c"), "api",
         "https://store.example/c"},
        {"relative Location", Reply::empty(302).with_header("Location", "/s/d"), "api", "{origin}/s/d"},
        {"no Location", Reply::text(404, "{}"), "api", std::nullopt},
        {"302 without Location", Reply::empty(302), "api", std::nullopt},
        {"500 with Location", Reply::empty(500).with_header("Location", "https://store.example/e"), "api", std::nullopt},
        {"file Location", Reply::empty(302).with_header("Location", "file:///etc/passwd"), "api", std::nullopt},
        {"other host", std::nullopt, "other", std::nullopt},
    };
    for (const auto& c : cases) {
        HttpServer server;
        if (c.reply) server.enqueue(*c.reply);
        const std::string origin = c.url_origin == "api" ? server.origin_std() : other_origin(server);
        auto result = test_support::await_value(
            uploads::attachment_redirect(origin + "/api/v1/attachments/7", "tok", server.origin_std() + "/api/v1"));
        std::optional<std::string> expected = c.expected;
        if (expected && expected->starts_with("{origin}")) expected->replace(0, 8, server.origin_std());
        if (expected) {
            ASSERT_TRUE(result) << c.name << ": " << result.error().to_string();
            EXPECT_EQ(*result, *expected) << c.name;
        } else {
            EXPECT_FALSE(result) << c.name;
        }
        // One request at most: the address is handed back, not followed. The relative case would
        // show it, because its target lies on this same server.
        EXPECT_EQ(server.request_count(), c.reply ? 1 : 0) << c.name;
    }
}

TEST(AttachmentRedirect, SendsTheBearerAndAsksForJson) {
    HttpServer server;
    server.enqueue(Reply::empty(302).with_header("Location", "/s"));
    server.enqueue(Reply::text(404, "{}"));
    const std::string url = server.origin_std() + "/api/v1/attachments/7";
    // Here api_base is the bare origin, without /api/v1, and the attachment's address is still
    // accepted.
    ASSERT_TRUE(test_support::await_value(uploads::attachment_redirect(url, "tok", server.origin_std())));
    auto missing = test_support::await_value(uploads::attachment_redirect(url, std::nullopt, server.origin_std()));
    ASSERT_FALSE(missing);
    EXPECT_EQ(server.request(0).header("authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(server.request(0).header("accept"), QByteArray("application/json"));
    // Even without a token the header is sent and begins with "Bearer". value_or("") turns a
    // missing header into a failed check.
    EXPECT_TRUE(server.request(1).header("authorization").value_or("").startsWith("Bearer"));

    // An attachment address on another origin is refused with its own message, whether or not
    // there is a token.
    auto other = test_support::await_value(uploads::attachment_redirect(other_origin(server) + "/a", "tok", server.origin_std()));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().to_string(), "the attachment is not on the server");
}

TEST(Download, ALargeBodyArrivesWholeThroughTheBoundedBuffer) {
    Fixture f;
    // 3145745 bytes. The extra 17 make the length no multiple of a power of two, so a buffer of
    // such a size ends with a partly filled piece.
    QByteArray body(3 * 1024 * 1024 + 17, '\0');
    // The values run 0, 31, 62 and so on modulo 251, repeating every 251 bytes. As 251 is odd,
    // pieces of a power-of-two size start at different points of the pattern, so a lost or swapped
    // piece changes the content.
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(i * 31 % 251);
    f.server.enqueue(Reply::text(200, body, "application/octet-stream"));
    auto result = test_support::await_value(
        store::download(f.input(AttachmentVariant::Screen, f.server.origin_std() + "/big.png")));
    ASSERT_TRUE(result) << result.error().to_string();
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of bytes as EXPECT_EQ
    // would.
    EXPECT_TRUE(read_file(*result) == body.toStdString());
    EXPECT_FALSE(fs::exists(store::partial_path(*result)));
}
