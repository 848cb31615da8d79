#include "kit/globals.h"

namespace kit {

Globals& Globals::instance() {
    static Globals globals;
    return globals;
}

}  // namespace kit
