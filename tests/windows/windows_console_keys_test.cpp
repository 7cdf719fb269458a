// The console backend's pure parts: key events as PC key bytes, the cursor's
// size from the PC's scan lines.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/windows_console_backend.h"

namespace lorvan {
namespace {

TEST(WindowsConsoleKeys, KeyEventsAsPcKeys) {
    const struct {
        WORD vk;
        char16_t c;
        DWORD state;
        uint8_t character, scanCode;
    } kCases[] = {
        {'A', u'a', 0, 'a', 0},
        {'A', u'A', SHIFT_PRESSED, 'A', 0},
        {VK_F1, 0, 0, 0, scan::kF1},
        {VK_F10, 0, 0, 0, scan::kF10},
        {VK_F12, 0, 0, 0, scan::kF12},
        {VK_NEXT, 0, 0, 0, scan::kPgDn},
        {VK_PRIOR, 0, 0, 0, scan::kPgUp},
        {VK_HOME, 0, ENHANCED_KEY, 0, scan::kHome},
        {VK_END, 0, 0, 0, scan::kEnd},
        {VK_DELETE, 0, 0, 0, scan::kDel},
        {VK_TAB, u'\t', 0, kKeyTab, 0},
        {VK_TAB, u'\t', SHIFT_PRESSED, 0, scan::kShiftTab},
        {VK_ESCAPE, u'\x1b', 0, kKeyEsc, 0},
        {VK_ESCAPE, 0, 0, kKeyEsc, 0},  // as wine's console gives it
        {VK_RETURN, u'\r', 0, kKeyEnter, 0},
        {VK_BACK, u'\b', 0, kKeyBackspace, 0},
        {'C', 3, LEFT_CTRL_PRESSED, 3, 0},
        {0xDE, u'\u00EB', 0, 0x89, 0},                                   // ë
        {'E', u'\u20AC', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED, 0, 0},    // AltGr-E: no euro sign in 437
        {'Q', u'@', LEFT_CTRL_PRESSED | RIGHT_ALT_PRESSED, '@', 0},       // AltGr types characters
        {'J', u'j', LEFT_ALT_PRESSED, 0, 0},                              // Alt-J is no key here
        {VK_SHIFT, 0, SHIFT_PRESSED, 0, 0},
        {VK_CONTROL, 0, LEFT_CTRL_PRESSED, 0, 0},
        {VK_MENU, 0, LEFT_ALT_PRESSED, 0, 0},
        {VK_CAPITAL, 0, 0, 0, 0},
        {0xBA, u'\u00A0', 0, 0, 0},  // the no-break space is byte 255: no character
    };
    for (const auto& c : kCases) {
        const KeyEvent key = KeyForConsoleKey(c.vk, c.c, c.state);
        EXPECT_EQ(c.character, key.character) << "vk " << c.vk << " char " << int(c.c);
        EXPECT_EQ(c.scanCode, key.scanCode) << "vk " << c.vk << " char " << int(c.c);
    }
}

TEST(WindowsConsoleKeys, CursorSizeFromScanLines) {
    EXPECT_EQ(25, CursorSizeForScanLines(6, 7));     // the colour screen's underline
    EXPECT_EQ(100, CursorSizeForScanLines(0, 7));    // a block
    EXPECT_EQ(50, CursorSizeForScanLines(4, 7));
    EXPECT_EQ(14, CursorSizeForScanLines(11, 12));   // the monochrome underline, of 14 lines
    EXPECT_EQ(100, CursorSizeForScanLines(7, 2));    // the two-part cursor as a block
    EXPECT_EQ(12, CursorSizeForScanLines(7, 7));
}

}  // namespace
}  // namespace lorvan
