#include "sdk/version.h"
