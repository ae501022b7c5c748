// A package described in a text file instead of a package file compiled in: the reader and
// writer of that description (INI-like, read by the settings file's own reader). zipvol build
// reads the package maker's file and gives the built program the record (PackageRecord.h);
// zipvol describe writes it out again. Every key is in scripts/dist/README.txt.
#pragma once

#include "setup/PackageRecord.h"

#include <memory>
#include <string>

// A description file with mistakes; the message names each one, a line each:
// "FILE:LINE: [Section] Key: what was expected".
class EPackageFileError : public Exception {
public:
    using Exception::Exception;
};


// Reads a description from the bytes of a file: UTF-8 (with or without its byte order mark)
// or CP1251. fileName names the file in messages. Raises EPackageFileError with every
// mistake: a key or section that does not exist, a required key missing, a list longer than
// the record holds, a value that is no number or flag, a text CP1251 cannot hold.
TPackageFile ReadPackageFile(const std::string& bytes, const AnsiString& fileName);

// The description in the form ReadPackageFile reads back to the same values: CP1251, CR LF,
// every key; withDocuments adds the [Documents] section.
AnsiString WritePackageFile(const TPackageFile& file, bool withDocuments);

