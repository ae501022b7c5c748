// The keyboard decisions of the native backend (platform/ui/KeyRouting.h), on every build.
#include "platform/ui/KeyRouting.h"

#include <gtest/gtest.h>

#include <string>

namespace {
constexpr uint32_t Tab = 9, Return = 13, Escape = 27, F1 = 112, PageDown = 34;
}

TEST(KeyRouting, KeysGoToTheFormUnlessTheWindowIsDisabledOrTabMovesTheFocus) {
    struct Case {
        TKeyMessage message;
        uint32_t key;
        bool enabled;
        TKeyRoute route;
    } cases[] = {
        {TKeyMessage::KeyDown, Escape, true, TKeyRoute::OfferToForm},
        {TKeyMessage::KeyDown, Return, true, TKeyRoute::OfferToForm},
        {TKeyMessage::KeyDown, F1, true, TKeyRoute::OfferToForm},
        {TKeyMessage::KeyDown, PageDown, true, TKeyRoute::OfferToForm},
        {TKeyMessage::Char, Escape, true, TKeyRoute::OfferToForm},
        {TKeyMessage::KeyDown, Tab, true, TKeyRoute::Navigate},
        // The character of Tab is no navigation: a multi-line field may take it.
        {TKeyMessage::Char, Tab, true, TKeyRoute::OfferToForm},
        // Under a modal window the other windows take no key at all, Tab included.
        {TKeyMessage::KeyDown, Return, false, TKeyRoute::Drop},
        {TKeyMessage::KeyDown, Tab, false, TKeyRoute::Drop},
        {TKeyMessage::Char, Escape, false, TKeyRoute::Drop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RouteKey(c.message, c.key, {c.enabled}), c.route)
            << "message " << static_cast<int>(c.message) << ", key " << c.key << ", enabled " << c.enabled;
}

TEST(KeyRouting, EveryEscReachesTheFormEvenRightAfterOneThatClosedABox) {
    // The first Esc on a window after a box closed by Esc was dropped once: the consumed key
    // left a mark that the next character of Esc took for its own. Routing has no memory.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RouteKey(TKeyMessage::KeyDown, Escape, {}), TKeyRoute::OfferToForm) << i;
        EXPECT_EQ(RouteKey(TKeyMessage::Char, Escape, {}), TKeyRoute::OfferToForm) << i;
    }
}

TEST(KeyRouting, EnterAndEscTheFormDeclinedAreKeptFromSingleLineFieldsOnly) {
    EXPECT_TRUE(DropUnhandledChar(Return, false));
    EXPECT_FALSE(DropUnhandledChar(Return, true));
    EXPECT_TRUE(DropUnhandledChar(Escape, false));
    EXPECT_TRUE(DropUnhandledChar(Escape, true));
    EXPECT_FALSE(DropUnhandledChar('a', false));
    EXPECT_FALSE(DropUnhandledChar(Tab, true));
}

TEST(KeyRouting, TheCaretReturnsToWhereTheRefusedTextBegan) {
    struct Case {
        const wchar_t* kept;
        const wchar_t* refused;  // the field's text with the refused edit
        size_t caret;            // the caret after the refused edit
        size_t expected;
    } cases[] = {
        {L"C:\\Dir", L"C:\\Dir\x4E2D", 7, 6},              // typed at the end
        {L"C:\\Dir", L"C:\\\x4E2D" L"Dir", 4, 3},          // typed in the middle
        {L"C:\\Dir", L"\x4E2D" L"C:\\Dir", 1, 0},          // typed at the start
        {L"C:\\Dir", L"C:\\Dir\x4E2D\x4E2E\x4E2F", 9, 6},  // three pasted at once
        {L"abc", L"ab\x4E2D" L"bc", 3, 1},                 // "b" and the refused one pasted after "a"
        // A selection replaced: the caret does not stay inside the text it replaced.
        {L"C:\\Old\\X", L"C:\\\x4E2D\\X", 4, 3},
        {L"C:\\Old", L"\x4E2D", 1, 0},                     // everything replaced
        {L"", L"\x4E2D", 1, 0},
        {L"ab", L"ab\x4E2D", 99, 2},                       // a caret past the end stays inside
    };
    for (const Case& c : cases) {
        const std::wstring kept = c.kept, refused = c.refused;
        EXPECT_EQ(CaretAfterRefusal(kept.c_str(), kept.size(), refused.c_str(), refused.size(), c.caret), c.expected)
            << "kept length " << kept.size() << ", refused length " << refused.size() << ", caret " << c.caret;
    }
}
