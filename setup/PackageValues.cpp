// The construction and destruction of the package's records, defined once for every unit that
// uses them (the setup program, zipvol, the tests).
#include "setup/PackageRecord.h"

TPackageDescription::TPackageDescription() = default;
TPackageDescription::~TPackageDescription() = default;

TPackageFile::TPackageFile() = default;
TPackageFile::~TPackageFile() = default;
