// The self-update entity and its two network steps against the local HTTP server: the release
// check, offers and "Later", the realtime trigger, the "deploys" subscription across sign-out and
// sign-in, and the download with its progress, its checks and its follow-up.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "app_update/app_update.h"
#include "app_update/release.h"
#include "bridge.h"
#include "kit/globals.h"
#include "realtime/hub.h"
#include "realtime/values.h"
#include "sdk/api_client.h"
#include "session.h"
#include "support/http_server.h"

using namespace std::chrono_literals;
using app_update::AppUpdate;
using app_update::Failure;
using app_update::Outcome;
using app_update::release::Progress;
using app_update::release::Release;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

using Status = AppUpdate::Status;

// The text is joined without JSON escaping, so the version and the address must not hold quotes or
// backslashes.
QByteArray release_json(const std::string& version, std::uint64_t size, const std::string& url) {
    return QByteArray::fromStdString(R"({"version":")" + version + R"(","size":)" + std::to_string(size) +
                                     R"(,"download_url":")" + url + R"("})");
}

// The condition is never true, so this waits the whole time. It comes before checks that something
// did not happen, where there is no event to wait for.
void settle(std::chrono::milliseconds time = 200ms) {
    test_support::wait_until([] { return false; }, time);
}

// The code under test finds the server and the cache folder through environment variables, so each
// test points them at its own. They belong to the whole process, which means two of these tests
// cannot run at once inside it.
class AppUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cache.isValid());
        // Set without "/api/v1"; the requests arrive with that prefix, so the update code adds it.
        // The session test below builds its own base address and has to append it.
        setenv("VURO_API_URL", server.origin_std().c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.path().toUtf8().constData(), 1);
    }
    // The global session would outlive the test that installed it, and the next start() would find
    // it and watch it.
    void TearDown() override {
        unsetenv("VURO_API_URL");
        unsetenv("XDG_CACHE_HOME");
        kit::Globals::instance().remove<session::GlobalSession>();
    }

    // An entity whose window, reports, install and restart are recorded instead of done.
    std::unique_ptr<AppUpdate> make(std::string kind = "deb") {
        auto update = std::make_unique<AppUpdate>(std::move(kind));
        // The recorders write into the fixture, so the entity must be gone before the fixture is.
        // The tests hold it in a local variable, which sees to that.
        update->set_window_opener([this] { ++windows_opened; });
        update->set_reporter([this](std::string_view action, std::string_view error) {
            reports.push_back(std::string(action) + ": " + std::string(error));
        });
        update->set_installer([this](std::string kind, std::string path) {
            // The installer is called off the UI thread, so it adds its entry under the lock and
            // notes which thread it ran on.
            std::lock_guard lock(mutex);
            installs.emplace_back(kind, path);
            install_on_ui_thread = QThread::currentThread() == qApp->thread();
            return install_result;
        });
        update->set_restarter([this](const std::string& kind, const std::string& path) {
            restarts.emplace_back(kind, path);
            return restart_result;
        });
        // Captures the raw pointer because the local unique_ptr is moved out on return, and a
        // reference to it would dangle. Each change adds a status, and a progress pair as well
        // while downloading, so the two lists differ in length.
        QObject::connect(update.get(), &AppUpdate::changed, [this, u = update.get()] {
            if (u->status() == Status::Downloading)
                seen_progress.push_back({std::uint64_t(u->received()), std::uint64_t(u->total())});
            seen_statuses.push_back(u->status());
        });
        return update;
    }

    // Serves the release of `kind` and the package bytes at /package.
    void serve(const std::string& kind, const QByteArray& release, const QByteArray& package) {
        const QByteArray release_path = QByteArray("/api/v1/releases/") + QByteArray::fromStdString(kind);
        // The handler owns copies of the path and both bodies, since it answers long after the
        // arguments of serve() are gone.
        server.set_handler([release_path, release, package](const RecordedRequest& request) {
            if (request.path == release_path) return Reply::json(200, release);
            if (request.path == "/package") return Reply::text(200, package, "application/octet-stream");
            return Reply::empty(404);
        });
    }

    std::string package_url() const { return server.origin_std() + "/package"; }
    // Built from the fixture's cache folder and not from the environment, so it no longer names
    // the folder in use once a test changes XDG_CACHE_HOME itself.
    std::filesystem::path updates() const {
        return std::filesystem::path(cache.path().toStdString()) / "vuro" / "updates";
    }
    // Compares the whole path, so package downloads and release checks are counted apart.
    int count(const QByteArray& path) const {
        int n = 0;
        for (const auto& request : server.requests()) n += request.path == path ? 1 : 0;
        return n;
    }

    HttpServer server;
    QTemporaryDir cache;
    int windows_opened = 0;
    std::vector<std::string> reports;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> installs;
    // Starts as true so that a test expecting false also fails when the installer never ran.
    bool install_on_ui_thread = true;
    // A default Outcome stands for success; assigning a Failure makes the recorded install or
    // restart fail instead.
    Outcome install_result;
    Outcome restart_result;
    std::vector<std::pair<std::string, std::string>> restarts;
    std::vector<Progress> seen_progress;
    std::vector<Status> seen_statuses;
};

TEST_F(AppUpdateTest, FetchAsksPlainlyForTheKind) {
    serve("appimage", release_json("0.2.0", 3, package_url()), "abc");
    auto result = test_support::await_value(bridge::spawn_network(&app_update::release::fetch_latest,
                                                                  std::string("appimage")));
    ASSERT_TRUE(result) << result.error().message;
    // There are two layers: the outer one tells success from failure, the inner one tells whether
    // a release exists. Both must be checked before the double dereference below.
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ(**result, (Release{"0.2.0", 3, package_url()}));
    const auto request = server.request(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/api/v1/releases/appimage");
    EXPECT_EQ(request.header("accept"), "*/*");
    // No session is installed in this test and the request carries no token or socket id, so the
    // check does not depend on being signed in.
    EXPECT_FALSE(request.has_header("authorization"));
    EXPECT_FALSE(request.has_header("x-socket-id"));
}

TEST_F(AppUpdateTest, FetchTurnsStatusesIntoNoneOrErrors) {
    // A 404 is a successful answer that holds nothing, meaning no release for this kind, while
    // other refusals are errors.
    server.enqueue(Reply::json(404, "{}"));
    auto none = test_support::await_value(bridge::spawn_network(&app_update::release::fetch_latest, std::string("deb")));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    server.enqueue(Reply::json(500, "{}"));
    auto failed = test_support::await_value(bridge::spawn_network(&app_update::release::fetch_latest, std::string("deb")));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              "the server answered 500 Internal Server Error for " + server.origin_std() + "/api/v1/releases/deb");

    // The size is an unsigned 64-bit number, so -4 must be refused; wrapped around, it would
    // become 18446744073709551612.
    server.enqueue(Reply::json(200, R"({"size":-4,"download_url":"u"})"));
    auto undecodable = test_support::await_value(bridge::spawn_network(&app_update::release::fetch_latest, std::string("deb")));
    ASSERT_FALSE(undecodable);
    EXPECT_EQ(undecodable.error().message, "decode: invalid value: integer `-4`, expected u64");
}

TEST_F(AppUpdateTest, CheckReportsFailuresButNotAMissingRelease) {
    auto update = make();
    server.enqueue(Reply::json(404, "{}"));
    update->check();
    ASSERT_TRUE(server.wait_for_requests(1));
    // The wait above ends when the request arrives, not when its answer has been handled, so the
    // answer gets time to cause a report or a window.
    settle();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(windows_opened, 0);
    EXPECT_EQ(update->status(), Status::Idle);
    EXPECT_FALSE(update->offered_release());

    server.enqueue(Reply::json(503, "{}"));
    update->check();
    ASSERT_TRUE(test_support::wait_until([&] { return !reports.empty(); }, 10s));
    // The recorder joins the action and the error with a colon; the part before it is the action
    // text.
    EXPECT_EQ(reports[0], "ask for the newest Vuro: the server answered 503 Service Unavailable for " +
                              server.origin_std() + "/api/v1/releases/deb");
    EXPECT_EQ(windows_opened, 0);
}

TEST_F(AppUpdateTest, OffersOnlyNewerVersionsAndRespectsLater) {
    auto update = make();
    // Both are turned down while 0.1.4 below is taken, so a fourth component of zero does not make
    // a version newer.
    for (const char* version : {"0.1.3", "0.1.3.0"}) update->offer(Release{version, 1, "u"});
    // A release without a version cannot be compared, so it is not offered.
    update->offer(Release{std::nullopt, 1, "u"});
    settle(50ms);
    EXPECT_EQ(windows_opened, 0);
    EXPECT_FALSE(update->offered_release());

    update->offer(Release{"0.1.4", 1, "u"});
    // The window opens after the change has been announced, not inside offer().
    EXPECT_EQ(windows_opened, 0);
    EXPECT_EQ(update->version(), "0.1.4");
    ASSERT_TRUE(test_support::wait_until([&] { return windows_opened == 1; }, 5s));

    // "Later" goes back to Idle and remembers the version, but keeps the release itself.
    update->dismiss();
    EXPECT_EQ(update->dismissed_version(), "0.1.4");
    EXPECT_EQ(update->status(), Status::Idle);
    EXPECT_TRUE(update->offered_release());
    // Same version as the dismissed one with another size and address: no window opens and the
    // stored release is left alone, so its size stays 1 and does not become 2.
    update->offer(Release{"0.1.4", 2, "other"});
    settle(50ms);
    EXPECT_EQ(windows_opened, 1);
    EXPECT_EQ(update->offered_release()->size, 1u);

    // Being dismissed counts for that one version. The next one replaces the stored release and
    // opens the window again.
    update->offer(Release{"0.1.5", 3, "u5"});
    ASSERT_TRUE(test_support::wait_until([&] { return windows_opened == 2; }, 5s));
    EXPECT_EQ(update->version(), "0.1.5");
    EXPECT_EQ(update->offered_release()->download_url, "u5");
}

TEST_F(AppUpdateTest, CheckOffersTheFetchedRelease) {
    // Nothing is downloaded here; the test covers the way from check() through the fetched JSON to
    // the offer and its window.
    serve("deb", release_json("0.1.4", 3, package_url()), "abc");
    auto update = make();
    update->check();
    ASSERT_TRUE(test_support::wait_until([&] { return windows_opened == 1; }, 10s));
    EXPECT_EQ(update->version(), "0.1.4");
    EXPECT_TRUE(reports.empty());
}

TEST_F(AppUpdateTest, ChecksAtStartThenOnTheTimer) {
    server.enqueue(Reply::json(404, "{}"));
    auto update = make();
    update->start();  // no session: nothing to watch, the loop runs anyway
    ASSERT_TRUE(server.wait_for_requests(1, 5s));
    settle(100ms);
    EXPECT_EQ(server.request_count(), 1);  // the next one waits for the 6 hours
    // The loop is already inside its 6-hour wait at this point. Four requests within 5 seconds are
    // possible only if the new interval cuts that wait short.
    update->set_check_interval(20ms);
    ASSERT_TRUE(server.wait_for_requests(4, 5s));
    update.reset();  // the loop ends with the entity
    const int after = server.request_count();
    settle(100ms);
    EXPECT_LE(server.request_count(), after + 1);  // at most one that was already on its way
}

TEST_F(AppUpdateTest, DismissClosesAWindowThatStillExists) {
    auto update = make();
    update->offer(Release{"0.2.0", 1, "u"});
    auto* window = new QWindow;
    window->show();
    update->set_window(window);
    // The pointer turns null if the window is deleted along the way, so the delete at the end
    // either frees it once or does nothing.
    QPointer<QWindow> watched(window);
    bool closed = false;
    // Once set, the flag stays set, so hiding the window is remembered whatever happens to it
    // afterwards.
    QObject::connect(window, &QWindow::visibleChanged, [&](bool visible) { closed = closed || !visible; });
    update->dismiss();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(update->window().isNull());
    delete watched.data();

    // A window closed meanwhile by the window manager leaves a stale handle: nothing to close.
    auto* gone = new QWindow;
    update->set_window(gone);
    delete gone;
    // The entity must not touch the deleted window; a second dismiss() has to get through with the
    // handle already null.
    update->dismiss();
    EXPECT_TRUE(update->window().isNull());
}

// One realtime message, with its data as JSON text, and whether it should start a check.
struct EventCase {
    const char* name;
    const char* channel;
    const char* event;
    const char* data;
    bool checks;
};

class ReleaseEvents : public AppUpdateTest, public testing::WithParamInterface<EventCase> {};

TEST_P(ReleaseEvents, CheckOnlyForThisKind) {
    const auto& c = GetParam();
    // If a check does start, it finds no release and ends without a window or a report.
    server.enqueue(Reply::json(404, "{}"));
    auto update = make("appimage");
    // Calls the handler directly, so this table covers the filter alone; delivery through the hub
    // is covered by the sign-out test below.
    update->on_release_event(realtime::RealtimeEvent::Message{c.channel, c.event, sdk::Json::parse(c.data)});
    if (c.checks) {
        ASSERT_TRUE(server.wait_for_requests(1, 5s));
        EXPECT_EQ(server.request(0).path, "/api/v1/releases/appimage");
    } else {
        settle();
        EXPECT_EQ(server.request_count(), 0);
    }
}

// Each row that expects no check differs from "right_package" in a single respect, so a failing
// row points at the condition that broke. The names become part of the test names and must be
// unique.
INSTANTIATE_TEST_SUITE_P(Table, ReleaseEvents, testing::Values(
    EventCase{"right_package", "deploys", "AppReleasePublished", R"({"package":"appimage"})", true},
    EventCase{"extra_keys", "deploys", "AppReleasePublished", R"({"package":"appimage","version":"9"})", true},
    EventCase{"other_package", "deploys", "AppReleasePublished", R"({"package":"deb"})", false},
    EventCase{"package_not_a_string", "deploys", "AppReleasePublished", R"({"package":["appimage"]})", false},
    EventCase{"no_package", "deploys", "AppReleasePublished", R"({})", false},
    EventCase{"data_not_an_object", "deploys", "AppReleasePublished", R"("appimage")", false},
    EventCase{"other_event", "deploys", "DeployStarted", R"({"package":"appimage"})", false},
    EventCase{"other_channel", "private-deploys", "AppReleasePublished", R"({"package":"appimage"})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppUpdateTest, JoinsDeploysOnceAcrossSignOutAndIn) {
    server.set_handler([](const RecordedRequest& request) {
        // This one answer is what lets restore() sign in. The release checks that start() sets off
        // get the 404 and stay quiet.
        if (request.path == "/api/v1/user/me")
            return Reply::json(200, R"({"user":{"id":"u1","email":"a@b.c","display_name":"Ada","username":"ada","is_agent":false}})");
        return Reply::empty(404);
    });
    // The session's outside effects are replaced: waits finish at once, and nothing is stored,
    // opened or reported. read_token returns "tok" even after a sign-out, which is what makes the
    // second restore() succeed.
    session::Session::Services services;
    services.read_token = [] { return std::optional<std::string>("tok"); };
    services.keep_token = [](std::string) {};
    services.forget_token = [] {};
    services.wait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    services.poll_timing.now = [] { return std::chrono::steady_clock::now(); };
    services.poll_timing.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    services.open_url = [](const QUrl&) { return std::optional<std::string>(); };
    services.report = [](std::string_view, const sdk::Error&) {};
    services.report_text = [](std::string_view, std::string_view) {};
    services.make_client = [](const std::string& base) { return sdk::ApiClient::create(base); };
    const std::string base = server.origin_std() + "/api/v1";
    // Made before the services are moved into the session, because make_client is gone from this
    // variable afterwards.
    auto client = services.make_client(base);
    auto session = std::make_shared<session::Session>(client, base, std::move(services));
    // Must be in place before start(), which looks for the session it should watch.
    kit::Globals::instance().set(std::make_shared<session::GlobalSession>(session::GlobalSession{session}));

    // The hub keeps a number per channel name; a channel nobody has joined has no entry and counts
    // as 0.
    const auto joins = [] {
        const auto& channels = realtime::Realtime::global().channels();
        const auto found = channels.find("deploys");
        return found == channels.end() ? std::uint64_t(0) : found->second;
    };
    // The hub is process-wide: count from what other entities joined before.
    const std::uint64_t before_joins = joins();
    auto update = make();
    // Started while signed out: the entity waits for a sign-in and has not joined the channel yet.
    update->start();
    EXPECT_FALSE(update->watching_deploys());
    EXPECT_EQ(joins(), before_joins);

    session->restore();
    ASSERT_TRUE(test_support::wait_until([&] { return session->signed_in(); }, 10s));
    EXPECT_TRUE(update->watching_deploys());
    EXPECT_EQ(joins(), before_joins + 1);

    session->sign_out();
    ASSERT_FALSE(session->signed_in());
    session->restore();
    ASSERT_TRUE(test_support::wait_until([&] { return session->signed_in(); }, 10s));
    // The second sign-in must not join again. The number is still one above the starting value,
    // where a join per sign-in would make it two.
    EXPECT_EQ(joins(), before_joins + 1);

    // The subscription delivers: a release event of this kind starts a check.
    const int before = count("/api/v1/releases/deb");
    Q_EMIT realtime::Realtime::global().event(
        realtime::RealtimeEvent::Message{"deploys", "AppReleasePublished", sdk::Json{{"package", "deb"}}});
    ASSERT_TRUE(test_support::wait_until([&] { return count("/api/v1/releases/deb") > before; }, 5s));
    update.reset();
}

TEST_F(AppUpdateTest, DownloadStreamsProgressAndRenames) {
    QByteArray package(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < package.size(); ++i) package[i] = char(i * 31);
    // The release body can be empty JSON, since download() is handed its Release and asks for the
    // package address alone.
    serve("deb", "{}", package);
    // The sending half is moved into the download and goes away with it, which is why the receiver
    // reports itself closed once the queued messages have been read.
    auto [sender, receiver] = realtime::make_channel<Progress>();
    const Release release{"0.2.0", std::uint64_t(package.size()), package_url()};
    auto result = test_support::await_value(
        bridge::spawn_network(&app_update::release::download, release, std::string("deb"), std::move(sender)));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, (updates() / "vuro-0.2.0.deb").string());
    std::ifstream file(*result, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_TRUE(written == package.toStdString());
    // The bytes are collected under the .part name and renamed at the end, so the .deb name is not
    // given to an incomplete file.
    EXPECT_FALSE(std::filesystem::exists(updates() / "vuro-0.2.0.part"));

    std::vector<Progress> pairs;
    while (auto message = receiver.try_recv()) pairs.push_back(*message);
    ASSERT_FALSE(pairs.empty());
    EXPECT_TRUE(receiver.closed());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].total, std::uint64_t(package.size()));
        // Strictly rising: a message is sent only when more bytes have arrived. The last one must
        // reach the full size.
        if (i > 0) { EXPECT_GT(pairs[i].received, pairs[i - 1].received); }
    }
    EXPECT_EQ(pairs.back().received, std::uint64_t(package.size()));
    EXPECT_FALSE(server.request(0).has_header("authorization"));
}

TEST_F(AppUpdateTest, DownloadWithoutLengthUsesTheReleaseSize) {
    // Without a Content-Length the body ends when the connection closes, so the answer gives no
    // total. The 6 from the release is used instead and happens to match "abcdef".
    server.enqueue(Reply::raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabcdef").closing());
    auto [sender, receiver] = realtime::make_channel<Progress>();
    // With no version to name the file after, "latest" takes its place.
    const Release release{std::nullopt, 6, package_url()};
    auto result = test_support::await_value(
        bridge::spawn_network(&app_update::release::download, release, std::string("AppImage"), std::move(sender)));
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(*result, (updates() / "vuro-latest.AppImage").string());
    std::vector<Progress> pairs;
    while (auto message = receiver.try_recv()) pairs.push_back(*message);
    ASSERT_FALSE(pairs.empty());
    for (const auto& pair : pairs) { EXPECT_EQ(pair.total, 6u); }
}

// One release version and extension, with the name its partial file should get.
struct ShortCase {
    const char* name;
    std::optional<std::string> version;
    const char* extension;
    const char* partial;
};

class ShortDownload : public AppUpdateTest, public testing::WithParamInterface<ShortCase> {};

// A body shorter than the release's size fails, and the partial file stays, named from the
// version and always inside the updates folder.
TEST_P(ShortDownload, KeepsThePartialFile) {
    const auto& c = GetParam();
    server.enqueue(Reply::text(200, "0123456789", "application/octet-stream"));
    // The release promises 12 bytes and the body has 10, so the shortfall shows up by comparing
    // what arrived with the release's size.
    const Release release{c.version, 12, package_url()};
    auto result = test_support::await_value(bridge::spawn_network(
        &app_update::release::download, release, std::string(c.extension), app_update::release::ProgressSender()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "the download stopped at 10 of 12 bytes");
    const auto partial = updates() / c.partial;
    ASSERT_TRUE(std::filesystem::exists(partial));
    EXPECT_EQ(std::filesystem::file_size(partial), 10u);
    // A single entry means the partial file is alone: no finished package was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(updates()), {}), 1);
}

// In "1.0/../x" each slash becomes an underscore, giving "1.0_.._x". The two dots stay, but with
// no separator around them they cannot lead out of the folder.
INSTANTIATE_TEST_SUITE_P(Table, ShortDownload, testing::Values(
    ShortCase{"plain", "0.2.0", "deb", "vuro-0.2.0.part"},
    ShortCase{"slashes_in_version", "1.0/../x", "deb", "vuro-1.0_.._x.part"},
    ShortCase{"no_version", std::nullopt, "AppImage", "vuro-latest.part"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppUpdateTest, DownloadFailuresNameTheirStep) {
    // The status is checked before the file is created, so a refusal leaves no partial file
    // behind.
    server.enqueue(Reply::json(403, "{}"));
    auto refused = test_support::await_value(bridge::spawn_network(
        &app_update::release::download, Release{"0.2.0", 2, package_url()}, std::string("deb"),
        app_update::release::ProgressSender()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "the server answered 403 Forbidden for " + package_url());
    EXPECT_FALSE(std::filesystem::exists(updates() / "vuro-0.2.0.part"));

    // The partial file cannot be created where a folder of that name stands.
    std::filesystem::create_directories(updates() / "vuro-0.2.2.part");
    server.enqueue(Reply::text(200, "ab", "application/octet-stream"));
    auto uncreatable = test_support::await_value(bridge::spawn_network(
        &app_update::release::download, Release{"0.2.2", 2, package_url()}, std::string("deb"),
        app_update::release::ProgressSender()));
    ASSERT_FALSE(uncreatable);
    EXPECT_EQ(uncreatable.error().message, "create the download");
    EXPECT_FALSE(std::filesystem::exists(updates() / "vuro-0.2.2.deb"));

    // Only network addresses: never a local file that would then be installed as root.
    for (const std::string url : {"file:///etc/hostname", "qrc:/vuro/icons/x.svg", "/etc/hostname"}) {
        auto local = test_support::await_value(bridge::spawn_network(
            &app_update::release::download, Release{"0.2.1", 2, url}, std::string("deb"),
            app_update::release::ProgressSender()));
        ASSERT_FALSE(local) << url;
        EXPECT_EQ(local.error().message, "the download address is not an http or https address: " + url);
    }
    EXPECT_FALSE(std::filesystem::exists(updates() / "vuro-0.2.1.part"));

    // The updates folder cannot be made where a file stands in its way.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // A second cache folder is needed because the first already contains vuro/updates from the
    // steps above. In the new one a plain file takes the name "vuro", so no folder can be made
    // under it.
    setenv("XDG_CACHE_HOME", other.path().toUtf8().constData(), 1);
    std::ofstream(other.path().toStdString() + "/vuro") << "x";
    auto blocked = test_support::await_value(bridge::spawn_network(
        &app_update::release::download, Release{"0.2.0", 2, package_url()}, std::string("deb"),
        app_update::release::ProgressSender()));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().message, "make the updates folder");
}

TEST_F(AppUpdateTest, UpdateDownloadsOnceInstallsAndRestarts) {
    const QByteArray package(256 * 1024, 'p');
    serve("deb", "{}", package);
    auto update = make();
    // Without an offered release there is nothing to download, so the call changes nothing.
    update->update();  // nothing offered yet
    EXPECT_EQ(update->status(), Status::Idle);

    update->offer(Release{"1.0/../x", std::uint64_t(package.size()), package_url()});
    update->update();
    EXPECT_EQ(update->status(), Status::Downloading);
    // The state is set inside update() before any byte arrives: nothing received yet, and the
    // total taken from the release's size.
    EXPECT_EQ(update->received(), 0.0);
    EXPECT_EQ(update->total(), double(package.size()));
    update->update();  // the second press sees Downloading
    update->check();   // and so does a check
    // Also stops on Failed, so a broken run shows its failure text straight away and does not sit
    // out the 20 seconds.
    ASSERT_TRUE(test_support::wait_until([&] { return !restarts.empty() || update->status() == Status::Failed; }, 20s));
    EXPECT_EQ(update->failure(), "");
    EXPECT_EQ(count("/package"), 1);
    // The check() made during the download sent no request, so it cannot replace the release being
    // fetched.
    EXPECT_EQ(count("/api/v1/releases/deb"), 0);

    const std::string path = (updates() / "vuro-1.0_.._x.deb").string();
    ASSERT_EQ(installs.size(), 1u);
    // The installer and the restarter get the same kind and path, with the slashes of the version
    // replaced as in the download tests.
    EXPECT_EQ(installs[0], std::make_pair(std::string("deb"), path));
    EXPECT_FALSE(install_on_ui_thread);
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0], std::make_pair(std::string("deb"), path));
    // A successful restart does not move the state on: the real one replaces the program, and the
    // recorded one simply returns.
    EXPECT_EQ(update->status(), Status::Installing);
    EXPECT_TRUE(reports.empty());

    ASSERT_FALSE(seen_progress.empty());
    EXPECT_EQ(seen_progress.front().received, 0u);
    EXPECT_EQ(seen_progress.back().received, std::uint64_t(package.size()));
    // Equal neighbours are allowed here, unlike in the raw progress stream, because changed() may
    // be announced again without new bytes.
    for (std::size_t i = 1; i < seen_progress.size(); ++i)
        EXPECT_GE(seen_progress[i].received, seen_progress[i - 1].received);
    EXPECT_EQ(seen_statuses.back(), Status::Installing);
}

TEST_F(AppUpdateTest, FailuresShowTheirMessageAndTryAgainWorks) {
    serve("deb", "{}", "0123456789");
    auto update = make();
    // The server sends 10 bytes, so a size of 12 makes the download fail, and the 10 used further
    // down lets the same body pass.
    update->offer(Release{"0.2.0", 12, package_url()});
    update->update();
    ASSERT_TRUE(test_support::wait_until([&] { return update->status() == Status::Failed; }, 10s));
    EXPECT_EQ(update->failure(), "the download stopped at 10 of 12 bytes");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "update Vuro: the download stopped at 10 of 12 bytes");
    EXPECT_TRUE(installs.empty());

    // "Try again" with a release that fits; the install fails this time.
    update->offer(Release{"0.2.1", 10, package_url()});
    EXPECT_EQ(update->status(), Status::Idle);
    EXPECT_EQ(update->failure(), "");
    // The first text is what the user and the report see; the second, "cause", appears in neither.
    install_result = Failure("apt-get could not install x (exit status: 100)", "cause");
    update->update();
    ASSERT_TRUE(test_support::wait_until([&] { return update->status() == Status::Failed; }, 10s));
    EXPECT_EQ(update->failure(), "apt-get could not install x (exit status: 100)");
    EXPECT_EQ(reports.back(), "update Vuro: apt-get could not install x (exit status: 100)");
    EXPECT_TRUE(restarts.empty());

    // A restart that fails leaves the program running with the failure shown.
    install_result = Outcome();
    restart_result = Failure("APPIMAGE is not set");
    // No new offer is needed: the release stays after a failed install, so update() can be called
    // again directly.
    update->update();
    // restarts is still empty from the earlier attempts, so requiring an entry keeps the wait from
    // being met by the previous failure.
    ASSERT_TRUE(test_support::wait_until([&] { return !restarts.empty() && update->status() == Status::Failed; }, 10s));
    EXPECT_EQ(update->failure(), "APPIMAGE is not set");
}

TEST_F(AppUpdateTest, ResultsForAGoneEntityAreDropped) {
    // The answer is held back for 200 ms so that the entity is gone before it arrives, and the 500
    // ms wait below outlasts it. Version 9.0 would be offered if anyone were left to take it.
    server.set_handler([](const RecordedRequest&) { return Reply::json(200, R"({"version":"9.0","size":1,"download_url":"u"})").after(200ms); });
    auto update = make();
    update->check();
    ASSERT_TRUE(server.wait_for_requests(1));
    update.reset();
    settle(500ms);
    EXPECT_EQ(windows_opened, 0);
    EXPECT_TRUE(reports.empty());
}

}  // namespace

// The tests create windows and rely on Qt's event handling, so the application object must exist
// before the first one runs and until the last has ended. Qt takes its own arguments out of argv
// first, then GoogleTest does the same.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
