// Invariants of the code, checked in debug builds. The library reports every
// failure that an input can cause through its status; what is checked here
// can only fail through a fault of the code itself (a push onto storage that
// was reserved, the interpolation of a metric pair that was prepared).
#pragma once

#include <cassert>

/// Evaluates `expr` in every build (it usually does work, like a resize into
/// reserved room) and, in a debug build, stops when it is false.
// The formatter reads `#expr &&` as a reference type.
// clang-format off
#define FILUM_ENSURE(expr)                \
  do {                                    \
    bool const filum_ensured_ = (expr);   \
    assert(filum_ensured_ && #expr);      \
    static_cast<void>(filum_ensured_);    \
  } while (0)
// clang-format on

/// A condition with no side effect that holds at this point, checked in a
/// debug build only.
#define FILUM_ASSERT(cond) assert(cond)
