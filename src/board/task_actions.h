#pragma once

// What the board does to tasks without opening them: the card menu's entries, the deletion's
// batch id and confirmation text. The operations themselves are Board members.

#include <cstdint>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace task_actions {

// A new version-4 UUID from the system's random source, lower-case canonical form.
std::string new_batch_id();

// "Are you sure you want to delete “title”?", with the restore hint on a second line when the
// user may revert history.
std::string delete_body(const std::string& title, bool may_revert);

// What a column hands its cards for the menu.
struct CardMenuContext {
    std::string project_key;
    bool may_delete = false;    // ability tasks_delete
    bool may_revert = false;    // ability history_revert
    bool may_prioritise = false; // ability tasks_priority
};

enum class MenuAction : std::uint8_t { Separator, Open, CopyLink, Priority, ShowChildren, ShowParent, Delete };

struct MenuEntry {
    MenuAction action = MenuAction::Separator;
    std::string icon;       // asset path, "icons/…svg"
    std::string label_key;  // text key
    std::string hint;       // shown at the right
    bool danger = false;
    bool operator==(const MenuEntry&) const = default;
};

std::vector<MenuEntry> card_menu(const CardMenuContext& context, std::int64_t child_count, bool has_parent);

}  // namespace task_actions
