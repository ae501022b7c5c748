// Links for the tests that prove nothing is written, deleted or followed through one. The
// system itself never makes a link, so these are the tests' own calls to the host; IsLink
// (platform) tells one.
#pragma once

#include "platform/rtl/Types.h"

#include <string>

// Makes `link` a symbolic link to `target` (a folder when `folder`); false, with the host's
// reason in *why, when the host cannot (a Windows account without the right to).
bool MakeSymbolicLink(const AnsiString& link, const AnsiString& target, bool folder, std::string* why);

// A folder link (a symbolic link on Linux; a junction on Windows, or under Wine, which cannot
// make one, a Unix symbolic link that Wine shows as a reparse point) at `link` to the
// existing folder `target`; false when none can be made.
bool MakeFolderLink(const AnsiString& link, const AnsiString& target);
// A link to a file (which need not exist); Linux only, false elsewhere.
bool MakeFileLink(const AnsiString& link, const AnsiString& target);
// The tests run under Wine: a folder link cannot be removed as a link there (RemoveTree
// leaves it), and everything behind it must stay all the same.
bool UnderWine();
// Removes a folder link that a test made, by whatever means the test has (under Wine, rm),
// so that the scratch folder can go.
void DropFolderLink(const AnsiString& link);
