// Failures injected into the Linux file system layer, so that tests can show what happens
// when a file is locked, a folder cannot be written or a disk is full. Nothing is injected
// unless a test sets a hook or holds a file.
#pragma once

#include "platform/rtl/Types.h"

#include <cerrno>
#include <functional>

enum class TFaultOp { Open, Create, Write, Delete, Move, Copy, CreateDir, RemoveDir, SetAttr, SetDate };

namespace Faults {

// The hook sees each operation with its (Windows) path; returning true makes it fail as if
// the system had refused it (a write then takes no byte: a full disk). The other operations
// fail with `error` as their reason: EACCES by default (refused), ENOSPC for a full disk,
// EXDEV for a rename that would cross volumes.
using THook = std::function<bool(TFaultOp op, const AnsiString& path)>;
void Set(THook hook, int error = EACCES);
// A hook that gives each failing operation its own reason: an errno value, 0 for none.
using TErrorHook = std::function<int(TFaultOp op, const AnsiString& path)>;
void SetErrors(TErrorHook hook);
void Clear();
bool Fails(TFaultOp op, const AnsiString& path);
// The reason an operation fails with, 0 when it does not fail.
int FailsWith(TFaultOp op, const AnsiString& path);

// Forcing data to the disk (fsync) takes milliseconds; a test of what a killed process
// leaves, which the disk's cache survives, may do without it. On by default.
void SetFlushes(bool on);
bool Flushes();

// A file that another program holds open (THeldFile): deleting it, moving it away, creating
// it anew, copying onto it or writing it fails, as Windows refuses them while the file is
// open without delete and write sharing; reading it and setting its attributes do not.
// Holds are counted; each Hold needs its Release.
void Hold(const AnsiString& path);
void Release(const AnsiString& path);

}  // namespace Faults
