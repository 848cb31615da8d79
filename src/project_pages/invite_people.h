#pragma once

// What the members page's invitation dialog shows, as an interface the members page implements:
// the link made so far, the error line, the e-mail field's text, the busy flag and the request
// that makes the link. The dialog's content (the link box with "invite-copy", the hint, the
// e-mail field, the error, "invite-close" and "invite-make") reads only this.
//
//   class MembersInvite : public project_pages::InvitePeople { ... };   // the members page's state

#include <QObject>
#include <QString>

namespace project_pages {

class InvitePeople : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE set_email NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    using QObject::QObject;

    // Empty until a link was made.
    virtual QString link() const = 0;
    // Empty when there is nothing to show.
    virtual QString error() const = 0;
    virtual QString email() const = 0;
    virtual void set_email(const QString& email) = 0;
    virtual bool busy() const = 0;
    // Creates the invitation (tied to the e-mail when one is given); nothing while busy.
    Q_INVOKABLE virtual void create() = 0;

Q_SIGNALS:
    void changed();
};

// The members page's reaction to a failed removal, after the failure was reported: an error
// toast "members.remove_failed" and a new load of the member list (the removed member comes back
// when the service still has them).
class MembersPageLoad {
public:
    virtual ~MembersPageLoad() = default;
    virtual void load() = 0;
};
void on_remove_failed(MembersPageLoad& page);

}  // namespace project_pages
