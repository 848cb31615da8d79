#pragma once

// Table-driven endpoint tests: one case is a call, the scripted answer, the request the call must
// send (method, target after the API base, body bytes) and what it must give back.
//
//     {"list_empty",
//      [](auto client) { return test_support::outcome<std::vector<Task>>(
//          test_support::run(sdk::tasks::list(client, "p")), [](const auto& l) { return std::to_string(l.size()); }); },
//      Reply::json(200, R"({"tasks":[]})"), "GET", "/p/p/tasks", "", true, "0"}
//
// For a failure `outcome` is a part of the error's text.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sdk/api_client.h"
#include "sdk/result.h"
#include "support/http_server.h"

namespace test_support {

struct Outcome {
    bool ok = false;
    std::string text;
};

template <class T>
Outcome outcome(const sdk::Result<T>& result, const std::function<std::string(const T&)>& describe) {
    if (!result) return {false, result.error().to_string()};
    return {true, describe(*result)};
}

inline Outcome outcome(const sdk::Result<void>& result) {
    if (!result) return {false, result.error().to_string()};
    return {true, ""};
}

template <class Awaitable>
auto run(Awaitable&& task) {
    return await_value(std::forward<Awaitable>(task));
}

struct EndpointCase {
    const char* name;
    std::function<Outcome(std::shared_ptr<sdk::ApiClient>)> call;
    Reply reply;
    std::string method;
    std::string target;  // path and query after /api/v1
    std::string body;    // exact bytes sent; empty: no body
    bool ok;
    std::string outcome;
};

// Runs one case against a fresh server and checks the one request it sent and the outcome.
inline void check_endpoint(const EndpointCase& c) {
    HttpServer server;
    server.enqueue(c.reply);
    auto client = sdk::ApiClient::create(server.origin_std() + "/api/v1");
    const Outcome got = c.call(client);

    ASSERT_EQ(server.request_count(), 1) << "each endpoint sends exactly one request";
    const auto request = server.request(0);
    EXPECT_EQ(request.method.toStdString(), c.method);
    EXPECT_EQ(request.target.toStdString(), "/api/v1" + c.target);
    EXPECT_EQ(request.body.toStdString(), c.body);
    EXPECT_EQ(request.has_header("content-type"), !c.body.empty());
    EXPECT_EQ(got.ok, c.ok) << got.text;
    if (c.ok) {
        EXPECT_EQ(got.text, c.outcome);
    } else {
        EXPECT_NE(got.text.find(c.outcome), std::string::npos) << got.text;
    }
}

}  // namespace test_support
