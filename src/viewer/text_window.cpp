// Reads go into the spare of the two window buffers and the buffers are
// swapped only when the read succeeded, so a failure leaves the old window.
#include "viewer/text_window.h"

#include <algorithm>
#include <cstdio>

#include "lines/line_rules.h"
#include "platform/console.h"
#include "platform/file_services.h"
#include "viewer/far_lines.h"
#include "viewer/file_change.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// The position after the line that starts at pos: at most 80 characters, then
// a line end (CR, LF, CR LF or LF CR) when one follows.
int EndOfLine(const uint8_t* bytes, int pos, int end) {
    int col = 1;
    while (pos <= end && !IsLineEnd(bytes[pos]) && col <= kLineChars) {
        ++pos;
        ++col;
    }
    if (pos <= end && IsLineEnd(bytes[pos])) {
        const uint8_t other = bytes[pos] == kLf ? kCr : kLf;
        pos += (pos + 1 <= end && bytes[pos + 1] == other) ? 2 : 1;
    }
    return pos;
}

// How many lines the raw window bytes give, counting no further than limit.
int CountLines(const uint8_t* bytes, int end, int limit) {
    int pos = 1, lines = 0;
    while (pos <= end && lines < limit) {
        pos = EndOfLine(bytes, pos, end);
        ++lines;
    }
    return lines;
}

uint8_t* SpareBuffer() {
    return viewer.textBuffer == viewer.windowBuffers[0] ? viewer.windowBuffers[1] : viewer.windowBuffers[0];
}

void ResetWindowState() {
    viewer.windowOffset = 0;
    viewer.windowEnd = 0;
    viewer.lineCount = 0;
    viewer.bottomLineNumber = 0;
    viewer.bottomLine = 0;
    viewer.highestLineSeen = 0;
    std::fill(std::begin(viewer.checkpointTable), std::end(viewer.checkpointTable), 0);
    viewer.windowFirstLine = 1;
    ResetFarLines();
}

}  // namespace

void OpenViewedFile(const std::string& dir, const std::string& name, bool& ok) {
    OpenForReading(viewer.viewedFile, dir + name);
    ok = TakeIoError() == 0;
    ResetWindowState();
    if (ok) {
        viewer.fileSize = FileSizeOf(viewer.viewedFile);
        viewer.totalLines = -1;
        viewer.fileOpen = true;
        ClearWindow();
        PackedDateTime time = 0;
        FileTimeOf(viewer.viewedFile, time);
        viewer.fileDateText = DosError == 0 ? FormatFileDate(time) : "?\?-?\?-?\?\?\?";
        // What the viewer knows of the file from now on, until it looks again.
        FileFacts facts;
        if (Files().Facts(viewer.viewedFile.fd, facts) != 0) facts.size = viewer.fileSize;
        MarkOpenedFile(facts);
    } else {
        viewer.fileSize = 0;
        viewer.totalLines = 0;
        viewer.fileOpen = false;
        ClearWindow();
    }
}

void CloseViewedFile() {
    if (!viewer.fileOpen) return;
    CloseFile(viewer.viewedFile);
    viewer.fileOpen = false;
}

bool LoadWindow(int64_t offset, bool& ok, int64_t firstLine, int minLines) {
    uint8_t* spare = SpareBuffer();
    // The file ends at the size it had when opened (or where a read found its end).
    const int64_t left = std::max<int64_t>(0, viewer.fileSize - offset);
    const size_t want = static_cast<size_t>(std::min<int64_t>(kWindowBytes, left));
    size_t got = 0;
    SeekTo(viewer.viewedFile, offset);
    ReadBlock(viewer.viewedFile, spare + 1, want, got);
    if (TakeIoError() != 0) {
        ok = false;
        return false;
    }
    if (got < want) FileFoundShorter(offset + static_cast<int64_t>(got));
    KeepTailAfterFirstWindow(spare + 1, offset, got);
    // A window that no longer holds the lines the caller needs (the file shrank
    // under the viewer) is no better than a failed read.
    // A full window always holds kMaxLines lines; only a short one needs counting.
    if (minLines > 0 && got < kWindowBytes && CountLines(spare, static_cast<int>(got), minLines) < minLines) {
        ok = false;
        return false;
    }
    viewer.textBuffer = spare;
    viewer.bytesInWindow = static_cast<uint16_t>(got);
    viewer.windowEnd = static_cast<uint16_t>(got);
    viewer.windowOffset = offset;
    ok = true;
    BuildLineTable(firstLine);
    BlankControlChars();
    AssertLineTableInvariants();
    return true;
}

void LoadWindow(int64_t offset, bool& ok, int64_t firstLine) { LoadWindow(offset, ok, firstLine, 0); }

void BuildLineTable(int64_t firstLine) {
    const uint8_t* bytes = viewer.textBuffer;
    const int end = viewer.windowEnd;
    int pos = 1;
    int i = 1;
    int64_t n = firstLine;
    viewer.windowFirstLine = firstLine;
    while (pos <= end && i <= kMaxLines) {
        LineEntry& entry = viewer.lineTable[i];
        entry.first = static_cast<uint16_t>(pos);
        pos = EndOfLine(bytes, pos, end);
        entry.last = static_cast<uint16_t>(pos - 1);
        if (n % kPageLines == 0) {
            const int64_t k = n / kPageLines;
            if (k >= 1 && k <= kCheckpoints && viewer.checkpointTable[k] == 0) {
                viewer.checkpointTable[k] = viewer.windowOffset + entry.first - 1;
            }
        }
        ++i;
        ++n;
    }
    viewer.lineCount = static_cast<uint16_t>(i - 1);
    const int64_t lastNumber = n - 1;
    if (lastNumber > viewer.highestLineSeen && lastNumber / kPageLines <= kCheckpoints) {
        viewer.highestLineSeen = lastNumber;
    }
    RecordWindowFarLines();
}

void BlankControlChars() {
    if (viewer.lineCount == 0) return;
    uint8_t* bytes = viewer.textBuffer;
    const int last = viewer.lineTable[viewer.lineCount].last;
    for (int p = 1; p <= last; ++p) {
        if (bytes[p] < 32) bytes[p] = 0;
    }
}

std::string FormatFileDate(PackedDateTime time) {
    DateTime dt;
    UnpackDateTime(time, dt);
    char text[32];
    std::snprintf(text, sizeof text, "%2d-%02d-%d", dt.day, dt.month, dt.year);
    return text;
}

void FileFoundShorter(int64_t end) {
    // A read at or past the end says only that the file ends there or before.
    FileFacts facts;
    if (viewer.fileOpen && Files().Facts(viewer.viewedFile.fd, facts) == 0 && facts.size < end) end = facts.size;
    if (end >= viewer.fileSize) return;
    viewer.fileSize = end;
    for (int k = 1; k <= kCheckpoints; ++k) {
        if (viewer.checkpointTable[k] < end) continue;
        std::fill(viewer.checkpointTable + k, std::end(viewer.checkpointTable), 0);
        viewer.highestLineSeen = std::min<int64_t>(viewer.highestLineSeen, int64_t{kPageLines} * k - 1);
        break;
    }
    ForgetFarLinesFrom(end);
}

bool WindowHoldsFileEnd() {
    if (viewer.lineCount == 0) return viewer.windowOffset + viewer.windowEnd >= viewer.fileSize;
    return viewer.windowOffset + viewer.lineTable[viewer.lineCount].last >= viewer.fileSize;
}

}  // namespace lorvan
