/*
 * Keeps one factory per route kind and makes pages from them, with a placeholder page that names
 * its route when no factory delivers one. Areas register before the shell calls make_page(); a
 * later registration of the same kind replaces the earlier one.
 */
#include "shell/page.h"

#include <map>

#include "qml_prepare.h"

namespace shell {
namespace {
std::map<ShellRoute::Kind, PageFactory>& factories() {
    // Built on first use, so registering works even during static initialisation.
    static std::map<ShellRoute::Kind, PageFactory> registry;
    return registry;
}
}  // namespace

void register_page(ShellRoute::Kind kind, PageFactory factory) { factories()[kind] = std::move(factory); }

void unregister_page(ShellRoute::Kind kind) { factories().erase(kind); }

Page* make_page(const ShellRoute& route, const PageContext& context) {
    auto found = factories().find(route.kind);
    // An empty factory is skipped, as calling an empty std::function would throw.
    if (found != factories().end() && found->second) {
        if (Page* page = found->second(route, context)) return page;
    }
    return new PlaceholderPage(route);
}

PlaceholderPage::PlaceholderPage(ShellRoute route, QObject* parent)
    : Page(qml_plugins::view_url("PagePlaceholder", "Shell"), parent), route_(std::move(route)) {}

QString PlaceholderPage::route_text() const {
    switch (route_.kind) {
    case ShellRoute::Dashboard: return QStringLiteral("dashboard");
    case ShellRoute::Project: return QStringLiteral("project ") + route_.slug_text();
    case ShellRoute::Settings: return QStringLiteral("settings ") + QString::number(route_.section);
    case ShellRoute::ProjectSettings: return QStringLiteral("project settings ") + route_.slug_text();
    case ShellRoute::Invite: return QStringLiteral("invite");
    case ShellRoute::ProjectPage:
        return QStringLiteral("project page ") + route_.slug_text() + QLatin1Char(' ') + QString::number(route_.page_number());
    }
    return {};
}

void PlaceholderPage::set_pending_task(const std::string& task_id) {
    // Setting the same task again sends no signal, so bindings are not re-read for nothing.
    if (pending_task_ == task_id) return;
    pending_task_ = task_id;
    Q_EMIT pending_task_changed();
}

}  // namespace shell
