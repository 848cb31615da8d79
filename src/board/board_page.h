#pragma once

// The board as a page of the shell: the page object the shell keeps for a project's route, with
// the board view inside it, and the registration of its factory.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "board/view.h"
#include "shell/page.h"

namespace realtime {
class Realtime;
}

namespace board {

class BoardShellPage final : public shell::Page {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell for a project's board")
    // Not "view": the shell reads a page's "view" as the QML file that shows it.
    Q_PROPERTY(board::BoardView* board_view READ board_view CONSTANT)

public:
    BoardShellPage(Services services, std::string project_key, QObject* parent = nullptr);
    BoardView* board_view() { return view_.get(); }
    void set_pending_task(const std::string& task_id) override;
    void set_show_descriptions(bool show) override { view_->set_show_descriptions(show); }

private:
    std::unique_ptr<BoardView> view_;
};

// The task panels of the overlay, on the session's client and the app's realtime hub.
// `hub` null: the app's hub.
BoardView::PanelFactory panel_factory(std::shared_ptr<sdk::ApiClient> api, realtime::Realtime* hub = nullptr);

// Registers the board as the page of project routes, on the session's client and realtime hub.
void register_board_page();

}  // namespace board
