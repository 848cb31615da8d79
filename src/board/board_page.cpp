/*
 * Connects the board to the shell as the page of project routes. The registered factory gathers
 * the services from the current session, builds a page that owns its BoardView, and then gives
 * that view the factory for its task panels.
 */
#include "board/board_page.h"

#include "realtime/hub.h"
#include "session.h"
#include "shell/route.h"
#include "task/panel.h"

namespace board {

BoardShellPage::BoardShellPage(Services services, std::string project_key, QObject* parent)
    : shell::Page(QUrl(QStringLiteral("qrc:/qt/qml/Vuro/Board/BoardRoute.qml")), parent),
      view_(std::make_unique<BoardView>(std::move(services), std::move(project_key))) {}

void BoardShellPage::set_pending_task(const std::string& task_id) { view_->set_pending_task(task_id); }

// The returned function shares ownership of the client, but holds the hub as a bare pointer, so a
// hub passed in must outlive the panels made with it.
BoardView::PanelFactory panel_factory(std::shared_ptr<sdk::ApiClient> api, realtime::Realtime* hub) {
    return [api, hub](const sdk::Project& project, std::vector<sdk::Column> columns, const std::string& task_id,
                      std::optional<sdk::Task> copy) {
        return new task_panel::TaskPanel(api, project, std::move(columns), task_id, std::move(copy),
                                         task::TaskDetailOptions{hub});
    };
}

void register_board_page() {
    shell::register_page(shell::ShellRoute::Project, [](const shell::ShellRoute& route, const shell::PageContext&) {
        session::Session* session = session::Session::global();
        // Without a session and its client no page is made. The cast gives both returns one type,
        // which the lambda's deduced return type requires.
        if (!session || !session->api()) return static_cast<shell::Page*>(nullptr);
        Services services;
        services.network = api_network(session->api());
        services.hub = realtime_hub(realtime::Realtime::global(session->api()));
        // Looks the session up on each call instead of capturing it, so the id follows a change of
        // session and is empty when there is none.
        services.user_id = [] {
            session::Session* current = session::Session::global();
            return current ? current->user_id() : std::optional<std::string>();
        };
        services.link_origin = session::api_base_url();
        auto* page = new BoardShellPage(std::move(services), route.slug);
        page->board_view()->set_panel_factory(panel_factory(session->api()));
        return static_cast<shell::Page*>(page);
    });
}

}  // namespace board
