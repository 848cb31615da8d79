#pragma once

// What the root needs of the shell area to show a signed-in user: how a shell is made for a
// session and its inbox, how a link reaches it, and its view.

#include "root.h"

namespace shell {

root::ShellServices root_services();

}  // namespace shell
