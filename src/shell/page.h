#pragma once

// The pages the shell shows, and the registry that makes them. An area offers a page by
// registering a factory for a route kind once at start-up:
//
//   shell::register_page(shell::ShellRoute::Project, [](const shell::ShellRoute& route, const shell::PageContext& context) {
//       return new board::BoardPage(route.slug, context);   // a shell::Page naming "BoardPage.qml"
//   });
//
// The shell loads the component named by `Page::view` with the page set as its required
// property `page` (`required property QtObject page`, or the page's own type). Kinds with no
// factory show the placeholder page ("page-placeholder"). The shell owns the pages it makes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <string>

#include "sdk/models/project.h"
#include "shell/route.h"

#include <QQuickWindow>

namespace shell {

class Shell;

// Opens a task of a project through the shell (switching to its board first); does nothing once
// the shell is gone.
using NavigateToTask = std::function<void(const std::string& slug, const std::string& task_id)>;

// What a factory is given besides the route.
struct PageContext {
    QPointer<Shell> shell;
    NavigateToTask navigate_to_task;
    std::optional<sdk::Project> project;  // the route's project from the cached list, when it is there
    // Settings: the section to open (a project's settings: the first its user is offered).
    std::uint8_t section = 0;
    QPointer<QQuickWindow> window;
};

// What the settings pages tell the shell.
struct SettingsEvent {
    enum Kind { ProjectsChanged, ProjectGone, DisplayChanged };
    Kind kind = ProjectsChanged;
    std::string slug;           // DisplayChanged: the project
    bool show_descriptions = false;  // DisplayChanged: the project's new card option
};

class Page : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a page factory")
    Q_PROPERTY(QUrl view READ view CONSTANT)

public:
    explicit Page(QUrl view, QObject* parent = nullptr) : QObject(parent), view_(std::move(view)) {}

    // The QML component that shows this page.
    QUrl view() const { return view_; }

    // A task to open as soon as the page can (a board); replaces an earlier pending one.
    virtual void set_pending_task(const std::string& task_id) { (void)task_id; }
    // The project's option that shows task descriptions on cards changed.
    virtual void set_show_descriptions(bool show) { (void)show; }
    // A page the shell keeps once made (the settings): later routes of its kinds reach it
    // through reopen() instead of making a new one.
    virtual bool kept() const { return false; }
    // A kept page pointed at another section and project (the same numbers as PageContext).
    virtual void reopen(std::uint8_t section, const std::optional<sdk::Project>& project) {
        (void)section;
        (void)project;
    }

Q_SIGNALS:
    void settings_event(const shell::SettingsEvent& event);

private:
    QUrl view_;
};

// Makes the page of a route; may return nullptr (the placeholder is shown then).
using PageFactory = std::function<Page*(const ShellRoute& route, const PageContext& context)>;

// Registers (or replaces) the factory of a route kind. Call on the UI thread.
void register_page(ShellRoute::Kind kind, PageFactory factory);
// Removes the factory of a kind (tests).
void unregister_page(ShellRoute::Kind kind);
// The page of a route: the registered factory's, else a placeholder page.
Page* make_page(const ShellRoute& route, const PageContext& context);

// The page shown for routes nobody registered: it names its route and keeps the pending task.
class PlaceholderPage final : public Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
    Q_PROPERTY(QString route_text READ route_text CONSTANT)
    Q_PROPERTY(QString pending_task READ pending_task NOTIFY pending_task_changed)

public:
    explicit PlaceholderPage(ShellRoute route, QObject* parent = nullptr);
    const ShellRoute& route() const { return route_; }
    QString route_text() const;
    QString pending_task() const { return QString::fromStdString(pending_task_); }
    void set_pending_task(const std::string& task_id) override;

Q_SIGNALS:
    void pending_task_changed();

private:
    ShellRoute route_;
    std::string pending_task_;
};

}  // namespace shell

Q_DECLARE_METATYPE(shell::SettingsEvent)
