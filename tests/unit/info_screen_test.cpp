// The information screen on the console model: every cell of the framed page
// while it waits for its key, and the screen, attribute, window and cursor
// afterwards, for the kinds of key that close it.
#include "shell/info_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/saved_screen.h"
#include "screenkit/video.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/screen.h"

namespace lorvan {
namespace {

using test::Ch;
using test::Ext;

constexpr uint8_t kBright = 0x1F;  // the normal pair with its intensity bit

// A page that looks like the viewer's: title and key bar in the highlight
// pair, text in the normal pair, some cells bright and some in the hit colour.
const test::ScreenPattern kPattern{
    [](int c, int r) { return static_cast<uint8_t>(33 + (c * 5 + r * 9) % 200); },
    [](int c, int r) -> uint8_t {
        if (r == 1 || r == 25) return kHighlightAttribute;
        if (r == 7 && c >= 10 && c <= 20) return 0x1F;
        if (r == 7 && c >= 12 && c <= 15) return 0x0A;
        return kNormalAttribute;
    },
};

// The rows inside the frame, screen rows 3 to 23, as 78 characters each.
std::vector<std::string> ExpectedInside() {
    auto row = [](int lead, const std::string& text) {
        std::string s = std::string(lead, ' ') + text;
        s.resize(78, ' ');
        return s;
    };
    return {
        row(0, ""),
        row(3, "BRINDLEMOORHAVEN BBS te KORVENDAMME."),
        row(0, ""),
        row(2, std::string(75, '\xCD')),
        row(0, ""),
        row(3, "Wist u dat Brindlemoorhaven BBS veel te bieden heeft op christelijke"),
        row(3, "software gebied?...en wij ons het Evangelie niet schamen?"),
        row(3, "Reden genoeg om ons eens vaker te bezoeken!"),
        row(0, ""),
        row(3, "De catalogus:"),
        row(6, "- gebruik de cursortoetsen en PgUp en PgDn om te bladeren"),
        row(6, "- zoek naar een bepaald artikel d.m.v. de [Z]oek-optie"),
        row(6, "- zoek naar hoofdstukken door na de [Z] een [=] in te typen"),
        row(6, "- zoek naar paragrafen door na de [Z] een [<] in te typen"),
        row(0, ""),
        row(3, "Brindlemoorhaven BBS:"),
        row(5, "24 uur on-line: 04417-38265"),
        row(5, "Sysop: Odvarlinsky."),
        row(0, ""),
        row(0, ""),
        row(53, "(druk een toets ...)"),
    };
}

struct Shown {
    ScreenCells cells{};
    bool cursorVisible = true;
    bool taken = false;
};

class InfoScreenTest : public test::FreshProgramTest {
protected:
    // Starts a console whose keys are the given ones; the screen of the first
    // key read is kept, as the information screen shows it.
    void Start(std::vector<ScriptStep> keys) {
        backend = std::make_unique<ScriptedBackend>(std::move(keys));
        backend->onKeyTaken = [this](const ConsoleView& view, size_t taken) {
            if (taken == 0) shown = Shown{*view.cells, view.cursorVisible, true};
        };
        test::StartFreshProgram(backend.get());
        test::FillPattern(console.cells, kPattern);
        HideCursor();
        console.textAttribute = kNormalAttribute;
        SetTextWindow(1, 2, 80, 24);
    }

    void ExpectPageBack() {
        ASSERT_TRUE(test::PatternKept(console.cells, kPattern));
        EXPECT_EQ(kNormalAttribute, console.textAttribute);
        EXPECT_EQ(1, console.windowLeft);
        EXPECT_EQ(2, console.windowTop);
        EXPECT_EQ(80, console.windowRight);
        EXPECT_EQ(24, console.windowBottom);
        EXPECT_TRUE(CursorHidden());
    }

    std::unique_ptr<ScriptedBackend> backend;
    Shown shown;
};

TEST_F(InfoScreenTest, ShowsTheFramedPageCellForCell) {
    Start(test::Steps({Ch('x')}));
    ShowInfoScreen();
    ASSERT_TRUE(shown.taken);
    EXPECT_FALSE(shown.cursorVisible);
    auto ch = [&](int c, int r) { return shown.cells[CellOffset(c, r)]; };
    auto attr = [&](int c, int r) { return shown.cells[CellOffset(c, r) + 1]; };

    // Title line and key bar stay as they were.
    for (int c = 1; c <= 80; ++c) {
        for (int r : {1, 25}) ASSERT_TRUE(test::CellKept(shown.cells, kPattern, c, r));
    }
    // The frame, white on blue.
    for (int c = 1; c <= 80; ++c) {
        const uint8_t top = c == 1 ? 201 : c == 80 ? 187 : 205;
        const uint8_t bottom = c == 1 ? 200 : c == 80 ? 188 : 205;
        ASSERT_EQ(top, ch(c, 2)) << "column " << c;
        ASSERT_EQ(bottom, ch(c, 24)) << "column " << c;
        ASSERT_EQ(kBright, attr(c, 2));
        ASSERT_EQ(kBright, attr(c, 24));
    }
    // The sides and the text between them.
    const std::vector<std::string> inside = ExpectedInside();
    for (int r = 3; r <= 23; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        ASSERT_EQ(186, ch(1, r));
        ASSERT_EQ(186, ch(80, r));
        std::string text;
        for (int c = 2; c <= 79; ++c) {
            text += static_cast<char>(ch(c, r));
            ASSERT_EQ(kBright, attr(c, r)) << "column " << c;
        }
        EXPECT_EQ(inside[r - 3], text);
    }
    // Landmarks: the double line from column 4 to 78, the closing bracket in 74.
    EXPECT_EQ(' ', ch(3, 6));
    EXPECT_EQ(0xCD, ch(4, 6));
    EXPECT_EQ(0xCD, ch(78, 6));
    EXPECT_EQ(' ', ch(79, 6));
    EXPECT_EQ('(', ch(55, 23));
    EXPECT_EQ(')', ch(74, 23));
    EXPECT_EQ(' ', ch(75, 23));
    EXPECT_EQ('B', ch(5, 4));
}

struct ClosingKey {
    const char* what;
    KeyEvent key;
};

const ClosingKey kClosingKeys[] = {
    {"letter z", Ch('z')},
    {"Enter", test::kEnter},
    {"ESC", test::kEsc},
    {"down arrow", test::kDown},
    {"PgDn", test::kPgDn},
    {"F1 again", test::kF1},
    {"extended key with scan code 0", Ext(0)},
};

// Any key closes the screen, is consumed whole (an extended key's scan code
// included) and leaves the page, its highlighting and the console as before.
TEST_F(InfoScreenTest, AnyKeyRestoresEverythingAndIsConsumed) {
    for (const ClosingKey& k : kClosingKeys) {
        SCOPED_TRACE(k.what);
        Start(test::Steps({k.key, Ch('q')}));
        ShowInfoScreen();
        ExpectPageBack();
        EXPECT_EQ(1u, backend->keysTaken());
        // The next read gets the next key of the script, not a left-over scan code.
        EXPECT_EQ('q', ReadKey());
    }
}

// Whatever window it is entered with, the frame covers rows 2-24 and the
// viewer's window comes back.
TEST_F(InfoScreenTest, EnteredWithAnotherWindow) {
    Start(test::Steps({Ch('a')}));
    SetTextWindow(1, 25, 80, 25);
    ShowInfoScreen();
    ASSERT_TRUE(shown.taken);
    EXPECT_EQ(201, shown.cells[CellOffset(1, 2)]);
    EXPECT_EQ(188, shown.cells[CellOffset(80, 24)]);
    ExpectPageBack();
}

}  // namespace
}  // namespace lorvan
