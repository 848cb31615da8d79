#pragma once

// The members page as a page of the shell: the page object the shell keeps for a project's
// members route, with the members page entity inside it, and the registration of its factory.
//
//   project_pages::register_members_page();   // once at start-up, after the session

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

#include "kit/record_list_model.h"
#include "project_pages/members_page.h"
#include "shell/page.h"

namespace project_pages {

// A member as the page's list shows it.
struct MemberRow {
    std::string id;  // the membership id
    std::string name;
    std::string email;
    std::string role;
};

// The rows of a team list, in its order; members without a membership id are left out (they
// cannot be told apart or removed).
std::vector<MemberRow> member_rows(const sdk::ProjectTeamListResult& team);

class MembersShellPage final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's members route")
    Q_PROPERTY(project_pages::MembersPage* members READ members CONSTANT)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool can_manage READ can_manage NOTIFY changed)

public:
    MembersShellPage(std::shared_ptr<sdk::ApiClient> api, std::string project, QQuickWindow* window,
                     QObject* parent = nullptr);
    MembersPage* members() { return &members_; }
    QAbstractItemModel* rows() { return &rows_; }
    bool can_manage() const { return members_.team() && members_.team()->can_manage; }

Q_SIGNALS:
    void changed();

private:
    MembersPage members_;
    kit::RecordListModel<MemberRow> rows_;
};

// Registers the project pages (project_pages::register_pages), on `api`, or on the session's
// client when none is given.
void register_members_page(std::shared_ptr<sdk::ApiClient> api = nullptr);

}  // namespace project_pages
