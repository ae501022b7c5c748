// The package "VORN for Zat": its description file, VornForZat.ini, compiled in as the record
// a built program carries (VornForZat.inc, made from the file by tools/MakePackageRecord.cpp;
// PackageFile.CompiledRecordIsTheDescriptionFiles fails when it is out of date). Another
// package is another file like this one, or one that sets its values in code
// (VornExample.cpp), chosen by SETUP_PACKAGE at configure time.
#include "setup/Package.h"
#include "setup/PackageRecord.h"

// A build may ship the package in more data volumes (add_setup_program and add_zipvol with
// VOLUMES); 0 keeps the record's count.
#ifndef SETUP_VOLUME_COUNT
#define SETUP_VOLUME_COUNT 0
#endif

namespace {

const unsigned char Record[] = {
#include "setup/packages/VornForZat.inc"
};

}  // namespace

const TPackage& CompiledPackage() {
    static const TPackage& package = CompiledRecordPackage(Record, sizeof Record, SETUP_VOLUME_COUNT);
    return package;
}
