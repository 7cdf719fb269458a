#include "shell/command_loop.h"

#include <cstdint>

#include "lines/caseless_finder.h"
#include "platform/console.h"
#include "search/search_commands.h"
#include "shell/info_screen.h"
#include "viewer/file_change.h"
#include "viewer/line_commands.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

using Command = void (*)();

struct KeyBinding {
    uint8_t key;
    Command command;
    bool movesPage = true;  // needs the window the page on screen belongs to
};

// Extended keys, by scan code (they arrive as 0 and then the code).
constexpr KeyBinding kExtendedKeys[] = {
    {scan::kF1, ShowInfoScreen, false},
    {scan::kHome, GoHome},
    {scan::kUp, LineUp},
    {scan::kPgUp, PageUp},
    {scan::kEnd, GoEnd},
    {scan::kDown, LineDown},
    {scan::kPgDn, PageDown},
};

// Plain keys, upper and lower case alike.
constexpr KeyBinding kPlainKeys[] = {
    {'G', GoToLineCommand},
    {'R', AutoScrollCommand},
    {'S', ScrollSpeedCommand, false},
    {'V', SearchAgainCommand},
    {'Z', SearchCommand},
};

void Dispatch(const KeyBinding* table, size_t size, uint8_t key) {
    for (size_t i = 0; i < size; ++i) {
        if (table[i].key == key && table[i].command) {
            if (table[i].movesPage) {
                // Where it goes past its window the command may look at the file, once.
                ArmFileLook();
                // A page whose window was lost gets it back first, or stays.
                if (!PageWindowReady()) return;
            }
            table[i].command();
            return;
        }
    }
}

// True when the answer is j or J; the answer key is never carried out.
bool AskQuit() {
    ShowMessage("Stoppen met LORVAN. Zeker weten? (j/n) ");
    const uint8_t answer = ReadKey();
    if (answer == 0) ReadKey();  // the scan code of an extended key, discarded
    return answer == 'j' || answer == 'J';
}

}  // namespace

void RunCommandLoop() {
    bool quitRequested = false;
    while (!quitRequested) {
        const uint8_t key = ReadKey();
        if (key == 0) {
            Dispatch(kExtendedKeys, std::size(kExtendedKeys), ReadKey());
        } else if (key == kKeyEsc) {
            quitRequested = AskQuit();
        } else {
            Dispatch(kPlainKeys, std::size(kPlainKeys), UpperCaseChar(key));
        }
        AssertPageInvariant();
    }
}

}  // namespace lorvan
