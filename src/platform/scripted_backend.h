// A console backend for tests: keys come from a script, nothing is rendered,
// time is virtual (pauses cost nothing), bells and tones are counted. Polls
// are paced as on a terminal, on the virtual clock: a poll stands for its
// 20 microseconds, work costs no time, and every frame that would reach the
// terminal can be watched.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/console_backend.h"
#include "platform/poll_pacer.h"
#include "platform/screen_cells.h"

namespace lorvan {

struct ScriptStep {
    KeyEvent key;
    // The key becomes waiting only after this many polls (KeyWaiting) since the
    // key before it was taken; 0 = at once.
    uint64_t afterPolls = 0;
};

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted {};
// Thrown where the real program would end on Ctrl-C.
struct ProgramBreak {
    int exitCode;
};

class ScriptedBackend : public ConsoleBackend {
public:
    explicit ScriptedBackend(std::vector<ScriptStep> script, uint8_t videoMode = 3);

    void Present(const ConsoleView& view) override;
    void BusyTick(const ConsoleView& view) override;
    bool PollKey(const ConsoleView& view) override;
    void WaitForKey(const ConsoleView& view) override;
    KeyEvent TakeKey(const ConsoleView& view) override;
    void Bell() override { ++bells; }
    void ToneOn(int hz) override { ++tones; lastToneHz = hz; }
    void ToneOff() override {}
    void PauseMs(int ms, const ConsoleView& view) override;
    uint8_t VideoMode() const override { return videoMode_; }
    [[noreturn]] void Break(int exitCode) override { throw ProgramBreak{exitCode}; }

    // Called with the screen as it stands each time the program takes a key:
    // the result of every key before it.
    std::function<void(const ConsoleView&, size_t keysTaken)> onKeyTaken;
    // Called with the screen each time the program waits for a key (a message
    // or question is on screen then; reading a key waits too).
    std::function<void(const ConsoleView&, size_t keysTaken)> onWait;
    // Called with each frame that would reach the terminal: the screen each
    // time it is presented changed (a flush, a wait for a key, a busy tick or
    // a settlement of polls: the poll after the program drew, or once 5 ms
    // of polls are owed).
    std::function<void(const ConsoleView&)> onFrame;
    // Called at each busy tick: where the console lets the screen be shown
    // while the program works.
    std::function<void(const ConsoleView&)> onBusyTick;
    // Makes the next key read end the program as Ctrl-C does.
    bool breakWhenScriptEnds = false;

    size_t keysTaken() const { return next_; }
    bool scriptDone() const { return next_ >= script_.size(); }

    int bells = 0;
    int tones = 0;
    int lastToneHz = 0;
    int presents = 0;
    uint64_t polls = 0;
    uint64_t pausedMs = 0;
    int frames = 0;          // presents that changed the screen
    int64_t virtualNs = 0;   // the virtual clock

private:
    // Presents the screen when it changed: true when it did.
    bool ShowFrame(const ConsoleView& view);
    bool Differs(const ConsoleView& view) const;

    PollPacer pacer_;
    ScreenCells shown_{};
    bool shownValid_ = false;
    std::vector<ScriptStep> script_;
    size_t next_ = 0;
    uint64_t pollsSinceTake_ = 0;
    uint8_t videoMode_;
};

}  // namespace lorvan
