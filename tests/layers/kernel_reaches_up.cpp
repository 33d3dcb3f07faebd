// The kernel sees only the standard library and itself: compiling this with
// the kernel layer's include folders must fail.
#include <tavix/dense.h>

#include "kernel/size_laws.h"
