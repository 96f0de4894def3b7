// Compiled with one module's include roots and one header of another module:
// the layering tests expect this to build exactly when the module links the
// header's module.
#include PROBE_HEADER
