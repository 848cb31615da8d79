/*
 * Maps each kind of load failure to a picture name; Server and values outside the enum share the
 * final return.
 */
#include "kit/load_state.h"

namespace kit {

QString LoadState::picture_of(Failure failure) {
    switch (failure) {
    case Failure::Lost: return QStringLiteral("error_lost");
    case Failure::Forbidden: return QStringLiteral("error_forbidden");
    case Failure::Offline: return QStringLiteral("error_offline");
    case Failure::Server: break;
    }
    return QStringLiteral("error_server");
}

}  // namespace kit
