#pragma once

// The address of the shell's page area. One value type for C++ and QML (a gadget):
//
//   auto route = shell::ShellRoute::project("alpha");
//   if (route == shell.route()) ...          // same kind and same payload, byte for byte
//   QML: shell.navigate_to(ShellRoute.Project, "alpha")
//
// Only the payload that belongs to the kind is set; the others stay empty, so equality of the
// whole value is the route's equality.

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <string>

namespace shell {

// The project pages beside a board, numbered as stored in routes.
enum class ProjectPageKind : std::uint8_t { Members = 0, Attributes = 1, Agents = 2, History = 3, Roles = 4 };

// Account settings sections (then the project sections).
namespace section {
inline constexpr std::uint8_t profile = 0;
inline constexpr std::uint8_t general = 1;
inline constexpr std::uint8_t sessions = 2;
inline constexpr std::uint8_t ai_connections = 3;
inline constexpr std::uint8_t billing = 4;
inline constexpr std::uint8_t app = 5;
}  // namespace section

// The kinds of route; QML reads them as ShellRoute.Dashboard, ShellRoute.Project ...
namespace route_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(ShellRoute)
enum Kind : std::uint8_t { Dashboard = 0, Project = 1, Settings = 2, ProjectSettings = 3, Invite = 4, ProjectPage = 5 };
Q_ENUM_NS(Kind)
}  // namespace route_kind

class ShellRoute {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(int kind READ kind_number)
    Q_PROPERTY(QString slug READ slug_text)
    Q_PROPERTY(QString token READ token_text)
    Q_PROPERTY(int section READ section_number)
    Q_PROPERTY(int page READ page_number)

public:
    using Kind = route_kind::Kind;
    static constexpr Kind Dashboard = route_kind::Dashboard;
    static constexpr Kind Project = route_kind::Project;
    static constexpr Kind Settings = route_kind::Settings;
    static constexpr Kind ProjectSettings = route_kind::ProjectSettings;
    static constexpr Kind Invite = route_kind::Invite;
    static constexpr Kind ProjectPage = route_kind::ProjectPage;

    Kind kind = Dashboard;
    std::string slug;             // Project, ProjectSettings, ProjectPage
    std::string token;            // Invite
    std::uint8_t section = 0;     // Settings
    ProjectPageKind page = ProjectPageKind::Members;  // ProjectPage

    static ShellRoute dashboard() { return {}; }
    static ShellRoute project(std::string slug) { return {Project, std::move(slug)}; }
    static ShellRoute settings(std::uint8_t section) { return {Settings, {}, {}, section}; }
    static ShellRoute project_settings(std::string slug) { return {ProjectSettings, std::move(slug)}; }
    static ShellRoute invite(std::string token) { return {Invite, {}, std::move(token)}; }
    static ShellRoute project_page(std::string slug, ProjectPageKind kind) {
        return {ProjectPage, std::move(slug), {}, 0, kind};
    }

    // The project this route is about, if any (Project, ProjectSettings, ProjectPage).
    bool names_project() const { return kind == Project || kind == ProjectSettings || kind == ProjectPage; }

    int kind_number() const { return kind; }
    QString slug_text() const { return QString::fromStdString(slug); }
    QString token_text() const { return QString::fromStdString(token); }
    int section_number() const { return section; }
    int page_number() const { return static_cast<int>(page); }

    bool operator==(const ShellRoute&) const = default;
};

}  // namespace shell

Q_DECLARE_METATYPE(shell::ShellRoute)
