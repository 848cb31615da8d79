#pragma once

// The state of the members page's invitation dialog: the link made so far, the error line, the
// e-mail field's text and the busy flag. InvitePeopleView.qml draws the dialog's content from it
// (the link box with "invite-copy", the hint, the e-mail field, the error, "invite-close" and
// "invite-make").
//
//   auto* invite = new project_pages::InvitePeople(api, "atlas", page);
//   invite->set_email("ada@example.com");
//   invite->create();      // POST /p/atlas/invites; the answer fills link() or error()

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

namespace sdk {
class ApiClient;
}

namespace project_pages {

class InvitePeople final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the members page")
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE set_email NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    InvitePeople(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent = nullptr);

    // Empty until a link was made.
    QString link() const { return link_; }
    // Empty when there is nothing to show.
    QString error() const { return error_; }
    QString email() const { return email_; }
    void set_email(const QString& email);
    bool busy() const { return busy_; }

    // Makes an invitation, tied to the e-mail when the field holds one (surrounding white space
    // dropped); nothing while one is being made. The link replaces the earlier one.
    Q_INVOKABLE void create();
    // Puts the link on the clipboard and shows "Copied".
    Q_INVOKABLE void copy_link() const;

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    QString link_;
    QString error_;
    QString email_;
    bool busy_ = false;
};

}  // namespace project_pages
