#include "app_update/app_update.h"

namespace app_update {

// the update window is built separately
void AppUpdate::open_window() {}

}  // namespace app_update
