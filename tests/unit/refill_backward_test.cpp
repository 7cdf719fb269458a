// The reload behind the page at the line where the window at the start of the
// file stops serving it: a bottom line up to 207 is served by the window
// from line 1, line 208 by the window from checkpoint 1 (line 23); the page
// stays where it was, in the new window, whose checkpoint lies 185 to 207
// lines before it.
#include <gtest/gtest.h>

#include "support/viewer_driver.h"
#include "viewer/paging.h"

namespace lorvan::test {
namespace {

using RefillBackwardTest = ViewerDriver;

TEST_F(RefillBackwardTest, TheReloadEntryLineIsTheLastTheFirstWindowServes) {
    struct Case {
        int64_t bottom;         // the page's bottom line, at entry 8 of a window from line bottom - 7
        int64_t windowFirst;    // the window the reload loads
        int entry;              // the bottom line's entry in it
    };
    const Case cases[] = {{206, 1, 206}, {207, 1, 207}, {208, 23, 186}, {229, 23, 207}, {230, 46, 185}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bottom);
        Start(NumberedLines(3000));
        // Lines 1 to 230 seen, so checkpoints 1 to 10 exist.
        ASSERT_EQ(Offset(23), viewer.checkpointTable[1]);
        const int64_t first = c.bottom - 7;
        bool ok = false;
        LoadWindow(Offset(first), ok, first);
        ASSERT_TRUE(ok);
        viewer.bottomLine = 8;
        viewer.bottomLineNumber = c.bottom;
        RefillBackward();
        EXPECT_EQ(c.windowFirst, viewer.windowFirstLine);
        EXPECT_EQ(Offset(c.windowFirst), viewer.windowOffset);
        EXPECT_EQ(c.entry, viewer.bottomLine);
        EXPECT_EQ(c.bottom, viewer.bottomLineNumber);
        EXPECT_EQ(Offset(c.bottom), viewer.windowOffset + viewer.lineTable[viewer.bottomLine].first - 1);
    }
}

}  // namespace
}  // namespace lorvan::test
