// The text is written by teletype output into a 78 x 21 window inside the
// frame: twenty rows of 77 characters each followed by a new line, then the
// last row without one, so the window is filled exactly and never scrolls.
#include "shell/info_screen.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "screenkit/frames.h"
#include "screenkit/saved_screen.h"
#include "screenkit/video.h"

namespace lorvan {

namespace {

struct InfoRow {
    uint8_t lead;  // blanks in front of the text
    std::string_view text;
};

constexpr int kRowWidth = 77;

constexpr std::array<char, 75> kDoubleLine = [] {
    std::array<char, 75> line{};
    for (char& c : line) c = static_cast<char>(kFrameHorizontal);
    return line;
}();

// Screen rows 3 to 22, each padded with blanks to kRowWidth.
constexpr InfoRow kRows[] = {
    {0, ""},
    {3, "BRINDLEMOORHAVEN BBS te KORVENDAMME."},
    {0, ""},
    {2, std::string_view(kDoubleLine.data(), kDoubleLine.size())},
    {0, ""},
    {3, "Wist u dat Brindlemoorhaven BBS veel te bieden heeft op christelijke"},
    {3, "software gebied?...en wij ons het Evangelie niet schamen?"},
    {3, "Reden genoeg om ons eens vaker te bezoeken!"},
    {0, ""},
    {3, "De catalogus:"},
    {6, "- gebruik de cursortoetsen en PgUp en PgDn om te bladeren"},
    {6, "- zoek naar een bepaald artikel d.m.v. de [Z]oek-optie"},
    {6, "- zoek naar hoofdstukken door na de [Z] een [=] in te typen"},
    {6, "- zoek naar paragrafen door na de [Z] een [<] in te typen"},
    {0, ""},
    {3, "Brindlemoorhaven BBS:"},
    {5, "24 uur on-line: 04417-38265"},
    {5, "Sysop: Odvarlinsky."},
};
constexpr int kBlankRow21 = 43;
constexpr int kBlankRow22 = 32;
constexpr InfoRow kClosingRow = {53, "(druk een toets ...)"};

constexpr bool RowsFit() {
    for (const InfoRow& row : kRows) {
        if (row.lead + row.text.size() > kRowWidth) return false;
    }
    return true;
}
static_assert(RowsFit(), "an information row is wider than the window leaves room for");

void WriteBlanks(int count) {
    for (int k = 0; k < count; ++k) WriteChar(' ');
}

void WriteInfoText() {
    for (const InfoRow& row : kRows) {
        WriteBlanks(row.lead);
        WriteText(row.text);
        WriteBlanks(kRowWidth - row.lead - static_cast<int>(row.text.size()));
        NewLine();
    }
    WriteBlanks(kBlankRow21);
    NewLine();
    WriteBlanks(kBlankRow22);
    NewLine();
    WriteBlanks(kClosingRow.lead);
    WriteText(kClosingRow.text);
}

}  // namespace

void ShowInfoScreen() {
    SaveScreen();
    SetIntensity();
    DrawFrame(1, 2, 80, 24, 0);
    SetTextWindow(2, 3, 79, 23);
    ClearWindow();
    WriteInfoText();
    if (ReadKey() == 0) ReadKey();  // an extended key: take its scan code too
    RestoreScreen();
    ClearIntensity();
    SetPageWindow();
}

}  // namespace lorvan
