// The package file setup/packages/VornExample.cpp under a name of its own, so that one test program
// can compare it with its description file beside the package compiled in.
#define CompiledPackage CompiledVornExample
#include "setup/packages/VornExample.cpp"
