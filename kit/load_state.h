#pragma once

// How far a view has come with loading what it shows: nothing asked yet (Idle), on its way
// (Loading), shown (Ready), or failed (Failed) with one kind of failure. Every view holds one
// and QML reads it as one typed property; the failed views pick their picture from it.
//
//   Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)          the view-model
//   EmptyState { visible: view.load_state.failed; kind: view.load_state.picture }  the view
//   if (view.load_state.phase === Kit.LoadState.Loading) ...                      the enums, by name
//
// The kind of a failure comes from the service's answer (view_failure::failure_kind):
//   Server     the service failed, or its answer could not be read   "error_server"
//   Lost       the thing is not there (404)                           "error_lost"
//   Forbidden  it is not the user's to see (403)                      "error_forbidden"
//   Offline    the service was not reached                            "error_offline"

#include <cstdint>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kit {

// The enums, in QML by the name LoadState: Kit.LoadState.Failed, Kit.LoadState.Offline.
namespace loading {
Q_NAMESPACE
QML_NAMED_ELEMENT(LoadState)

enum class Phase : std::uint8_t { Idle, Loading, Ready, Failed };
Q_ENUM_NS(Phase)
enum class Failure : std::uint8_t { Server, Lost, Forbidden, Offline };
Q_ENUM_NS(Failure)
}  // namespace loading

class LoadState {
    Q_GADGET
    QML_VALUE_TYPE(loadState)
    Q_PROPERTY(kit::loading::Phase phase MEMBER phase)
    Q_PROPERTY(kit::loading::Failure failure MEMBER failure)
    Q_PROPERTY(bool idle READ idle)
    Q_PROPERTY(bool loading READ loading)
    Q_PROPERTY(bool ready READ ready)
    Q_PROPERTY(bool failed READ failed)
    Q_PROPERTY(QString picture READ picture)

public:
    using Phase = loading::Phase;
    using Failure = loading::Failure;

    Phase phase = Phase::Idle;
    Failure failure = Failure::Server;  // read only when Failed

    static LoadState started() { return {Phase::Loading, Failure::Server}; }
    static LoadState done() { return {Phase::Ready, Failure::Server}; }
    static LoadState failed_with(Failure failure) { return {Phase::Failed, failure}; }

    bool idle() const { return phase == Phase::Idle; }
    bool loading() const { return phase == Phase::Loading; }
    bool ready() const { return phase == Phase::Ready; }
    bool failed() const { return phase == Phase::Failed; }
    // The failure's picture: a view keeps its failure state hidden unless failed(), and until a
    // load fails its picture is the Server one (never an empty name).
    QString picture() const { return picture_of(failure); }

    // The one picture of each kind of failure.
    static QString picture_of(Failure failure);

    bool operator==(const LoadState&) const = default;
};

}  // namespace kit
