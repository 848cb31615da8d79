#pragma once

// The query cache: a keyed stale-while-revalidate cache of API reads.
//   machine.h     the pure state machine (events in, outcome and effects out)
//   client.h      the locked client that carries out the effects through a runtime
//   ui_runtime.h  the runtime on the background executor, and the program's defaults
//   typed.h       typed subscriptions (QueryHandle) and their QueryState
//   binding.h     a subscription bound to a UI entity
#include "query_cache/binding.h"
#include "query_cache/client.h"
#include "query_cache/machine.h"
#include "query_cache/typed.h"
#include "query_cache/ui_runtime.h"
