// Any program file as zipvol and the tests meet it: the bounds of its image from its own PE
// or ELF headers (every size and offset checked against the file), its appendix, and the
// writer of the appendix's directory and trailer (PackageAppendix.h has the layout).
#pragma once

#include "setup/PackageAppendix.h"

// Where the image ends in a PE or ELF file (its headers, sections, the COFF symbols of an
// unstripped PE, the ELF headers and sections), and where its content ends (the certificate
// table's start, else fileSize); imageEnd -1 for another kind of file. Raises EAppendixError
// when the headers lie outside the file.
void ProgramBounds(const TReadAt& read, int64_t fileSize, int64_t& imageEnd, int64_t& contentEnd);
// The appendix of a whole program, in memory or on disk (the path in the system's form).
TAppendix ReadAppendixOfData(const TReadAt& read, int64_t fileSize);
TAppendix ReadAppendixOfFile(const AnsiString& fileName);
std::string ReadAppendixItemOfFile(const AnsiString& fileName, const TAppendixItem& item, int64_t maxSize);

// What follows the items: the zero padding, the directory and the trailer, for items placed
// from imageEnd on (offsets from there) and written with itemsSize bytes in all.
std::string AppendixTail(const std::vector<TAppendixItem>& items, int64_t imageEnd, int64_t itemsSize);
