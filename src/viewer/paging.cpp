// Moves inside the window are plain arithmetic on `bottomLine`; the reloads
// ahead and behind keep the page where it is on screen and renumber it for
// the new window. Lines past the checkpoints' reach are found through the
// far-line table, and End reloads the window it found the end in.
#include "viewer/go_to_line.h"
#include "viewer/paging.h"

#include <algorithm>

#include "platform/console.h"
#include "screenkit/video.h"
#include "viewer/far_lines.h"
#include "viewer/file_change.h"
#include "viewer/page_display.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

constexpr char kForwardFailed[] = " File kon verderop niet gelezen worden.";
constexpr char kBackwardFailed[] = " File kon terug niet gelezen worden.";

// A reload goes past the window: with `look`, the file is looked at first
// (once a command, see file_change.h). False when the reload is not to be
// made: the look failed (its message shown, as a failed reload's, opOk
// cleared) or the file was replaced (the page drawn again where it stood;
// `redrawn` set).
bool ReloadMayGoOn(bool look, const char* failed, bool& redrawn) {
    redrawn = false;
    if (!look) return true;
    switch (LookAtFile()) {
    case FileChange::Failed:
        viewer.opOk = false;
        ShowMessage(failed);
        return false;
    case FileChange::Replaced:
        viewer.opOk = true;
        redrawn = true;
        return false;
    default:
        return true;
    }
}

// RefillForward, looking at the file first when `look`: true when the file
// was replaced and the page drawn again.
bool RefillAhead(bool look) {
    if (viewer.lineCount - viewer.bottomLine > kPageLines) return false;
    if (WindowHoldsFileEnd()) return false;
    if (viewer.bottomLine <= kTwoPages) return false;  // no line kTwoPages above the bottom to start from
    bool redrawn = false;
    if (!ReloadMayGoOn(look, kForwardFailed, redrawn)) return redrawn;
    if (!ReloadAhead()) ShowMessage(kForwardFailed);
    return false;
}

// RefillBackward, looking at the file first: true when it was replaced and
// the page drawn again.
bool RefillBehind() {
    if (viewer.bottomLine > kTwoPages) return false;
    if (viewer.windowOffset == 0) return false;
    bool redrawn = false;
    if (!ReloadMayGoOn(true, kBackwardFailed, redrawn)) return redrawn;
    const int64_t bottom = viewer.bottomLineNumber;
    bool loaded = false;
    if (bottom <= kReloadEntry) {
        loaded = LoadWindow(0, viewer.opOk, 1, static_cast<int>(bottom));
        if (loaded) viewer.bottomLine = static_cast<uint16_t>(bottom);
    } else {
        int64_t e = (bottom - kReloadEntry) / kPageLines + 1;
        // Up to line kLastCheckpointedBottom the window from the last
        // checkpoint still holds the page; further on the window starts at
        // the same distance from it as nearer the start.
        if (e > kCheckpoints && bottom <= kLastCheckpointedBottom) e = kCheckpoints;
        const int64_t first = kPageLines * e;
        loaded = LoadWindowFromLine(first, static_cast<int>(bottom - first + 1));
        if (loaded) viewer.bottomLine = static_cast<uint16_t>(bottom - first + 1);
    }
    if (!loaded) ShowMessage(kBackwardFailed);
    return false;
}

// Redrawn: the file was replaced and the page drawn again where it stood;
// the move is not made, and nothing is refused.
enum class Room { Free, FileEnd, ReadFailed, Redrawn };

// The page can stand at an end of the window that is not an end of the file
// (a reload failed earlier): the reload is then tried again instead of refusing.
Room RoomBelow() {
    if (viewer.bottomLine < viewer.lineCount) return Room::Free;
    if (!PageAtWindowEndBeforeFileEnd()) return Room::FileEnd;
    if (RefillAhead(true)) return Room::Redrawn;
    if (!viewer.opOk) return Room::ReadFailed;
    return viewer.bottomLine < viewer.lineCount ? Room::Free : Room::FileEnd;
}

Room RoomAbove() {
    if (viewer.bottomLine > kPageLines) return Room::Free;
    if (viewer.bottomLine == 0 || viewer.windowOffset == 0) return Room::FileEnd;
    if (RefillBehind()) return Room::Redrawn;
    if (!viewer.opOk) return Room::ReadFailed;
    return viewer.bottomLine > kPageLines ? Room::Free : Room::FileEnd;
}

// True when the command may go on; otherwise the bell (or the message of the
// failed reload) has been given.
bool CanMove(Room room) {
    if (room == Room::FileEnd) RefuseBeep();
    return room == Room::Free;
}

}  // namespace

void LineDown() {
    if (!CanMove(RoomBelow())) return;
    MoveCursor(1, kPageLines);
    NewLine();
    viewer.drawRow = 24;
    ++viewer.bottomLine;
    ++viewer.bottomLineNumber;
    DrawBufferLine();
    ShowLineNumber();
    RefillAhead(true);
}

void LineUp() {
    if (!CanMove(RoomAbove())) return;
    ScrollRegionDown(0, 1, 79, 23, 1);
    viewer.drawRow = 2;
    viewer.bottomLine -= kPageLines;
    DrawBufferLine();  // the line above the old top line, on row 2
    viewer.bottomLine += kPageLines - 1;
    --viewer.bottomLineNumber;
    ShowLineNumber();
    RefillBackward();
}

void PageDown() {
    AssertPageInvariant();
    if (!CanMove(RoomBelow())) return;
    if (viewer.lineCount - viewer.bottomLine < kPageLines && viewer.bottomLine >= kPageLines) {
        viewer.bottomLineNumber += viewer.lineCount - viewer.bottomLine - kPageLines;
        viewer.bottomLine = viewer.lineCount - kPageLines;
    }
    DrawPage();
    ShowLineNumber();
    RefillAhead(true);
}

void PageUp() {
    if (!CanMove(RoomAbove())) return;
    const int back = std::min<int>(kTwoPages, viewer.bottomLine);
    viewer.bottomLine -= back;
    viewer.bottomLineNumber -= back;
    DrawPage();
    ShowLineNumber();
    RefillBackward();
}

void GoHome() {
    if (viewer.bottomLine <= kPageLines && viewer.windowOffset == 0) {
        RefuseBeep();
        return;
    }
    if (viewer.windowOffset != 0) {
        // Home reads the start again: a file replaced since has its first
        // page drawn by the look itself.
        const FileChange change = LookAtFile(PageAnchor::FirstPage);
        if (change == FileChange::Replaced) return;
        if (change == FileChange::Failed) {
            ShowMessage(" File kon niet gelezen worden. Home kan niet uitgevoerd worden.");
            return;
        }
        // A window without a single line (the file emptied meanwhile) could
        // hold no page: that is a failed read too.
        LoadWindow(0, viewer.opOk, 1, 1);
        if (!viewer.opOk) {
            ShowMessage(" File kon niet gelezen worden. Home kan niet uitgevoerd worden.");
            return;
        }
    }
    viewer.bottomLine = 0;
    viewer.bottomLineNumber = 0;
    PageDown();
}

// A window counts as the end window only when its lines reach the known
// last line: a file that shrank under the viewer can make any window look as
// if it held the end, and End then reads, and fails, as any reload.
bool EndInWindow() {
    return viewer.totalLines >= 0 && WindowHoldsFileEnd() &&
           viewer.windowFirstLine + viewer.lineCount - 1 >= viewer.totalLines;
}

const char* EndFailedMessage() {
    // "END" when the end was being looked for the first time, "End" when it was known.
    return viewer.totalLines < 0 ? " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden."
                                 : " File kon verderop niet gelezen worden. End kan niet uitgevoerd worden.";
}

// At the end of a window that is no end of the file (a reload failed earlier)
// End goes on: its walk or its reload reads ahead again.
bool PageAtFileEnd() { return viewer.bottomLine >= viewer.lineCount && !PageAtWindowEndBeforeFileEnd(); }

void GoEnd() {
    // Where End reads the file, and on the last page, where the file may
    // have grown since, it looks at the file first; a look that fails fails
    // End as a read would. (Inside the window that holds the end End reads
    // nothing and does not look: the page is in memory.)
    bool replaced = false;
    const bool reads = viewer.totalLines < 0 ? !WindowHoldsFileEnd() : !EndInWindow();
    if (PageAtFileEnd() || reads) {
        const FileChange change = LookAtFile();
        if (change == FileChange::Failed) {
            ShowMessage(EndFailedMessage());
            return;
        }
        replaced = change == FileChange::Replaced;
    }
    if (PageAtFileEnd()) {
        // A page drawn again at the new end is End's page: no bell for it.
        if (!replaced) RefuseBeep();
        return;
    }
    if (viewer.totalLines < 0) {
        // The file size is a line number no line reaches: GoToLine walks to the last line.
        GoToLine(viewer.fileSize, viewer.opOk);
        if (viewer.opOk) {
            KeepFileEnd();
        } else {
            ShowMessage(EndFailedMessage());
        }
        return;
    }
    const bool endInWindow = EndInWindow();
    if (!endInWindow) {
        const int64_t d = std::max<int64_t>((viewer.totalLines - kEndLead) / kPageLines, 1);
        if (d <= kCheckpoints) {
            LoadWindowFromLine(kPageLines * d, static_cast<int>(viewer.totalLines - kPageLines * d + 1));
        } else if (viewer.endWindowOffset >= 0) {
            const int64_t needed = viewer.totalLines - viewer.endWindowFirstLine + 1;
            LoadWindow(viewer.endWindowOffset, viewer.opOk, viewer.endWindowFirstLine, static_cast<int>(needed));
        } else {
            GoToLine(viewer.fileSize, viewer.opOk);
        }
        if (!viewer.opOk) {
            ShowMessage(EndFailedMessage());
            return;
        }
    }
    if (viewer.lineCount >= kPageLines) {
        viewer.bottomLine = viewer.lineCount - kPageLines;
        viewer.bottomLineNumber = viewer.totalLines - kPageLines;
    } else {
        viewer.bottomLine = 0;
        viewer.bottomLineNumber = viewer.windowFirstLine - 1;
    }
    DrawPage();
    ShowLineNumber();
}

void KeepFileEnd() {
    viewer.totalLines = viewer.bottomLineNumber;
    if (WindowHoldsFileEnd()) {
        viewer.endWindowOffset = viewer.windowOffset;
        viewer.endWindowFirstLine = viewer.windowFirstLine;
    }
}

bool PageAtWindowEndBeforeFileEnd() {
    return viewer.bottomLine >= viewer.lineCount && viewer.bottomLine > kTwoPages && !WindowHoldsFileEnd();
}

bool ReloadAhead() {
    const LineEntry& from = viewer.lineTable[viewer.bottomLine - kTwoPages];
    // The new window must hold the page again: up to the bottom line, entry kReloadBottom.
    LoadWindow(viewer.windowOffset + from.first - 1, viewer.opOk, viewer.bottomLineNumber - kTwoPages, kReloadBottom);
    if (viewer.opOk) viewer.bottomLine = kReloadBottom;
    return viewer.opOk;
}

void RefillForward() { RefillAhead(false); }

void RefillBackward() { RefillBehind(); }

void MarkPageWindowLost(int64_t offset, int64_t firstLine) {
    viewer.pageWindowLost = true;
    viewer.lostWindowOffset = offset;
    viewer.lostWindowFirstLine = firstLine;
}

bool PageWindowReady() {
    if (!viewer.pageWindowLost) return true;
    // A file replaced since is read afresh, and its page drawn, by the look.
    const FileChange change = LookAtFile();
    if (change == FileChange::Replaced) return true;
    if (change == FileChange::Failed) {
        ShowMessage(" Bladzijde op scherm niet in te lezen.");
        return false;
    }
    bool ok = false;
    LoadWindow(viewer.lostWindowOffset, ok, viewer.lostWindowFirstLine, viewer.bottomLine);
    if (!ok) {
        ShowMessage(" Bladzijde op scherm niet in te lezen.");
        return false;
    }
    viewer.pageWindowLost = false;
    return true;
}

}  // namespace lorvan
