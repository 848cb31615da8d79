#include "crdt/version.h"
