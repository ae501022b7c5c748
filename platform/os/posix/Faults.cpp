// Injected failures for tests of the Linux file system layer.
#include "platform/os/posix/Faults.h"

#include <cerrno>
#include <map>

namespace Faults {
namespace {
// The hook and the held files live in function-local statics, so they exist on first use whatever
// order static objects are initialised in.
TErrorHook& Hook() {
    static TErrorHook hook;
    return hook;
}

std::map<AnsiString, int>& Held() {
    static std::map<AnsiString, int> held;
    return held;
}

// Open, CreateDir, RemoveDir, SetAttr and SetDate are not affected by a hold. Only these five
// operations fail with EACCES on a held path.
bool RefusedWhileHeld(TFaultOp op) {
    switch (op) {
        case TFaultOp::Delete:
        case TFaultOp::Move:
        case TFaultOp::Create:
        case TFaultOp::Copy:
        case TFaultOp::Write: return true;
        default: return false;
    }
}
}  // namespace

void Set(THook hook, int error) {
    if (!hook) {
        Clear();
        return;
    }
    // The yes/no hook is wrapped into an error hook that returns the fixed `error` when it says
    // yes and 0 otherwise. FailsWith then has one form to call.
    Hook() = [hook = std::move(hook), error](TFaultOp op, const AnsiString& path) { return hook(op, path) ? error : 0; };
}
void SetErrors(TErrorHook hook) { Hook() = std::move(hook); }

namespace {
bool gFlushes = true;
}
void SetFlushes(bool on) { gFlushes = on; }
bool Flushes() { return gFlushes; }
void Clear() { Hook() = nullptr; }
bool Fails(TFaultOp op, const AnsiString& path) { return FailsWith(op, path) != 0; }
int FailsWith(TFaultOp op, const AnsiString& path) {
    // Holds are checked before the hook, so a held path fails with EACCES even when the hook would
    // give another reason or none.
    if (RefusedWhileHeld(op) && Held().count(path)) return EACCES;
    return Hook() ? Hook()(op, path) : 0;
}

void Hold(const AnsiString& path) { ++Held()[path]; }
void Release(const AnsiString& path) {
    auto it = Held().find(path);
    // Releasing a path that is not held does nothing. The entry is erased when its count reaches
    // zero, so count() no longer sees a hold.
    if (it != Held().end() && --it->second == 0) Held().erase(it);
}

}  // namespace Faults
