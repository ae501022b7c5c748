// Key routing and caret placement, as plain functions (see KeyRouting.h).
#include "platform/ui/KeyRouting.h"

#include <algorithm>

namespace {
constexpr uint32_t TabKey = 9;  // the virtual key and the character alike
constexpr uint32_t ReturnChar = 13, EscapeChar = 27;
}  // namespace

TKeyRoute RouteKey(TKeyMessage message, uint32_t key, const TKeyContext& context) {
    if (!context.WindowEnabled) return TKeyRoute::Drop;
    if (message == TKeyMessage::KeyDown && key == TabKey) return TKeyRoute::Navigate;
    return TKeyRoute::OfferToForm;
}

bool DropUnhandledChar(uint32_t ch, bool fieldWantsReturns) {
    if (ch == EscapeChar) return true;
    return ch == ReturnChar && !fieldWantsReturns;
}

size_t CaretAfterRefusal(const wchar_t* kept, size_t keptLength, const wchar_t* refused, size_t refusedLength,
                         size_t caret) {
    // The refused text is the kept one with a part replaced: what both begin with lies
    // before the edit (perhaps a little more, where the edit repeats what followed it).
    size_t common = 0;
    while (common < keptLength && common < refusedLength && kept[common] == refused[common]) ++common;
    size_t at = std::min(caret, common);
    // An insertion of n characters ended at the caret: it began n characters before.
    if (refusedLength > keptLength) {
        const size_t added = refusedLength - keptLength;
        at = std::min(at, caret > added ? caret - added : 0);
    }
    return std::min(at, keptLength);
}
