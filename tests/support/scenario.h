// Runs the whole program in-process on the scripted console, in a temporary
// directory of real files: keys in, screen cells out as 80x25 text and attributes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scripted_backend.h"
#include "platform/screen_cells.h"
#include "support/screen.h"
#include "support/temp_dir.h"
#include "shell/program_state.h"

namespace lorvan::test {

// LORVAN_MODEL_SCALE (default 1) scales how many random cases the long
// property tests try (the sanitizer build runs fewer).
inline double ModelScale() {
    const char* text = std::getenv("LORVAN_MODEL_SCALE");
    const double scale = text ? std::atof(text) : 1.0;
    return scale > 0 ? scale : 1.0;
}

// Keys as the PC keyboard gives them.
inline KeyEvent Ch(char c) { return KeyEvent{static_cast<uint8_t>(c), 0}; }
inline KeyEvent Ext(uint8_t scan) { return KeyEvent{0, scan}; }
inline const KeyEvent kEsc{kKeyEsc, 0};
inline const KeyEvent kEnter{kKeyEnter, 0};
inline const KeyEvent kBackspace{kKeyBackspace, 0};
inline const KeyEvent kTab{kKeyTab, 0};
inline const KeyEvent kF1{0, scan::kF1};
inline const KeyEvent kHome{0, scan::kHome};
inline const KeyEvent kUp{0, scan::kUp};
inline const KeyEvent kPgUp{0, scan::kPgUp};
inline const KeyEvent kLeft{0, scan::kLeft};
inline const KeyEvent kRight{0, scan::kRight};
inline const KeyEvent kEnd{0, scan::kEnd};
inline const KeyEvent kDown{0, scan::kDown};
inline const KeyEvent kPgDn{0, scan::kPgDn};
inline const KeyEvent kIns{0, scan::kIns};
inline const KeyEvent kDel{0, scan::kDel};

// Script steps from keys; Text("abc") types each character.
std::vector<ScriptStep> Steps(std::initializer_list<KeyEvent> keys);
std::vector<ScriptStep> Text(std::string_view text);
std::vector<ScriptStep> operator+(std::vector<ScriptStep> a, const std::vector<ScriptStep>& b);

// The quit question answered with j: ESC, j.
std::vector<ScriptStep> Quit();

struct ScenarioResult {
    int exitCode = -1;         // RunLorvan's result; -1 when the script ran out first
    bool scriptExhausted = false;
    bool broke = false;        // ended as by Ctrl-C
    ScreenCells cells{};
    bool cursorVisible = false;
    int bells = 0;
    int tones = 0;

    // Row r (1-25) as 80 characters (CP437 bytes).
    std::string Row(int row) const;
    // Row r without trailing blanks.
    std::string Text(int row) const;
    uint8_t Char(int column, int row) const { return ScreenChar(cells, column, row); }
    uint8_t Attr(int column, int row) const { return ScreenAttr(cells, column, row); }
    // True when columns first..last of row all have the attribute.
    bool RowAttr(int row, uint8_t attribute, int first = 1, int last = 80) const;
};

// Runs the program with the current directory set to dir, on the test's file
// services (Faults(): a test sets its faults before the run); the screen of
// the result is the one at the end (or when the script ran out).
// onKey, when given, sees the screen before each key is taken; onWait each time
// the program waits for a key (the first wait after k keys shows a message or
// question that the k-th key brought up).
using ScreenProbe = std::function<void(const ConsoleView&, size_t keysTaken)>;
ScenarioResult RunScenario(const std::string& dir, const std::vector<ScriptStep>& script,
                           uint8_t videoMode = 3, ScreenProbe onKey = nullptr, ScreenProbe onWait = nullptr);

// Probes that also see the scripted console as it stands, with its counters
// (bells, tones, keys taken) up to that moment.
using BackendProbe = std::function<void(const ScriptedBackend&, const ConsoleView&, size_t keysTaken)>;
struct BackendProbes {
    BackendProbe onKey;   // before each key is taken
    BackendProbe onWait;  // each time the program waits for a key
    BackendProbe onFrame;     // each frame that would reach the terminal
    BackendProbe onBusyTick;  // each time the screen may be shown while busy
};
// The options' file services, when given, stand in for the test's faulting ones.
ScenarioResult RunScenario(const std::string& dir, const std::vector<ScriptStep>& script,
                           const BackendProbes& probes, uint8_t videoMode = 3, ProgramOptions options = {});

// Notes every message: row 25 (columns 1-79, without the blanks at its end)
// each time the program waits for a key. With skipKeyBar a wait while row 25
// holds the key bar is no message.
struct MessageRecorder {
    explicit MessageRecorder(bool skipKeyBar = false) : skipKeyBar(skipKeyBar) {}
    void Note(const ConsoleView& view);
    ScreenProbe Probe();  // for onWait; the recorder must outlive the run

    bool skipKeyBar;
    std::vector<std::string> messages;
};

// The screens at the first wait after each number of keys taken: entry k is
// what the user saw after the k-th key (entry 0: the first screen).
struct WaitScreens {
    std::vector<ScreenCells> screens;
    ScreenProbe Probe();
    ScenarioResult At(size_t keys) const;  // as a result, for Row/Text/Attr

private:
    std::set<size_t> seen_;
};

// A run that keeps what the user saw after each key, and the screen as it
// stood when each key was taken.
struct RecordedRun {
    ScenarioResult result;
    WaitScreens waits;
    std::vector<ScreenCells> taken;  // taken[i]: the screen when key i was taken

    // Row of what the user saw after `keys` keys (0: the first screen).
    std::string Row(size_t keys, int row) const { return waits.At(keys).Text(row); }
};

// beforeKey(i) runs just before key i is handed to the program.
RecordedRun RunRecorded(const TempDir& dir, const std::vector<ScriptStep>& script,
                        std::function<void(size_t)> beforeKey = nullptr);

}  // namespace lorvan::test
