// A catalog that changes while it is viewed. Where a command goes past the
// window it holds (End, G, the search, a reload, Home), the viewer looks once
// at the file's size and modification time, reading nothing unless they
// changed. A file that grew keeps what was learned of its lines and forgets
// its end; one that shrank or was rewritten is taken afresh from line 1, the
// page anchored again where it stood. Every number shown afterwards is the
// file's as it is now.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvan {

struct FileFacts;

// Failed: the file's facts, or its first window afresh, could not be read;
// the caller fails as its own read would, and the next look tries again.
enum class FileChange { Unchanged, Grown, Replaced, Failed };

// Where the page goes when the file was shrunk or rewritten: to the line that
// now holds the offset its top line started at (the last page when that is
// past the new end), or to the first page.
enum class PageAnchor { TopLine, FirstPage };

// The file just opened: its size and time are what the viewer knows of it;
// the bytes before its end wait for the first window.
void MarkOpenedFile(const FileFacts& facts);
// The first window after the open keeps the file's last 64 bytes: from its
// own bytes (read at `offset`, `got` of them, before any is blanked) when it
// reaches the end, else by one read.
void KeepTailAfterFirstWindow(const uint8_t* bytes, int64_t offset, size_t got);

// The command about to run may look at the file once; the command loop arms
// the look before each command that moves the page.
void ArmFileLook();

// Looks at the file when a look is due (once a command), and takes in what
// changed: a file that grew gets its new size and its window the new bytes,
// the title its new date; a replaced one is read afresh and its page drawn
// again at `anchor`. Unchanged also when no look was due. Callable in any
// text window; it leaves the one it found.
FileChange LookAtFile(PageAnchor anchor = PageAnchor::TopLine);

// What the search finds when it looks before moving on past its window.
enum class SearchLook {
    Unchanged,  // the window is as it was
    Renewed,    // loaded anew: the file grew into it, or was replaced and the page anchored again
    Failed,     // the look failed: " File kon verderop niet gelezen worden." has been shown
};
// The look of a search run about to move on. When Renewed, `offset` (the
// file offset the scan was to go on from) is where to go on from in the new
// window: the same offset while the window holds it, else the byte before
// the page's top line.
SearchLook LookBeforeSearchMoves(int64_t& offset);

}  // namespace lorvan
