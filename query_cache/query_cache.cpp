#include "query_cache/query_cache.h"
