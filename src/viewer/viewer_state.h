// The single record of the viewer: the window of file bytes, its line table,
// the checkpoints, the page position, the file facts and the settings.
// Fixed-size tables, allocated once; ResetViewerState gives a fresh program.
#pragma once

#include <cstdint>
#include <string>

#include "lines/line_rules.h"
#include "platform/dos_files.h"
#include "viewer/stepping.h"
#include "viewer/window_numbers.h"

namespace lorvan {

constexpr int kCheckpoints = 1000;
// Room after the window for scanners that read a few bytes ahead.
constexpr int kWindowSlack = 64;
// Lines past this one have no checkpoint (23 x 1000).
constexpr int64_t kCheckpointedLines = int64_t{kPageLines} * kCheckpoints;
// The last bottom line the window from checkpoint 1000 holds.
constexpr int64_t kLastCheckpointedBottom = kCheckpointedLines + kMaxLines - 1;
constexpr int kFarLineEntries = 4096;

// Start offsets of lines beyond the checkpoints: entry j is the line
// 23,000 + spacing x (j + 1), 0 while not seen. When a line past the last
// entry is indexed the spacing doubles and every second entry is kept.
struct FarLineTable {
    int64_t spacing = kPageLines;
    int64_t offsets[kFarLineEntries]{};
};

// What the viewer knew of the file when it last looked: its size, its
// modification time and the bytes just before that size, which tell a file
// that grew (they are still there) from one that was rewritten.
constexpr int kFileTailBytes = 64;
struct FileMark {
    int64_t size = 0;
    int64_t modified = 0;  // nanoseconds since the epoch
    uint8_t tail[kFileTailBytes]{};
    int tailBytes = -1;        // -1: not known (a read of them failed)
    bool tailPending = false;  // the first window after the open takes them
};

struct LineEntry {
    uint16_t first = 0;  // 1-based TextBuffer position of the line's first byte
    uint16_t last = 0;   // its last byte, line end included
};

struct ViewerState {
    // The file.
    DosFile viewedFile;
    bool fileOpen = false;
    std::string fileName;
    std::string fileDir;
    std::string fileDateText;
    int64_t fileSize = 0;
    FileMark fileMark;
    // The command running may look at the file once (file_change.h).
    bool fileLookDue = false;

    // The window. textBuffer[p] is the byte at windowOffset + p - 1, 1 <= p <= windowEnd;
    // it points into one of two buffers, so a failed read leaves the old window intact.
    uint8_t* textBuffer = windowBuffers[0];
    int64_t windowOffset = 0;
    uint16_t bytesInWindow = 0;
    uint16_t windowEnd = 0;
    uint16_t lineCount = 0;
    LineEntry lineTable[kMaxLines + 1];           // entries 1..lineCount
    int64_t checkpointTable[kCheckpoints + 1]{};  // entry k: offset of line 23*k, 0 = unseen

    // The page.
    uint16_t bottomLine = 0;
    int64_t bottomLineNumber = 0;
    int64_t totalLines = -1;
    int64_t highestLineSeen = 0;

    // What is known of lines far into the file (far_lines.h).
    int64_t windowFirstLine = 1;    // absolute number of LineTable entry 1
    int64_t farthestLineSeen = 0;   // highest line any window has indexed, without limit
    FarLineTable farLines;
    int64_t endWindowOffset = -1;   // the window holding the end, once End has found it
    int64_t endWindowFirstLine = 0;
    // The window the page on screen was drawn from could not be loaded again
    // (after a search): the page belongs to this one until it is back.
    bool pageWindowLost = false;
    int64_t lostWindowOffset = 0;
    int64_t lostWindowFirstLine = 1;
    // How GoToLine walks past the lines seen so far (stepping.h).
    LineWalk lineWalk = WalkInBlocks;

    // Direct cell drawing.
    uint16_t drawRow = 0, drawColumn = 0, drawPosition = 0;

    bool opOk = false;
    uint8_t breakAtLineEnds = 1;
    uint8_t blankControls = 1;
    uint8_t beepEnabled = 1;
    uint8_t videoMode = 3;

    // Catalog location.
    std::string startDir, searchDir, fileMask;
    std::string noFilesMessage, driveMessage;

    // Search and auto-scroll.
    std::string searchText;
    int32_t scrollDelay = 2501;

    // The two window buffers (1-based: byte 0 is unused).
    uint8_t windowBuffers[2][1 + kWindowBytes + kWindowSlack]{};
};

extern ViewerState viewer;

// A fresh viewer, as the program has it before start-up.
void ResetViewerState();

// Broken invariants are bugs: in a debug build these stop the program.
// The page on screen belongs to the window: bottomLineNumber is the window's
// first line + bottomLine - 1, and bottomLine <= lineCount.
void AssertPageInvariant();
// The window's lines: entry 1 starts at position 1, each starts right after
// the one before, first <= last <= windowEnd, at most 82 bytes each.
void AssertLineTableInvariants();

}  // namespace lorvan
