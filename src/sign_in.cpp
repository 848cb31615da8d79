/*
 * Derives the sign-in page's status line and busy flag from the session's state at each read,
 * keeping no copy, so the changed signal only has to make QML read again.
 */
#include "sign_in.h"

#include "i18n_qml.h"
#include "session.h"

namespace sign_in {

SignIn::SignIn(session::Session* session, QObject* parent) : QObject(parent), session_(session) {
    if (session_) connect(session_, &session::Session::changed, this, &SignIn::changed);
    // The status text is translated when read, so a language change must also announce it.
    connect(i18n::I18n::instance(), &i18n::I18n::changed, this, &SignIn::changed);
}

QString SignIn::status() const {
    if (!session_) return {};
    const auto& state = session_->state();
    if (state.is<session::SessionState::Restoring>()) return i18n::I18n::instance()->t(QStringLiteral("auth.restoring"));
    if (const auto* waiting = state.get<session::SessionState::WaitingForDevice>())
        return i18n::I18n::instance()->t_with(QStringLiteral("auth.waiting"),
                                         {{QStringLiteral("code"), QString::fromStdString(waiting->user_code)}});
    // A signed-out state that did not fail falls through to the empty status.
    if (const auto* out = state.get<session::SessionState::SignedOut>(); out && out->failed)
        return i18n::I18n::instance()->t(QStringLiteral("auth.failed"));
    return {};
}

bool SignIn::busy() const {
    if (!session_) return false;
    const auto& state = session_->state();
    return state.is<session::SessionState::Restoring>() || state.is<session::SessionState::WaitingForDevice>();
}

void SignIn::sign_in() {
    // While restoring or waiting for a device, a further click is ignored, so no second sign-in
    // starts.
    if (session_ && !busy()) session_->sign_in();
}

}  // namespace sign_in
