// The window of at most kWindowBytes file bytes, split into at most kMaxLines
// screen lines of at most 80 characters, with a checkpoint at every
// kPageLines-th line of the file (window_numbers.h).
// A failed load leaves window, tables and bytes exactly as they were.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_files.h"

namespace lorvan {

// Opens dir + name and resets window, lines and checkpoints; clears the window.
void OpenViewedFile(const std::string& dir, const std::string& name, bool& ok);
void CloseViewedFile();
// Loads and indexes the window at offset, whose first line is firstLine.
void LoadWindow(int64_t offset, bool& ok, int64_t firstLine);
// The same, but a window with fewer than minLines lines (the file shrank) fails
// like a read and changes nothing. Returns ok.
bool LoadWindow(int64_t offset, bool& ok, int64_t firstLine, int minLines);
// Splits the raw window into lines and records new checkpoints.
void BuildLineTable(int64_t firstLine);
// Every byte below 32 in the indexed part of the window becomes 0.
void BlankControlChars();
// " 5-03-1980": day with a leading blank, month with a leading zero, full year.
std::string FormatFileDate(PackedDateTime time);

// Whether the window's last line ends at the end of the file.
bool WindowHoldsFileEnd();

// A read found the file ending at `end` (or earlier: at its present size,
// when that is less): fileSize drops there, and the checkpoints and far
// lines of lines that no longer start in the file are forgotten, with the
// lines seen beyond them, so that later moves count them again.
void FileFoundShorter(int64_t end);

}  // namespace lorvan
