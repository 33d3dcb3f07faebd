// The mesh tools may not see the algorithms above them: compiling this with
// the platform layer's include folders must fail.
#include <tavix/retis.h>

#include "line/detail/placement.h"
