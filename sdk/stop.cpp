/*
 * Keeps a per-thread stop token that scopes swap in and later put back.
 */
#include "sdk/stop.h"

#include <utility>

namespace sdk {

namespace {
thread_local std::stop_token current;
}  // namespace

std::stop_token current_stop_token() { return current; }

StopScope::StopScope(std::stop_token token) : previous_(std::exchange(current, std::move(token))) {}

// Must run on the constructing thread, innermost scope first.
StopScope::~StopScope() { current = std::move(previous_); }

}  // namespace sdk
