#pragma once

#include <stop_token>

namespace sdk {

// The stop token of the network task that is being started on this thread, or an empty token
// (one that can never be stopped) when none is. Whoever starts network tasks (the bridge) puts
// the task's token here with a StopScope while it makes the task; a request captures it
// before its first suspension (ApiClient::send does) and abandons its reply once a stop is
// requested.
std::stop_token current_stop_token();

// Makes `token` the current stop token of this thread for the scope's lifetime (scopes nest).
class StopScope {
public:
    explicit StopScope(std::stop_token token);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    std::stop_token previous_;
};

}  // namespace sdk
