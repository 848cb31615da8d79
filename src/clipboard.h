#pragma once

// Copying a text for the user: the system clipboard gets it as plain text and a success toast
// says so ("task.copied"). The one copy path of the program's copy buttons and menu entries
// (task id and link, a card's link, an invitation link).
//
//   clipboard::copy_with_toast(link);

#include <string>

namespace clipboard {

// Always shows the toast: the clipboard write gives no result to fail on (an empty text is
// copied as an empty text).
void copy_with_toast(std::string text);

}  // namespace clipboard
