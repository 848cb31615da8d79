#pragma once

// The click handlers of the project pages' dialog controls (attributes, agents and members
// pages; project, repository and servers settings). Each copies what its dialog needs from the
// row when the page renders it, so that the dialog keeps its texts when the page re-renders or
// drops the row, and opens the dialog through the page while the page lives. The dialogs and
// their requests are the pages' own.
//
//   // the agents page, rendering a row:
//   remove_button.on_click = page_openers::on_click(QPointer(page),
//       page_openers::remove_agent(agent.id, agent.name), &AgentsPage::open_confirmation);
//   // the attributes page:
//   edit_entry.on_click = page_openers::on_click(QPointer(page), std::optional(type),
//       &AttributesPage::open_attribute_dialog);

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/models/servers.h"
#include "sdk/models/tasks.h"

class QQuickItem;

namespace page_openers {

using TextArgs = std::vector<std::pair<std::string, std::string>>;

// A confirmation of a project page: its texts as locale keys with their values, and what the
// confirmed action works on.
struct Confirmation {
    std::string title_key;
    TextArgs title_args;
    std::string body_key;  // "" when the confirmation has no body
    TextArgs body_args;
    std::string cancel_key = "common.cancel";
    std::string confirm_key;
    std::string subject;  // the id the action uses, "" when none
    // A body shown as it stands (not a locale key, not translated); used when `body_key` is "".
    std::string plain_body;
    bool operator==(const Confirmation&) const = default;
};

Confirmation delete_attribute(const sdk::TaskType& type);
Confirmation delete_role(std::int64_t id, std::string name);
Confirmation remove_agent(std::string id, std::string name);
Confirmation remove_member(std::string id, std::string name);
Confirmation delete_server(const sdk::SshServer& server);
Confirmation delete_project(std::string name);
Confirmation disconnect_repository();
// Revoking an installed application; the subject is the installation's id.
Confirmation revoke_application(std::string installation_id);

// A confirmation's texts in the current locale: the values go in as they are (no quoting of
// their own; the locale text has the quotes), a key no locale has shows the key.
struct ConfirmationTexts {
    QString title;
    QString body;  // empty: no body
    QString cancel;
    QString confirm;
    bool operator==(const ConfirmationTexts&) const = default;
};
ConfirmationTexts texts(const Confirmation& confirmation);

// Opens the kit's confirmation dialog (ConfirmDialog.qml) over the window of `over`, in that
// window's dialog slot. Confirm calls `action` with the confirmation's subject and closes the
// dialog at once; Cancel and any other close do nothing more. The dialog, or nullptr when
// `over` has no engine or window.
QObject* open_confirmation(QQuickItem* over, const Confirmation& confirmation,
                           std::function<void(const std::string& subject)> action);

// A click handler: every click hands the page its own copy of `value` (the row's data as it
// was when the handler was made); nothing once the page is gone.
template <class Page, class Value, class Open>
std::function<void()> on_click(QPointer<Page> page, Value value, Open open) {
    return [page, value = std::move(value), open = std::move(open)] {
        if (!page) return;
        std::invoke(open, *page, Value(value));
    };
}

// The click handlers of a page's row buttons by row id, made again whenever the page renders its
// rows, so that a click opens what the row showed then:
//
//   clicks.clear();
//   for (const auto& row : rows)
//       clicks.add(row.id, page_openers::on_click(QPointer(this), page_openers::remove_agent(row.id, row.name),
//                                                 &AgentsPage::open_confirmation));
//   ...
//   clicks.click(id);   // from the view's button
class RowClicks {
public:
    void clear() { handlers_.clear(); }
    // A repeated id keeps its first handler.
    void add(std::string id, std::function<void()> handler) { handlers_.try_emplace(std::move(id), std::move(handler)); }
    // Runs the row's handler; false when no row has that id.
    bool click(const std::string& id) const {
        const auto found = handlers_.find(id);
        if (found == handlers_.end()) return false;
        // A copy: the handler may make the page render its rows again.
        const auto handler = found->second;
        if (handler) handler();
        return true;
    }

private:
    std::unordered_map<std::string, std::function<void()>> handlers_;
};

}  // namespace page_openers
