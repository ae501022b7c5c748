// The startup's steps all at once and the platform's services put back: for the tests (the
// setup window runs the steps with its own between them, TInstF1::FormCreate), in a unit of
// their own, which the setup program does not link.
#include "setup/PackageDescription.h"

void ResetStartupServices() { StartupServices() = PlatformStartupServices(); }

void BuildPackageDescription() {
    BuildFolders();
    BuildVolumeCount();
    BuildVersion();
    BuildPackageValues();
    BuildDataFileName();
    PackageDescription.RunCaption = "Установка " + PackageDescription.ProductName;
}
