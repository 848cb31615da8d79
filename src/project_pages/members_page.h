#pragma once

// The project's members page entity, as far as the invitation dialog and the removal of a
// member need it: the loaded team list, its load, the removal with its failure notice, and the
// state of a new invitation dialog. The page's view builds on it.
//
//   auto* page = new project_pages::MembersPage(api, "atlas");
//   page->set_window(window);            // the window that shows the page
//   page->load();                        // GET /p/atlas/team
//   page->remove_member("m-7");          // out of the list at once, then DELETE; on failure,
//                                        // while the page is shown, a toast and a new load

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/load_state.h"
#include "project_pages/invite_people.h"
#include "sdk/models/project_team.h"

namespace sdk {
class ApiClient;
}

namespace project_pages {

// The text a member is found by in the page's filter: the person's shown name (a display name
// that is not blank), username and e-mail, case-folded, one per line.
QString member_search_text(const sdk::MapOrList<sdk::Json>& member);
// The filter as it is compared: trimmed and case-folded.
QString fold_filter(const QString& filter);
// Whether a member's search text holds the folded filter; an empty filter keeps every member.
bool member_matches(const QString& search_text, const QString& folded_filter);

// Takes every member whose "membership_id" is the text `membership_id`, byte for byte, out of the
// list, keeping the others' order; whether any was.
bool remove_from_team(sdk::ProjectTeamListResult& team, const std::string& membership_id);

class MembersPage final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell's page factory")
    // Failed only while no list came: a later failed load keeps the list shown.
    Q_PROPERTY(kit::LoadState load_state READ load_state NOTIFY changed)
    // The text filter over the members' shown name, username and e-mail ("" keeps them all).
    Q_PROPERTY(QString filter READ filter WRITE set_filter NOTIFY filter_changed)

public:
    MembersPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QObject* parent = nullptr);

    const std::string& project() const { return project_; }
    // The team list of the last answer, none before the first.
    const std::optional<sdk::ProjectTeamListResult>& team() const { return team_; }
    kit::LoadState load_state() const { return load_; }

    QString filter() const { return filter_; }
    void set_filter(const QString& filter);
    // Whether the member at this place of the team list passes the filter.
    bool shows(std::size_t index) const { return index < shown_.size() && shown_[index]; }

    // The window that shows the page (none: not shown).
    void set_window(QQuickWindow* window) { window_ = window; }
    bool shown() const { return window_ && window_->isVisible(); }

    // GET /p/{project}/team; the answer replaces the list, a failure keeps it.
    Q_INVOKABLE void load();
    // What a successful load does with its answer: the list is replaced.
    void set_team(sdk::ProjectTeamListResult team);
    // Takes the member out of the list at once, then DELETE /p/{project}/members/{id}.
    Q_INVOKABLE void remove_member(const QString& membership_id);
    void remove_member(const std::string& membership_id);

    // The state of a newly opened invitation dialog (the page keeps it while it lives).
    Q_INVOKABLE project_pages::InvitePeople* new_invite();
    // The dialog of `invite` closed: its state goes (an answer still on its way is dropped).
    Q_INVOKABLE void drop_invite(project_pages::InvitePeople* invite);

Q_SIGNALS:
    void changed();
    // The filter changed, and with it which members show (the list itself did not).
    void filter_changed();

private:
    // After the team list changed: the members' search texts and who passes the filter.
    void index_team();
    void apply_filter();

    std::shared_ptr<sdk::ApiClient> api_;
    std::string project_;
    std::optional<sdk::ProjectTeamListResult> team_;
    kit::LoadState load_;
    std::uint64_t load_generation_ = 0;  // only the newest load's answer is applied
    QPointer<QQuickWindow> window_;
    QString filter_;
    QString folded_filter_;
    std::vector<QString> search_texts_;  // per member of the team list
    std::vector<char> shown_;            // per member: passes the filter
};

}  // namespace project_pages
