// The package file setup/packages/VornAssociations.cpp under a name of its own, so that one test program
// can compare it with its description file beside the package compiled in.
#define CompiledPackage CompiledVornAssociations
#include "setup/packages/VornAssociations.cpp"
