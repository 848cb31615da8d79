#pragma once

// The sign-in page's view-model: the status line and the button's busy state, read from the
// session on every change; its only action starts Session::sign_in.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace session {
class Session;
}

namespace sign_in {

class SignIn final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit SignIn(session::Session* session, QObject* parent = nullptr);

    // The status line in the current language; empty when the state has none.
    QString status() const;
    bool busy() const;
    Q_INVOKABLE void sign_in();

Q_SIGNALS:
    void changed();

private:
    QPointer<session::Session> session_;
};

}  // namespace sign_in
