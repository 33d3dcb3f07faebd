/*
 * Hands callers the version as constant text.
 */
#include <filum.h>

namespace tavix::filum {

// Points to a static literal; callers must not free it.
char const* version() { return "4.8.0.0"; }

}  // namespace tavix::filum
