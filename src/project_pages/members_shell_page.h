#pragma once

// The members page as a page of the shell: the page object the shell keeps for a project's
// members route, with the members page entity inside it, its rows, the removal confirmation and
// the registration of its factory.
//
//   project_pages::register_members_page();   // once at start-up, after the session

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>

#include "avatar.h"
#include "kit/record_list_model.h"
#include "project_pages/members_page.h"
#include "shell/page.h"
#include "task/page_openers.h"

namespace project_pages {

// A member as the page's list shows it.
struct MemberRow {
    std::string key;            // the row's identity in the list (unique even without a membership)
    std::string membership_id;  // "" when the member has none as text
    bool has_person = false;    // the object reads as a person (avatar, name, second line)
    std::string name;           // the person's shown name; "" without a person
    std::string email;
    bool is_agent = false;
    bool is_self = false;
    std::string role;      // the member's "role" when text, else ""
    std::string role_key;  // "members.roles.{role}" for the four built-in roles, else ""
    bool can_remove = false;
    avatar::PersonAvatar avatar;
    bool operator==(const MemberRow&) const = default;
};

// One member object as its row; `self_id` is the signed-in user's id.
MemberRow member_row(const sdk::MapOrList<sdk::Json>& member, bool can_manage,
                     const std::optional<std::string>& self_id);
// The rows of a team list, in its order.
std::vector<MemberRow> member_rows(const sdk::ProjectTeamListResult& team, const std::optional<std::string>& self_id);

class MembersShellPage final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's members route")
    Q_PROPERTY(project_pages::MembersPage* members READ members CONSTANT)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool can_manage READ can_manage NOTIFY changed)

public:
    // The signed-in user is the session's unless set_user_id says otherwise.
    MembersShellPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window,
                     QObject* parent = nullptr);
    MembersPage* members() { return &members_; }
    QAbstractItemModel* rows() { return &rows_; }
    const std::vector<MemberRow>& row_records() const { return rows_.records(); }
    bool can_manage() const { return members_.team() && members_.team()->can_manage; }
    void set_user_id(std::optional<std::string> id);
    // The window the page is shown in, once the shell knows it.
    void set_window(QQuickWindow* window);

    // The remove button of the member's row: the confirmation of removing the member as the row
    // showed it.
    Q_INVOKABLE void ask_remove(const QString& membership_id);
    // Opens a confirmation over the page's window; its confirm button removes its member while
    // the page lives.
    void open_confirmation(page_openers::Confirmation confirmation);

Q_SIGNALS:
    void changed();

private:
    void refresh_rows();
    // After a filter change: the rows that stop passing it leave the list and those that start
    // come in, run by run, the others untouched.
    void show_filtered();
    MembersPage members_;
    std::vector<MemberRow> all_rows_;
    std::vector<char> listed_;  // per row of all_rows_: in the list now
    kit::RecordListModel<MemberRow, &MemberRow::key> rows_;
    page_openers::RowClicks remove_clicks_;  // by membership id, of the members that may be removed
    std::optional<std::string> user_id_;
    QPointer<QQuickWindow> window_;
};

// Registers the project pages (project_pages::register_pages), on `api`, or on the session's
// client when none is given.
void register_members_page(std::shared_ptr<sdk::ApiClient> api = nullptr);

}  // namespace project_pages
