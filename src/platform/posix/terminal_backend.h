// The console shown on a real terminal through ncursesw: ScreenCells drawn as
// code page 437 glyphs with explicit colours at the top left, the terminal's
// keys read as PC key bytes, waits that sleep in the kernel, and the terminal
// restored on every way out (normal end, Ctrl-C, signals, hang-up, crash).
#pragma once

#include <cstdint>

#include "platform/cell_style.h"
#include "platform/console_backend.h"
#include "platform/posix/key_decoder.h"
#include "platform/poll_pacer.h"
#include "platform/screen_cells.h"
#include "platform/terminal_layout.h"

struct termios;

namespace lorvan {

class TerminalBackend final : public ConsoleBackend {
public:
    TerminalBackend() = default;
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    // Takes over the terminal on standard input and output. False when the
    // terminal cannot be used (unknown TERM); nothing is drawn then.
    bool Start();
    // Gives the terminal back as it was; safe to call more than once.
    void Shutdown();
    void Restore() override { Shutdown(); }

    void Present(const ConsoleView& view) override;
    void BusyTick(const ConsoleView& view) override;
    bool PollKey(const ConsoleView& view) override;
    void WaitForKey(const ConsoleView& view) override;
    KeyEvent TakeKey(const ConsoleView& view) override;
    void Bell() override;
    void ToneOn(int hz) override;
    void ToneOff() override {}
    void PauseMs(int ms, const ConsoleView& view) override;
    uint8_t VideoMode() const override { return depth_ == ColourDepth::kMonochrome ? 7 : 3; }
    [[noreturn]] void Break(int exitCode) override;

private:
    void StartColours();
    // The glyph of each byte: UTF-8, or the locale's own codeset kept.
    void LoadGlyphs(bool localeCodeset);
    void LoadKeySequences();
    void SaveCrashRestore(const termios& shellModes);
    short PairFor(const CellStyle& style);
    // Sends what changed; true when anything did (the shown screen is then new).
    bool Draw(const ConsoleView& view);
    // Draws and tells the pacer when a changed screen went out.
    void PresentNow(const ConsoleView& view);
    bool Differs(const ConsoleView& view) const;
    // The message in place of a screen that does not fit; true when drawn anew.
    bool DrawTooSmall();
    void DrawRow(const ScreenCells& cells, int row, int line);
    TerminalLayout Layout(const ConsoleView& view) const;  // for the terminal's size now
    bool CursorShown(const ConsoleView& view, const TerminalLayout& layout) const;  // visible and on the terminal
    void PlaceCursor(const ConsoleView& view, const TerminalLayout& layout);
    void HandleSignals(const ConsoleView& view);
    void Resize();
    void Suspend();
    // Sleeps until input, a signal or the deadline (monotonic ns; < 0: none),
    // decoding what the terminal sent.
    void WaitForInput(int64_t deadline);
    void ReadInput();
    [[noreturn]] void HangUp();

    bool started_ = false;
    void* screen_ = nullptr;  // the ncurses SCREEN
    ColourDepth depth_ = ColourDepth::kSixteen;
    KeyDecoder decoder_;
    int64_t lastByteAt_ = 0;  // when the decoder last got bytes

    wchar_t glyphs_[256] = {};
    unsigned glyphAttrs_[256] = {};  // A_ALTCHARSET where a glyph goes through the line-drawing set
    // The colour pairs made so far, pair k + 1 at index k.
    struct MadePair {
        int foreground, background;
        short pair;
    };
    static constexpr int kMaxPairs = 128;  // 16 foregrounds on 8 backgrounds
    MadePair pairs_[kMaxPairs] = {};
    int pairCount_ = 0;

    // What the terminal shows (line k as row k), to send only lines that changed.
    ScreenCells shown_{};
    bool shownValid_ = false;
    bool shownTooSmall_ = false;  // the terminal shows the message that it is too small
    int shownCursorRow_ = -1, shownCursorColumn_ = -1;
    int cursorState_ = -1;  // last curs_set value
    ConsoleView lastView_{};

    // Polls stand for wall time: their debt is slept off against a deadline.
    PollPacer pacer_;
};

}  // namespace lorvan
