// Random fields and keys for the line editor. After every key the field must
// show a text of at most maxLength characters followed by fill characters up
// to maxLength and blanks after, the cursor must stand on a position from 1
// to length + 1, and the field's bottom-right cell must never be written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/line_editor.h"

using namespace lorvan;

namespace {

constexpr uint8_t kFill = 0x01;  // no typed character is ever 1
constexpr uint8_t kMark = 0xFE;

const uint8_t kScans[] = {scan::kLeft, scan::kRight, scan::kUp, scan::kDown, scan::kHome,
                          scan::kEnd,  scan::kDel,   scan::kIns, kKeyEnter,  0x3B};

struct Geometry {
    int left, top, right, bottom;
    size_t maxLength;  // as the editor can hold it
};

uint8_t Cell(int column, int row) { return console.cells[CellOffset(column, row)]; }

// The text the field shows, checked against the layout; its length.
size_t CheckField(const Geometry& g, std::string* text) {
    const int width = g.right - g.left + 1;
    const size_t cells = static_cast<size_t>(width) * (g.bottom - g.top + 1);
    size_t length = 0;
    bool inFill = false;
    for (size_t p = 1; p < cells; ++p) {
        const uint8_t c = Cell(g.left + static_cast<int>((p - 1) % width), g.top + static_cast<int>((p - 1) / width));
        if (p > g.maxLength) {
            if (c != ' ') std::abort();  // past maxLength: blank
        } else if (c == kFill) {
            inFill = true;
        } else {
            if (inFill || c < 32 || c == 255) std::abort();  // a character after the fill
            ++length;
            if (text) *text += static_cast<char>(c);
        }
    }
    if (Cell(g.right, g.bottom) != kMark) std::abort();
    return length;
}

void CheckCursor(const Geometry& g, const ConsoleView& view, size_t length) {
    const int width = g.right - g.left + 1;
    if (view.cursorColumn < g.left || view.cursorColumn > g.right) std::abort();
    if (view.cursorRow < g.top || view.cursorRow > g.bottom) std::abort();
    const size_t pos = static_cast<size_t>(view.cursorRow - g.top) * width + (view.cursorColumn - g.left) + 1;
    if (pos < 1 || pos > length + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    Geometry g;
    g.left = 1 + data[0] % 80;
    g.right = g.left + data[1] % (81 - g.left);
    g.top = 1 + data[2] % 25;
    g.bottom = g.top + data[3] % (26 - g.top);
    const uint8_t maxLength = data[4];
    const bool startAtHome = data[5] & 1;
    const size_t initialLength = data[5] >> 1;
    data += 6;
    size -= 6;
    const size_t cells = static_cast<size_t>(g.right - g.left + 1) * (g.bottom - g.top + 1);
    g.maxLength = std::min<size_t>({maxLength, 254, cells - 1});

    std::string initial;
    for (size_t i = 0; i < initialLength && i < size; ++i) initial += static_cast<char>(32 + data[i] % 223);
    std::vector<ScriptStep> script;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b < 2 * sizeof kScans) {
            script.push_back(ScriptStep{KeyEvent{0, kScans[b / 2]}, 0});
        } else if (b != kKeyEnter && b != kKeyEsc) {
            script.push_back(ScriptStep{KeyEvent{b, 0}, 0});
        }
    }
    const bool endWithEsc = size > 0 && data[size - 1] & 1;
    script.push_back(ScriptStep{KeyEvent{endWithEsc ? kKeyEsc : kKeyEnter, 0}, 0});

    ScriptedBackend backend(script);
    StartConsole(&backend);
    backend.onKeyTaken = [&](const ConsoleView& view, size_t taken) {
        if (taken == 0) {
            // The start has drawn the field; the initial text is cut to maxLength.
            if (Cell(g.right, g.bottom) != ' ') std::abort();
            console.cells[CellOffset(g.right, g.bottom)] = kMark;
        }
        CheckCursor(g, view, CheckField(g, nullptr));
    };
    const std::string result = EditLine(static_cast<uint8_t>(g.left), static_cast<uint8_t>(g.top),
                                        static_cast<uint8_t>(g.right), static_cast<uint8_t>(g.bottom), maxLength,
                                        initial, kFill, startAtHome);
    std::string shown;
    CheckField(g, &shown);
    if (endWithEsc ? result != "\x1b" : result != shown) std::abort();
    if (console.windowLeft != 1 || console.windowTop != 1 || console.windowRight != 80 || console.windowBottom != 25) {
        std::abort();
    }
    return 0;
}
