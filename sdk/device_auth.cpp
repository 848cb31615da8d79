/*
 * Carries out the device-code sign-in in two steps: one call obtains a code, and the other takes
 * that code and repeatedly sleeps, asks the service and interprets the reply. Refusal and expiry
 * are ordinary outcomes inside a successful Result, while transport and decoding failures come
 * back as errors. Clock, sleep and cancellation all reach the loop through PollTiming, so it never
 * reads the time directly.
 */
#include "sdk/device_auth.h"

#include <algorithm>

#include <QCoroTimer>

#include "sdk/api_client.h"

namespace sdk::auth {
namespace {

// A missing member and one of another type both give an empty string, so callers test for
// emptiness instead of handling an error.
std::string string_member(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// A non-negative whole number of seconds, clamped to max_duration; anything else (a negative or
// fractional number, another type) gives the fallback.
std::chrono::seconds seconds_member(const Json& object, const char* key, std::chrono::seconds fallback) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // The comparison is made in unsigned 64-bit before converting to seconds:
        // 18446744073709551615 becomes 31536000 (365 days), where converting first could turn it
        // negative.
        return std::chrono::seconds(std::min<std::uint64_t>(value, std::uint64_t(max_duration.count())));
    }
    // Reached by numbers stored as signed; non-negative ones that were stored as unsigned have
    // returned above.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return std::min(std::chrono::seconds(it->get<std::int64_t>()), max_duration);
    }
    return fallback;
}

// A null flag, as PollTiming::real() sets, means polling cannot be cancelled.
bool is_cancelled(const PollTiming& timing) { return timing.cancelled && timing.cancelled->load(); }

}  // namespace

DeviceCode DeviceCode::from_json(const Json& answer) {
    DeviceCode code;
    if (!answer.is_object()) return code;
    code.device_code = string_member(answer, "device_code");
    code.user_code = string_member(answer, "user_code");
    code.verification_uri = string_member(answer, "verification_uri");
    code.verification_uri_complete = string_member(answer, "verification_uri_complete");
    code.expires_in = seconds_member(answer, "expires_in", code.expires_in);
    code.interval = seconds_member(answer, "interval", code.interval);
    return code;
}

PollTiming PollTiming::real() {
    return PollTiming{
        [] { return std::chrono::steady_clock::now(); },
        [](std::chrono::milliseconds wait) -> QCoro::Task<void> { co_await QCoro::sleepFor(wait); },
        nullptr,
    };
}

// The parameters are taken by value so that the coroutine owns them; the client stays alive while
// the call is suspended.
QCoro::Task<Result<DeviceCode>> request_device_code(std::shared_ptr<ApiClient> client,
                                                    std::string name) {
    // Every call is made outside its co_await: GCC 12 destroys temporaries of a co_await
    // expression twice.
    Json body = Json::object();
    body["client_name"] = std::move(name);
    auto call = client->send("POST", "/auth/device/code", QueryList{}, std::move(body));
    auto answer = co_await std::move(call);
    if (!answer) co_return std::move(answer).error();
    co_return DeviceCode::from_json(answer->to_json());
}

QCoro::Task<Result<DeviceLoginOutcome>> poll_device_token(std::shared_ptr<ApiClient> client,
                                                          DeviceCode code, PollTiming timing) {
    using Outcome = DeviceLoginOutcome;
    // Time counts from the start of polling, not from when the code was issued. Clamping again
    // covers a DeviceCode that was filled in without from_json.
    const auto deadline = timing.now() + std::min(code.expires_in, max_duration);
    auto interval = std::clamp(code.interval, min_poll_interval, max_duration);

    for (;;) {
        // The deadline is compared only before a pause. With expires_in 12, interval 5 and instant
        // replies, requests go out at 5, 10 and 15 seconds, and the next check ends the loop.
        if (is_cancelled(timing) || timing.now() >= deadline) co_return Outcome{Outcome::Expired{}};
        auto pause = timing.sleep(interval);
        co_await std::move(pause);
        // Cancellation may arrive during the pause, so it is tested again before a request is
        // sent; an abandoned sign-in ends as Expired.
        if (is_cancelled(timing)) co_return Outcome{Outcome::Expired{}};

        Json request = Json::object();
        request["device_code"] = code.device_code;
        auto call = client->send("POST", "/auth/device/token", QueryList{}, std::move(request));
        auto answer = co_await std::move(call);
        if (answer) {
            Json granted = answer->to_json();
            // A grant without a token cannot sign anybody in: installing an empty token would
            // leave a "signed-in" user whose every request fails.
            std::string token = granted.is_object() ? string_member(granted, "access_token") : "";
            // The user is read before the token is tested, so an answer lacking both reports the
            // user's error.
            auto user = UserBrief::from_member(*answer, "user");
            if (!user) co_return std::move(user).error();
            if (token.empty()) co_return Error::decode("missing field `access_token`");
            co_return Outcome{Outcome::Granted{std::move(token), std::move(*user)}};
        }

        const Error::Api* failure = answer.error().as_api();
        // Such a failure ends polling at once, and ApiClient::send repeats only GET and HEAD, so
        // this POST had a single attempt.
        if (failure == nullptr) co_return std::move(answer).error();  // transport or decoding
        // The service being in trouble says nothing about the code: keep asking until it expires.
        if (failure->status >= 500) continue;
        const Json& body = failure->body;
        const auto error = body.is_object() ? body.find("error") : body.end();
        // The order of the tests matters: the iterator is dereferenced only once it is known to
        // point at a member. A refusal without a readable error word counts as Expired.
        if (!body.is_object() || error == body.end() || !error->is_string()) {
            co_return Outcome{Outcome::Expired{}};
        }
        const auto& text = error->get_ref<const std::string&>();
        if (text == "authorization_pending") continue;
        if (text == "slow_down") {
            // The longer pause lasts for the rest of the exchange: two such replies take 5 seconds
            // to 10 and then 15.
            interval = std::min(interval + std::chrono::seconds(5), max_duration);
            continue;
        }
        if (text == "access_denied") co_return Outcome{Outcome::Denied{}};
        // Any other error word stops polling too, rather than being retried until the deadline.
        co_return Outcome{Outcome::Expired{}};
    }
}

}  // namespace sdk::auth
