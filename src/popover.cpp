/*
 * Scales the popover padding linearly: scale 1.5 gives 18 pixels.
 */
#include "popover.h"

namespace popover {

double padding(double scale) { return 0.75 * 16 * scale; }

}  // namespace popover
