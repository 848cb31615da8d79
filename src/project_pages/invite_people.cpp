#include "project_pages/invite_people.h"

#include "i18n.h"
#include "kit/layers.h"

namespace project_pages {

void on_remove_failed(MembersPageLoad& page) {
    kit::Toasts::instance().show(kit::Toasts::Kind::Error, QString::fromStdString(i18n::translate("members.remove_failed")));
    page.load();
}

}  // namespace project_pages
