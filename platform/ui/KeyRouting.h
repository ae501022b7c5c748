// The decisions a native backend takes about the keyboard, kept free of any window system so
// that both builds compile them and their tests run on Linux too: where a key message goes,
// and where the caret stands after the field refused what was typed.
#pragma once

#include <cstddef>
#include <cstdint>

// The kind of key message the backend took from its queue.
enum class TKeyMessage { KeyDown, Char };

// Where a key message goes. A key the window consumes (KeyDown answered true) is neither
// translated nor dispatched, so no character message follows it: the next key starts afresh.
enum class TKeyRoute {
    Drop,        // a window disabled by a modal one takes no keys
    Navigate,    // Tab and Shift+Tab move the focus between the controls (dialog navigation)
    OfferToForm  // the form sees it first (key preview, default and cancel buttons)
};

struct TKeyContext {
    bool WindowEnabled = true;  // the top-level window of the focused control
};

TKeyRoute RouteKey(TKeyMessage message, uint32_t key, const TKeyContext& context);

// After the form declined a character: true when the control must not see it. Enter and Esc
// in a single-line field would only beep; a multi-line field that takes Enter gets it.
bool DropUnhandledChar(uint32_t ch, bool fieldWantsReturns);

// Where the caret goes when a field refuses an edit (a character code page 1251 cannot hold)
// and takes back its kept text: where the refused text began, that is, never past the common
// start of the two texts, never further back than the caret less what the edit added, and
// inside the kept text. `caret` is the caret in the refused text.
size_t CaretAfterRefusal(const wchar_t* kept, size_t keptLength, const wchar_t* refused, size_t refusedLength,
                         size_t caret);
