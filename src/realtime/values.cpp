/*
 * Turns events and commands into one-line text by visiting the variant each one holds. Overloaded
 * merges one lambda per alternative into a single visitor, and JSON payloads are printed with
 * dump().
 */
#include "realtime/values.h"

namespace realtime {

namespace {
// The using declaration puts the call operators of all the base lambdas into one overload set, so
// the held type selects the lambda. An alternative without a matching lambda does not compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;
}  // namespace

std::string to_string(const RealtimeEvent& event) {
    // std::visit needs the same return type from each lambda, hence the std::string around the
    // bare literals.
    return std::visit(
        Overloaded{
            [](const RealtimeEvent::Message& m) { return "Message(" + m.channel + ", " + m.event + ", " + m.data.dump() + ")"; },
            [](const RealtimeEvent::Members& m) {
                sdk::Json members = sdk::Json::object();
                for (const auto& [id, info] : m.members) members[id] = info;
                return "Members(" + m.channel + ", " + members.dump() + ")";
            },
            [](const RealtimeEvent::Connected& c) { return "Connected(" + c.socket_id + ")"; },
            [](const RealtimeEvent::Resynced&) { return std::string("Resynced"); },
            [](const RealtimeEvent::Disconnected&) { return std::string("Disconnected"); },
        },
        event.value);
}

std::string to_string(const RealtimeCommand& command) {
    return std::visit(
        Overloaded{
            [](const RealtimeCommand::Subscribe& s) { return "Subscribe(" + s.channel + ")"; },
            [](const RealtimeCommand::Unsubscribe& u) { return "Unsubscribe(" + u.channel + ")"; },
            [](const RealtimeCommand::Trigger& t) { return "Trigger(" + t.channel + ", " + t.event + ", " + t.data.dump() + ")"; },
        },
        command.value);
}

}  // namespace realtime
