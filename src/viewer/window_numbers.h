// The numbers of the window: at most 20,480 file bytes split into at most 230
// lines (the LineTable), shown 23 at a time. Paging, GoToLine's walk, End and
// the search take their reload points and strides from the table's size and
// the page; every such number is here, once.
#pragma once

#include <cstdint>

#include "lines/line_rules.h"

namespace lorvan {

constexpr int kWindowBytes = 20480;
// The LineTable's size: the most lines a window holds.
constexpr int kMaxLines = 230;
// Text rows of a page; also the spacing of the checkpoints.
constexpr int kPageLines = 23;

// Paging. PgUp goes back two pages, and a reload ahead starts two pages above
// the bottom line, which becomes entry 47.
constexpr int kTwoPages = 2 * kPageLines;                    // 46
constexpr int kReloadBottom = kTwoPages + 1;                 // 47
// The bottom line of a full window that brings a reload ahead; also the
// highest bottom line the window at the start of the file serves.
constexpr int kReloadEntry = kMaxLines - kPageLines;         // 207
// Windows loaded one after another by reloads ahead start this many lines apart.
constexpr int kWindowStride = kReloadEntry - kReloadBottom;  // 160

// End reloads from the checkpoint about this many lines before the last line.
constexpr int kEndLead = kMaxLines - 67;                     // 163

// GoToLine's walk. Its jump ahead puts the bottom line on this entry of the
// window that starts at the last checkpoint at least 67 lines before the
// farthest line seen: at most 22 lines before that line.
constexpr int kJumpBottom = 68;
// The most bytes the walk's stride of lines spans (kMaxLineBytes a line).
constexpr int64_t kWalkStrideBytes = int64_t{kWindowStride} * kMaxLineBytes;  // 13,120

// The search. A move on carries the window's last 47 lines over: its line 184
// becomes line 1 of the next window, so the line numbers grow by 183, and the
// scan resumes L + 1 positions before the new line 46.
constexpr int kSearchCarriedLines = kTwoPages + 1;             // 47
constexpr int kSearchStride = kMaxLines - kSearchCarriedLines;  // 183
constexpr int kSearchCarryFirst = kSearchStride + 1;           // 184
constexpr int kSearchResumeLine = kTwoPages;                   // 46

// What the code relies on between them.
static_assert(kMaxLines * kMaxLineBytes <= kWindowBytes,
              "a window that ends before the file does holds all kMaxLines lines");
static_assert(kWindowStride < kMaxLines && kMaxLines <= 2 * kWindowStride,
              "the walk's next window starts inside this one, and the count on to the "
              "window after it passes this one's last line");
static_assert(kTwoPages < kJumpBottom && kJumpBottom < kReloadEntry,
              "from the jump's bottom line the walk reloads first at kReloadEntry, as from any reload");
static_assert(kSearchStride + kSearchResumeLine <= kMaxLines,
              "the line the next search window resumes at is a line of this window");

}  // namespace lorvan
