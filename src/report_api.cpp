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

#include <QNetworkReply>

namespace report {

TransportError::Kind transport_kind(int qt_network_error, bool timed_out) {
    using E = QNetworkReply::NetworkError;
    using K = TransportError::Kind;
    if (timed_out) return K::Timeout;
    switch (static_cast<E>(qt_network_error)) {
    case E::ConnectionRefusedError:
    case E::HostNotFoundError:
    case E::SslHandshakeFailedError:
    case E::NetworkSessionFailedError:
    case E::TemporaryNetworkFailureError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyNotFoundError:
    case E::ProxyConnectionClosedError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
    case E::UnknownProxyError:
        return K::Connect;
    case E::TimeoutError:
        return K::Timeout;
    case E::RemoteHostClosedError:
    case E::OperationCanceledError:
        return K::Send;
    default:
        break;
    }
    const int code = qt_network_error;
    // Qt's content errors (201-299) and server errors (401-499) stand for an answer whose status
    // was turned into an error.
    if ((code >= 201 && code <= 299) || (code >= 401 && code <= 499)) return K::Status;
    return K::Other;
}

}  // namespace report
