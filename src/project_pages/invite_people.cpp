/*
 * Keeps the state behind an invite form: the email, a busy flag, the resulting link and an error
 * text. create sends the request and its completion handler fills in the link or the error, with
 * changed() telling the view to read the state again.
 */
#include "project_pages/invite_people.h"

#include "bridge.h"
#include "clipboard.h"
#include "i18n.h"
#include "view_failure.h"
#include "sdk/api/project_invites.h"

namespace project_pages {

InvitePeople::InvitePeople(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)) {}

// Setting the same text emits nothing, so a view that writes the value back on changed() does not
// loop.
void InvitePeople::set_email(const QString& email) {
    if (email_ == email) return;
    email_ = email;
    Q_EMIT changed();
}

void InvitePeople::create() {
    // While a request is running, further calls are dropped.
    if (busy_ || !api_) return;
    busy_ = true;
    error_.clear();
    Q_EMIT changed();
    // The request works on copies, so editing the email meanwhile does not affect it.
    bridge::spawn_for(
        this,
        [api = api_, project = project_, request = sdk::project_invites::request_from_form(email_.toStdString())] {
            return sdk::project_invites::create(api, project, request);
        },
        [](InvitePeople& self, sdk::Result<sdk::ProjectInvite> result) {
            self.busy_ = false;
            if (result) {
                self.link_ = QString::fromStdString(result.value().url);
            } else {
                view_failure::handle(result.error(), {.report = view_failure::Report::api("create an invite")});
                const auto shown = result.error().user_message();
                // Connection and decoding failures carry no message for people: the dialog's own.
                self.error_ = QString::fromStdString(shown && !shown->empty() ? std::string(*shown)
                                                                            : i18n::translate("members.invite_failed"));
            }
            Q_EMIT self.changed();
        });
}

void InvitePeople::copy_link() const {
    if (!link_.isEmpty()) clipboard::copy_with_toast(link_.toStdString());
}

}  // namespace project_pages
