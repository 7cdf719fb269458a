/*
 * Turns key scripts into whole program runs and gathers what the screen showed. RunRecorded and
 * the RunScenario that takes screen probes both end in the RunScenario that takes BackendProbes,
 * which builds the scripted console, hooks the probes to it and copies the outcome into a
 * ScenarioResult. WaitScreens and MessageRecorder supply probes that fill them while the program
 * runs. The final screen comes from the global console, so it is copied before another run can
 * change it.
 */
#include "support/scenario.h"

#include "platform/console.h"
#include "screenkit/video.h"
#include "shell/main_program.h"
#include "support/faulty_files.h"
#include "viewer/page_display.h"

namespace lorvan::test {

std::vector<ScriptStep> Steps(std::initializer_list<KeyEvent> keys) {
    std::vector<ScriptStep> steps;
    for (const KeyEvent& k : keys) steps.push_back(ScriptStep{k, 0});
    return steps;
}

std::vector<ScriptStep> Text(std::string_view text) {
    std::vector<ScriptStep> steps;
    for (char c : text) steps.push_back(ScriptStep{Ch(c), 0});
    return steps;
}

std::vector<ScriptStep> operator+(std::vector<ScriptStep> a, const std::vector<ScriptStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<ScriptStep> Quit() { return Steps({kEsc, Ch('j')}); }

std::string ScenarioResult::Row(int row) const { return ScreenRow(cells, row); }

std::string ScenarioResult::Text(int row) const { return ScreenText(cells, row); }

// Both ends count, and an empty range (first > last) gives true.
bool ScenarioResult::RowAttr(int row, uint8_t attribute, int first, int last) const {
    for (int c = first; c <= last; ++c) {
        if (Attr(c, row) != attribute) return false;
    }
    return true;
}

ScreenProbe WaitScreens::Probe() {
    return [this](const ConsoleView& view, size_t keys) {
        while (screens.size() <= keys) screens.push_back(ScreenCells{});
        // Only the first wait after a key: that is what the key brought up.
        if (!seen_.count(keys)) {
            seen_.insert(keys);
            screens[keys] = *view.cells;
        }
    };
}

ScenarioResult WaitScreens::At(size_t keys) const {
    // Only the cells are filled in; exitCode stays -1 and the flags false. A count past the last
    // recorded wait gives zeroed cells.
    ScenarioResult r;
    if (keys < screens.size()) r.cells = screens[keys];
    return r;
}

void MessageRecorder::Note(const ConsoleView& view) {
    const std::string row = ScreenText(*view.cells, 25, 1, 79);
    // The key bar text loses its trailing blanks too, since the row was trimmed before the
    // compare.
    if (skipKeyBar && row == WithoutTrailingBlanks(std::string(kKeyBarText))) return;
    messages.push_back(row);
}

ScreenProbe MessageRecorder::Probe() {
    return [this](const ConsoleView& view, size_t) { Note(view); };
}

ScenarioResult RunScenario(const std::string& dir, const std::vector<ScriptStep>& script, uint8_t videoMode,
                           ScreenProbe onKey, ScreenProbe onWait) {
    BackendProbes probes;
    // An empty probe is not wrapped: the wrapper itself would count as set, and calling the empty
    // function inside it would throw.
    if (onKey) {
        probes.onKey = [onKey = std::move(onKey)](const ScriptedBackend&, const ConsoleView& view, size_t keys) {
            onKey(view, keys);
        };
    }
    if (onWait) {
        probes.onWait = [onWait = std::move(onWait)](const ScriptedBackend&, const ConsoleView& view, size_t keys) {
            onWait(view, keys);
        };
    }
    return RunScenario(dir, script, probes, videoMode);
}

ScenarioResult RunScenario(const std::string& dir, const std::vector<ScriptStep>& script,
                           const BackendProbes& probes, uint8_t videoMode, ProgramOptions options) {
    // Declared first, so it is destroyed last: the old directory returns only after the backend is
    // gone, also when an exception leaves this function.
    const WorkingDirectory here(dir);
    ScriptedBackend backend(script, videoMode);
    if (probes.onKey) {
        backend.onKeyTaken = [&](const ConsoleView& view, size_t keys) { probes.onKey(backend, view, keys); };
    }
    if (probes.onWait) {
        backend.onWait = [&](const ConsoleView& view, size_t keys) { probes.onWait(backend, view, keys); };
    }
    if (probes.onFrame) {
        // This hook passes no key count, so the backend is asked for it.
        backend.onFrame = [&](const ConsoleView& view) { probes.onFrame(backend, view, backend.keysTaken()); };
    }
    if (probes.onBusyTick) {
        backend.onBusyTick = [&](const ConsoleView& view) { probes.onBusyTick(backend, view, backend.keysTaken()); };
    }
    ScenarioResult result;
    try {
        if (!options.fileServices) options.fileServices = &Faults();
        result.exitCode = RunLorvan(&backend, options);
    } catch (const ScriptExhausted&) {
        // exitCode keeps its -1 here, and the screen is still collected below.
        result.scriptExhausted = true;
    } catch (const ProgramBreak& b) {
        result.broke = true;
        result.exitCode = b.exitCode;
    }
    result.cells = console.cells;
    result.cursorVisible = !CursorHidden();
    result.bells = backend.bells;
    result.tones = backend.tones;
    return result;
}

RecordedRun RunRecorded(const TempDir& dir, const std::vector<ScriptStep>& script,
                        std::function<void(size_t)> beforeKey) {
    RecordedRun run;
    run.result = RunScenario(
        dir.path(), script, 3,
        [&](const ConsoleView& view, size_t key) {
            // The hook runs before the copy, so a change it makes to the console's cells shows in
            // taken.
            if (beforeKey) beforeKey(key);
            run.taken.push_back(console.cells);
        },
        run.waits.Probe());
    return run;
}

}  // namespace lorvan::test
