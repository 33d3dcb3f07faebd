// The mesh tools see the kernel and their own headers: compiling this with
// the platform layer's include folders must succeed.
#include <tavix/retis.h>

#include "kernel/metric_pair.h"
