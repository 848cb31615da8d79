#pragma once

// Why a page could not load, as the pages of the shell show it: the service failed, the thing is
// not there (lost), it is not the user's to see (forbidden), or the service was not reached
// (offline). Each kind has its own picture ("error_server", ...).

#include <QString>

#include "sdk/error.h"

namespace shell {

enum class FailureKind { Server, Lost, Forbidden, Offline };

inline FailureKind failure_kind(const sdk::Error& error) {
    if (error.is_connection()) return FailureKind::Offline;
    const auto status = error.status();
    if (status == 404) return FailureKind::Lost;
    if (status == 403) return FailureKind::Forbidden;
    return FailureKind::Server;
}

// The picture of a kind ("error_server", "error_lost", "error_forbidden", "error_offline").
inline QString failure_picture(FailureKind kind) {
    switch (kind) {
    case FailureKind::Lost: return QStringLiteral("error_lost");
    case FailureKind::Forbidden: return QStringLiteral("error_forbidden");
    case FailureKind::Offline: return QStringLiteral("error_offline");
    case FailureKind::Server: break;
    }
    return QStringLiteral("error_server");
}

}  // namespace shell
