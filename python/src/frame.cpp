// Frame: connectivity conversions, flip, reorientation, sort, length.
#include "binding.h"

namespace filum_python {

void register_frame(py::module_&) {}

}  // namespace filum_python
