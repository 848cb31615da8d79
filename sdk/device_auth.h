#pragma once

// The device-code sign-in exchange with the service: ask for a device code, then poll until the
// user approves or refuses it in the browser, or the code runs out. Both calls run on the network
// runtime (they await the ApiClient); the session drives them from the UI thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include <QCoro/QCoroTask>

#include "sdk/json.h"
#include "sdk/models/people.h"
#include "sdk/result.h"

namespace sdk {
class ApiClient;
}

namespace sdk::auth {

// The answer to POST /auth/device/code, each member read on its own with its default.
struct DeviceCode {
    std::string device_code;                // sent back when polling; never shown
    std::string user_code;                  // shown to the user
    std::string verification_uri;           // read, not used
    std::string verification_uri_complete;  // the approval page with the code filled in
    std::chrono::seconds expires_in{600};
    std::chrono::seconds interval{5};

    // Reads the answer: a member that is missing or of another JSON type takes its default; the
    // durations must be non-negative whole numbers. Anything but an object gives all defaults.
    static DeviceCode from_json(const Json& answer);
};

// What polling ends with, besides a failure.
struct DeviceLoginOutcome {
    struct Granted {
        std::string access_token;
        UserBrief user;
    };
    struct Denied {};
    struct Expired {};
    std::variant<Granted, Denied, Expired> value;

    bool granted() const { return std::holds_alternative<Granted>(value); }
    bool denied() const { return std::holds_alternative<Denied>(value); }
    bool expired() const { return std::holds_alternative<Expired>(value); }
};

// The clock and the sleep of polling. Tests give a fake clock whose sleep only moves time on.
struct PollTiming {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
    // Set by the session when the sign-in was abandoned: polling stops before its next request.
    std::shared_ptr<std::atomic_bool> cancelled;

    // The monotonic clock and the network thread's timer.
    static PollTiming real();
};

// The shortest pause between polls, whatever the service asks for: polling without any pause
// would hammer the service.
inline constexpr std::chrono::seconds min_poll_interval{1};
// Durations beyond this are clamped, so the deadline always fits the clock.
inline constexpr std::chrono::seconds max_duration{std::chrono::hours(24 * 365)};

inline constexpr std::string_view client_name = "Vuro Desktop";

// POST /auth/device/code with {"client_name": name}.
QCoro::Task<Result<DeviceCode>> request_device_code(std::shared_ptr<ApiClient> client,
                                                    std::string name);

// POST /auth/device/token with {"device_code": …}, one interval after another, until the
// service grants, refuses or ends the exchange, or `expires_in` runs out.
QCoro::Task<Result<DeviceLoginOutcome>> poll_device_token(std::shared_ptr<ApiClient> client,
                                                          DeviceCode code,
                                                          PollTiming timing = PollTiming::real());

}  // namespace sdk::auth
