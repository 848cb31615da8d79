#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QCoreApplication>
#include <QNetworkReply>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "app_info.h"
#include "report.h"
#include "report_crash.h"
#include "sdk/error.h"
#include "sdk/json.h"
#include "support/http_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;

namespace {

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One envelope as the server received it: the header, the item header and the event.
struct Envelope {
    sdk::Json header;
    sdk::Json item;
    sdk::Json event;
};

Envelope parse_envelope(const QByteArray& body) {
    const std::string text = body.toStdString();
    const std::size_t first = text.find('\n');
    const std::size_t second = text.find('\n', first + 1);
    Envelope envelope;
    envelope.header = sdk::Json::parse(text.substr(0, first));
    envelope.item = sdk::Json::parse(text.substr(first + 1, second - first - 1));
    const std::size_t length = envelope.item.at("length").get<std::size_t>();
    envelope.event = sdk::Json::parse(text.substr(second + 1, length));
    EXPECT_EQ(text.size(), second + 1 + length + 1) << "one item, ended by a newline";
    return envelope;
}

class Scratch {
public:
    Scratch() {
        dir_ = fs::temp_directory_path() /
               ("vuro-report-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Scratch() { fs::remove_all(dir_); }
    const fs::path& dir() const { return dir_; }
    fs::path spool() const { return dir_ / "vuro" / "crash-reports"; }
    std::vector<fs::path> spooled() const {
        std::vector<fs::path> files;
        if (fs::exists(spool())) {
            for (const auto& entry : fs::directory_iterator(spool())) files.push_back(entry.path());
        }
        return files;
    }

private:
    fs::path dir_;
};

report::crash::Options options_for(const HttpServer& server, const fs::path& spool) {
    report::crash::Options options;
    options.dsn = *report::crash::parse_dsn("http://publickey@127.0.0.1:" + std::to_string(server.port()) + "/42");
    options.release = "vuro-desktop@0.1.3";
    options.environment = "testing";
    options.spool = spool;
    return options;
}

}  // namespace

TEST(ReportLine, JoinsActionAndErrorOnOneLine) {
    struct Case {
        std::function<void()> report;
        std::string line;
    };
    const std::vector<Case> cases = {
        {[] { report::report_failure("install the TLS provider", "another provider was installed first"); },
         "install the TLS provider: another provider was installed first\n"},
        {[] { report::report_failure("read the token", std::error_code(ENOENT, std::generic_category())); },
         "read the token: No such file or directory (os error 2)\n"},
        {[] { report::report_failure("load", std::runtime_error("bad picture")); }, "load: bad picture\n"},
        {[] { report::report_failure("restore the session", sdk::Error::connection("connection refused")); },
         "restore the session: connection: connection refused\n"},
        {[] { report::report_api_error("move a task", sdk::Error::connection("connection refused")); },
         "move a task: connection refused\n"},
        {[] { report::report_api_error("move a task", sdk::Error(sdk::Error::Api{500, "boom", {}, {}})); },
         "move a task: 500 Internal Server Error: boom\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        c.report();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST(CrashDsn, ParsesEndpoints) {
    const auto dsn = report::crash::parse_dsn("https://0123456789abcdef0123456789abcdef@crash.example/1");
    ASSERT_TRUE(dsn.has_value());
    EXPECT_EQ(dsn->host, "crash.example");
    EXPECT_EQ(dsn->port, 443);
    EXPECT_EQ(dsn->envelope_path(), "/api/1/envelope/");
    EXPECT_EQ(dsn->auth_header(),
              "Sentry sentry_version=7, sentry_key=0123456789abcdef0123456789abcdef, sentry_client=vuro-desktop/" +
                  std::string(app_info::version));

    const auto with_path = report::crash::parse_dsn("http://key:secret@127.0.0.1:9000/sub/path/7");
    ASSERT_TRUE(with_path.has_value());
    EXPECT_EQ(with_path->port, 9000);
    EXPECT_EQ(with_path->public_key, "key");
    EXPECT_EQ(with_path->envelope_path(), "/sub/path/api/7/envelope/");

    for (const char* bad : {"", "not a dsn", "ftp://k@h/1", "https://h/1", "https://@h/1", "https://k@h",
                            "https://k@h/", "https://k@h:99999/1", "https://k@h:x/1", "https://k@/1"}) {
        EXPECT_FALSE(report::crash::parse_dsn(bad).has_value()) << bad;
    }
}

TEST(CrashDsn, EnvironmentOverridesTheBuiltInEndpoint) {
    const std::string builtin = "https://abc@crash.example/1";
    EXPECT_EQ(report::crash::choose_endpoint(nullptr, builtin)->text, builtin) << "unset: the built-in one";
    EXPECT_FALSE(report::crash::choose_endpoint("", builtin).has_value()) << "empty turns reports off";
    EXPECT_FALSE(report::crash::choose_endpoint("nonsense", builtin).has_value()) << "invalid turns reports off";
    EXPECT_EQ(report::crash::choose_endpoint("http://k@127.0.0.1:1/2", builtin)->port, 1);
    EXPECT_FALSE(report::crash::choose_endpoint(nullptr, "").has_value());
}

TEST(CrashReporter, SendsErrorsButNotNetworkFailures) {
    HttpServer server;
    server.set_handler([](const test_support::RecordedRequest&) { return Reply::json(200, R"({"id":"x"})"); });
    Scratch scratch;
    report::crash::start(options_for(server, scratch.spool()));

    testing::internal::CaptureStderr();
    report::report_api_error("move a task", sdk::Error::connection("connection refused"));
    report::report_api_failure("check the server", {report::TransportError::Kind::Timeout, "timed out"});
    report::report_api_failure("check the server", {report::TransportError::Kind::Send, "broken pipe"});
    report::report_failure("restore the session", sdk::Error::connection("connection refused"));
    report::report_api_failure("check the server", {report::TransportError::Kind::Status, "HTTP status server error (502 Bad Gateway)"});
    ASSERT_TRUE(report::crash::flush(5s));
    testing::internal::GetCapturedStderr();
    report::crash::stop(1s);

    ASSERT_EQ(server.request_count(), 2);
    const auto request = server.request(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/42/envelope/");
    EXPECT_EQ(request.header("content-type"), "application/x-sentry-envelope");
    EXPECT_NE(request.header("x-sentry-auth")->indexOf("sentry_key=publickey"), -1);
    const Envelope envelope = parse_envelope(request.body);
    EXPECT_EQ(envelope.item.at("type"), "event");
    EXPECT_EQ(envelope.header.at("event_id"), envelope.event.at("event_id"));
    EXPECT_EQ(envelope.event.at("event_id").get<std::string>().size(), 32u);
    EXPECT_EQ(envelope.event.at("level"), "error");
    EXPECT_EQ(envelope.event.at("message").at("formatted"), "restore the session: connection: connection refused");
    EXPECT_EQ(envelope.event.at("release"), "vuro-desktop@0.1.3");
    EXPECT_EQ(envelope.event.at("environment"), "testing");
    EXPECT_EQ(parse_envelope(server.request(1).body).event.at("message").at("formatted"),
              "check the server: HTTP status server error (502 Bad Gateway)");

    // Stopped: reports write their line and send nothing.
    testing::internal::CaptureStderr();
    report::report_failure("late", "after the end");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "late: after the end\n");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.request_count(), 2);
}

TEST(CrashReporter, SendsWhatAnEarlierCrashLeftOnDisk) {
    HttpServer server;
    Scratch scratch;
    fs::create_directories(scratch.spool());
    const std::string id = "0123456789abcdef0123456789abcdef";
    std::ofstream(scratch.spool() / (id + ".crash")) << "signal 11\n7f00aa\n7f00bb\n";
    // An envelope that the server refuses for now stays for the next start.
    const auto later = report::crash::make_envelope(
        report::crash::make_event(report::crash::new_event_id(), "fatal", "the network runtime", "r", "e"), "dsn");
    std::ofstream(scratch.spool() / "ffff.envelope") << later;
    server.set_handler([](const test_support::RecordedRequest& request) {
        return request.body.contains("the network runtime") ? Reply::json(503, "{}") : Reply::json(200, "{}");
    });

    report::crash::start(options_for(server, scratch.spool()));
    ASSERT_TRUE(report::crash::flush(5s));
    report::crash::stop(1s);

    ASSERT_EQ(server.request_count(), 2);
    const auto crash = parse_envelope(server.request(0).body);
    EXPECT_EQ(crash.event.at("event_id"), id);
    EXPECT_EQ(crash.event.at("level"), "fatal");
    const auto& exception = crash.event.at("exception").at("values").at(0);
    EXPECT_EQ(exception.at("value"), "fatal signal SIGSEGV (11)");
    EXPECT_EQ(exception.at("mechanism").at("handled"), false);
    const auto& frames = exception.at("stacktrace").at("frames");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.at(0).at("instruction_addr"), "0x7f00bb") << "oldest frame first";

    std::vector<std::string> left;
    for (const auto& file : scratch.spooled()) left.push_back(file.filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"ffff.envelope"});
}

namespace {

struct ChildResult {
    int exit_code = -1;    // when it exited
    int signal = 0;        // when a signal ended it
    std::string err;
};

ChildResult run_child(const std::string& action, const std::string& dsn, const Scratch& scratch) {
    const fs::path child = fs::path(std::getenv("VURO_BINARY_DIR")) / "tests/frame/frame_crash_child";
    const std::string command = "env XDG_CACHE_HOME='" + scratch.dir().string() + "' SENTRY_DSN='" + dsn +
                                "' SENTRY_ENVIRONMENT=child '" + child.string() + "' " + action + " 2>'" +
                                (scratch.dir() / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    ChildResult result;
    // std::system runs a shell, which reports a fatal signal of its child as 128 + the number.
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
        if (result.exit_code > 128) result.signal = result.exit_code - 128;
    }
    result.err = read(scratch.dir() / "err.txt");
    return result;
}

}  // namespace

TEST(PanicHook, ReportLinesAreFlushedWhenMainReturns) {
    HttpServer server;
    Scratch scratch;
    const auto result = run_child("report", "http://k@127.0.0.1:" + std::to_string(server.port()) + "/5", scratch);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "read the desktop preferences: disk on fire\n");
    ASSERT_EQ(server.request_count(), 1);
    const auto envelope = parse_envelope(server.request(0).body);
    EXPECT_EQ(envelope.event.at("environment"), "child");
    EXPECT_EQ(envelope.event.at("message").at("formatted"), "read the desktop preferences: disk on fire");
}

TEST(PanicHook, TerminateAndPanicSendAFatalEventAndExitWith101) {
    const std::map<std::string, std::string> messages = {
        {"terminate", "uncaught exception: the network runtime"},
        {"panic", "the main window: no display"},
        {"query_cache", "the query cache: a broken key table"},
        {"sdk", "an argument for every segment of /tasks/{}"},
    };
    for (const auto& [action, message] : messages) {
        HttpServer server;
        Scratch scratch;
        const auto result = run_child(action, "http://k@127.0.0.1:" + std::to_string(server.port()) + "/5", scratch);
        EXPECT_EQ(result.exit_code, 101) << action;
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        ASSERT_EQ(server.request_count(), 1) << action;
        const auto envelope = parse_envelope(server.request(0).body);
        EXPECT_EQ(envelope.event.at("level"), "fatal");
        EXPECT_EQ(envelope.event.at("exception").at("values").at(0).at("value"), message);
        EXPECT_FALSE(envelope.event.at("exception").at("values").at(0).at("stacktrace").at("frames").empty());
        EXPECT_TRUE(scratch.spooled().empty()) << "a sent report leaves nothing on disk";
    }
}

TEST(PanicHook, UnsentCrashesWaitOnDiskForTheNextStart) {
    Scratch scratch;
    {
        // Nobody answers: the terminate report stays on disk.
        test_support::BlackHole hole;
        const auto result = run_child("terminate", "http://k@127.0.0.1:" + std::to_string(hole.port()) + "/5", scratch);
        EXPECT_EQ(result.exit_code, 101);
    }
    // A fatal signal cannot send at all: it writes a record.
    const auto segv = run_child("segv", "http://k@127.0.0.1:1/5", scratch);
    EXPECT_EQ(segv.signal, SIGSEGV);
    EXPECT_NE(segv.err.find("fatal signal 11"), std::string::npos) << segv.err;
    ASSERT_EQ(scratch.spooled().size(), 2u);

    HttpServer server;
    report::crash::start(options_for(server, scratch.spool()));
    ASSERT_TRUE(report::crash::flush(5s));
    report::crash::stop(1s);
    ASSERT_EQ(server.request_count(), 2);
    std::set<std::string> values;
    for (const auto& request : server.requests()) {
        values.insert(parse_envelope(request.body).event.at("exception").at("values").at(0).at("value"));
    }
    EXPECT_EQ(values, (std::set<std::string>{"fatal signal SIGSEGV (11)", "uncaught exception: the network runtime"}));
    EXPECT_TRUE(scratch.spooled().empty());
}

TEST(ReportTransport, QtErrorsMapToKinds) {
    using K = report::TransportError::Kind;
    EXPECT_EQ(report::transport_kind(QNetworkReply::ConnectionRefusedError), K::Connect);
    EXPECT_EQ(report::transport_kind(QNetworkReply::HostNotFoundError), K::Connect);
    EXPECT_EQ(report::transport_kind(QNetworkReply::TimeoutError), K::Timeout);
    EXPECT_EQ(report::transport_kind(QNetworkReply::OperationCanceledError, true), K::Timeout);
    EXPECT_EQ(report::transport_kind(QNetworkReply::RemoteHostClosedError), K::Send);
    EXPECT_EQ(report::transport_kind(QNetworkReply::ContentNotFoundError), K::Status);
    EXPECT_EQ(report::transport_kind(QNetworkReply::InternalServerError), K::Status);
    EXPECT_EQ(report::transport_kind(QNetworkReply::ProtocolInvalidOperationError), K::Other);
}

// The local HTTP server runs an event loop of its own, which needs an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
