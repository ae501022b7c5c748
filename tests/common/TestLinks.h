// Symbolic links for the tests that prove nothing is written through one. The system itself
// never makes a link, so this is the tests' own call to the host; IsLink (platform) tells one.
#pragma once

#include "platform/rtl/Types.h"

#include <string>

// Makes `link` a symbolic link to `target` (a folder when `folder`); false, with the host's
// reason in *why, when the host cannot (a Windows account without the right to).
bool MakeSymbolicLink(const AnsiString& link, const AnsiString& target, bool folder, std::string* why);
