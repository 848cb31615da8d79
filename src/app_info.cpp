#include "app_info.h"
