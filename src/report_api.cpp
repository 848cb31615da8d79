// The reports of API errors, apart from report.cpp so that code which never reports an API
// error does not link the API client's error texts.
#include "report.h"
#include "sdk/error.h"

namespace report {

void report_failure(std::string_view action, const sdk::Error& error) {
    report_failure(action, std::string_view(error.to_string()));
}

void report_api_error(std::string_view action, const sdk::Error& error) {
    if (const auto* connection = error.as_connection()) {
        // The HTTP core turns every failure without a usable answer into Connection; almost
        // all of them mean the network is down, which is no crash.
        report_api_failure(action, TransportError{TransportError::Kind::Connect, connection->detail});
        return;
    }
    report_failure(action, error);
}

}  // namespace report
