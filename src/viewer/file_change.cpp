// The look is one fstat. A larger size whose last 64 bytes before the old
// size are still the same is growth: no line start before the old end can
// move (the bytes after it only lengthen the last line or end it), so the
// checkpoints and far lines stay and only the end is forgotten. Any other
// change forgets all but line 1: the window is read again from the start,
// the line that holds the page's old top offset is counted from there (its
// checkpoints and far lines kept on the way), and the page drawn again on it.
#include "viewer/file_change.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/file_services.h"
#include "screenkit/video.h"
#include "viewer/far_lines.h"
#include "viewer/go_to_line.h"
#include "viewer/file_survey.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/stepping.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// The bytes just before `size`: false (count -1) when they cannot be read whole.
bool ReadTail(int64_t size, uint8_t* bytes, int& count) {
    const int want = static_cast<int>(std::min<int64_t>(kFileTailBytes, std::max<int64_t>(size, 0)));
    size_t got = 0;
    ReadBlockAt(viewer.viewedFile, size - want, bytes, static_cast<size_t>(want), got);
    const bool whole = TakeIoError() == 0 && got == static_cast<size_t>(want);
    count = whole ? want : -1;
    return whole;
}

void KeepMark(const FileFacts& facts) {
    FileMark& mark = viewer.fileMark;
    mark.size = facts.size;
    mark.modified = facts.modifiedNanoseconds;
    mark.tailPending = false;
    ReadTail(facts.size, mark.tail, mark.tailBytes);
}

bool TailStillThere() {
    const FileMark& mark = viewer.fileMark;
    if (mark.tailBytes != std::min<int64_t>(kFileTailBytes, mark.size)) return false;
    uint8_t now[kFileTailBytes];
    int count = 0;
    return ReadTail(mark.size, now, count) && std::equal(now, now + count, mark.tail);
}

// The title again, with the file's new date, and the page's number on it
// (none while no line is shown, as for an empty file).
void DrawTitleAgain(const FileFacts& facts) {
    PackedDateTime time = 0;
    viewer.fileDateText = PackLocalTime(facts.modified, time) ? FormatFileDate(time) : "?\?-?\?-?\?\?\?";
    SetScreenWindow();
    DrawTitleLine(viewer.fileDir);
    SetPageWindow();
    if (viewer.bottomLineNumber > 0) ShowLineNumber();
}

// The file offset the top line of the page on screen starts at.
int64_t PageTopOffset() {
    // A page whose window could not be loaded again: that window's start.
    if (viewer.pageWindowLost) return viewer.lostWindowOffset;
    if (viewer.lineCount == 0 || viewer.bottomLine == 0) return viewer.windowOffset;
    const int top = std::max(viewer.bottomLine - (kPageLines - 1), 1);
    return viewer.windowOffset + viewer.lineTable[top].first - 1;
}

bool PageShowsFileEnd() { return viewer.bottomLine >= viewer.lineCount && WindowHoldsFileEnd(); }

// The title counts up while the lines before the page are counted.
class CountToPage : public RecordingCount {
    void OnBlocksRead() override {
        const int64_t shown = viewer.bottomLineNumber;
        viewer.bottomLineNumber = fileSurvey.line();
        ShowLineNumber();
        viewer.bottomLineNumber = shown;
        BusyTick();
    }
};

// Counts from the start of the file to the line that holds `offset`, keeping
// the checkpoints and far lines on the way as the windows would have.
bool CountToLineHolding(int64_t offset, int64_t& line) {
    CountToPage count;
    StartFileSurvey(0, 1);
    const CountAheadScope ahead(fileSurvey);
    if (!count.CountToOffset(offset)) return false;
    count.RecordCurrentLine();
    SetHighestLineSeen(fileSurvey.line());
    line = fileSurvey.line();
    return true;
}

void ShowFirstPage() {
    viewer.bottomLine = 0;
    viewer.bottomLineNumber = 0;
    if (viewer.lineCount == 0) {
        ClearWindow();
        return;
    }
    DrawPage();
    ShowLineNumber();
}

// From the first page to the last, counting every line: End's count.
void ShowLastPage() {
    bool ok = false;
    GoToLine(viewer.fileSize, ok);
    if (ok) {
        KeepFileEnd();
    } else {
        ShowMessage(" File kon niet ingelezen worden.");
    }
}

void TakeGrowth(const FileFacts& facts) {
    // A window that held the old end and had room for more takes the new bytes.
    const bool heldEnd = !viewer.pageWindowLost && viewer.windowEnd < kWindowBytes && WindowHoldsFileEnd();
    viewer.fileSize = facts.size;
    KeepMark(facts);
    viewer.totalLines = -1;
    viewer.endWindowOffset = -1;
    viewer.endWindowFirstLine = 0;
    DrawTitleAgain(facts);
    if (!heldEnd) return;
    const uint16_t lastLine = viewer.lineCount;
    bool ok = false;
    LoadWindow(viewer.windowOffset, ok, viewer.windowFirstLine, viewer.bottomLine);
    if (!ok || viewer.bottomLine == 0 || viewer.bottomLine < lastLine) return;
    // The page ends on the old last line, which the new bytes may go on.
    const int back = std::min<int>(viewer.bottomLine, kPageLines);
    viewer.bottomLine = static_cast<uint16_t>(viewer.bottomLine - back);
    viewer.bottomLineNumber -= back;
    DrawPage();
    ShowLineNumber();
}

// False when not even the first window could be read: nothing is drawn, and
// the mark stays as it was so that the next look starts afresh again.
bool StartAfresh(const FileFacts& facts, PageAnchor anchor) {
    const int64_t top = PageTopOffset();
    std::fill(std::begin(viewer.checkpointTable), std::end(viewer.checkpointTable), 0);
    viewer.highestLineSeen = 0;
    ResetFarLines();
    viewer.totalLines = -1;
    viewer.fileSize = facts.size;
    bool ok = false;
    LoadWindow(0, ok, 1);
    if (!ok) return false;
    viewer.pageWindowLost = false;
    KeepMark(facts);
    ShowFirstPage();
    DrawTitleAgain(facts);
    if (anchor == PageAnchor::FirstPage || top == 0 || PageShowsFileEnd()) return true;
    if (top >= viewer.fileSize) {
        ShowLastPage();
        return true;
    }
    int64_t line = 0;
    if (!CountToLineHolding(top, line)) {
        // A read failed (the first page stays), or the file ended before the
        // offset after all: then the last page is the page.
        if (fileSurvey.readFailed()) {
            ShowMessage(" File kon verderop niet gelezen worden.");
        } else {
            ShowLastPage();
        }
        return true;
    }
    if (line <= 1) return true;
    GoToLine(line + kPageLines - 1, ok);
    if (!ok) ShowMessage(" File kon niet ingelezen worden.");
    return true;
}

}  // namespace

void MarkOpenedFile(const FileFacts& facts) {
    FileMark& mark = viewer.fileMark;
    mark = FileMark{};
    mark.size = facts.size;
    mark.modified = facts.modifiedNanoseconds;
    mark.tailPending = true;
}

void KeepTailAfterFirstWindow(const uint8_t* bytes, int64_t offset, size_t got) {
    FileMark& mark = viewer.fileMark;
    if (!mark.tailPending) return;
    mark.tailPending = false;
    const int want = static_cast<int>(std::min<int64_t>(kFileTailBytes, mark.size));
    if (offset + static_cast<int64_t>(got) == mark.size && got >= static_cast<size_t>(want)) {
        std::copy_n(bytes + got - want, want, mark.tail);
        mark.tailBytes = want;
        return;
    }
    ReadTail(mark.size, mark.tail, mark.tailBytes);
}

void ArmFileLook() { viewer.fileLookDue = true; }

FileChange LookAtFile(PageAnchor anchor) {
    if (!viewer.fileLookDue) return FileChange::Unchanged;
    viewer.fileLookDue = false;
    if (!viewer.fileOpen) return FileChange::Unchanged;
    FileFacts facts;
    if (Files().Facts(viewer.viewedFile.fd, facts) != 0) return FileChange::Failed;
    const FileMark& mark = viewer.fileMark;
    // A read that found the file shorter than the size known is a change too.
    const bool sizeHeld = viewer.fileSize == mark.size;
    if (facts.size == mark.size && facts.modifiedNanoseconds == mark.modified && sizeHeld) {
        return FileChange::Unchanged;
    }
    // Drawn on the page's rows and the title, in any text window the caller has.
    const int left = console.windowLeft, top = console.windowTop;
    const int right = console.windowRight, bottom = console.windowBottom;
    const uint8_t attribute = console.textAttribute;
    SetPageWindow();
    FileChange change = FileChange::Replaced;
    if (facts.size > mark.size && sizeHeld && TailStillThere()) {
        TakeGrowth(facts);
        change = FileChange::Grown;
    } else if (!StartAfresh(facts, anchor)) {
        change = FileChange::Failed;
    }
    SetTextWindow(left, top, right, bottom);
    console.textAttribute = attribute;
    return change;
}

SearchLook LookBeforeSearchMoves(int64_t& offset) {
    const uint16_t endBefore = viewer.windowEnd;
    const int left = console.windowLeft, top = console.windowTop;
    const int right = console.windowRight, bottom = console.windowBottom;
    switch (LookAtFile()) {
    case FileChange::Unchanged:
        return SearchLook::Unchanged;
    case FileChange::Failed:
        // As a move on that could not be read.
        ShowMessage(" File kon verderop niet gelezen worden.");
        SetTextWindow(left, top, right, bottom);
        return SearchLook::Failed;
    case FileChange::Grown:
        // The window is renewed only where it held the old end.
        return viewer.windowEnd != endBefore ? SearchLook::Renewed : SearchLook::Unchanged;
    case FileChange::Replaced:
        break;
    }
    const int64_t end = viewer.lineCount > 0 ? viewer.windowOffset + viewer.lineTable[viewer.lineCount].last : 0;
    if (offset < viewer.windowOffset || offset >= end) offset = std::max(viewer.windowOffset, PageTopOffset() - 1);
    return SearchLook::Renewed;
}

}  // namespace lorvan
