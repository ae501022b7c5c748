// Links for the tests of what the system does with them: a folder link (a symbolic link on
// Linux; a junction on Windows, or under Wine, which cannot make one, a Unix symbolic link
// that Wine shows as a reparse point) and, on Linux, a link to a file.
#pragma once

#include "platform/rtl/Types.h"

// A folder link at `link` to the existing folder `target`; false when none can be made.
bool MakeFolderLink(const AnsiString& link, const AnsiString& target);
// A link to a file (which need not exist); Linux only, false elsewhere.
bool MakeFileLink(const AnsiString& link, const AnsiString& target);
// The tests run under Wine: a folder link cannot be removed as a link there (RemoveTree
// leaves it), and everything behind it must stay all the same.
bool UnderWine();
// Removes a folder link that a test made, by whatever means the test has (under Wine, rm),
// so that the scratch folder can go.
void DropFolderLink(const AnsiString& link);
