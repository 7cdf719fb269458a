// A test with a file of its own open as the viewed file and its window
// loaded, as start-up has them before it draws the first page: the file
// written to a temporary directory of the test, closed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/fresh_program.h"
#include "support/temp_dir.h"
#include "viewer/text_window.h"

namespace lorvan::test {

class LoadedFileTest : public FreshProgramTest {
protected:
    void TearDown() override { CloseViewedFile(); }

    // Writes `bytes` as f.txt, opens it in the program the test started and
    // loads the window from file offset `offset`, the start of line `firstLine`.
    void OpenAndLoad(const std::string& bytes, int64_t offset = 0, int64_t firstLine = 1) {
        dir.Write("f.txt", bytes);
        bool ok = false;
        OpenViewedFile(dir.path(), "f.txt", ok);
        ASSERT_TRUE(ok);
        LoadWindow(offset, ok, firstLine);
        ASSERT_TRUE(ok);
    }

    TempDir dir;
};

}  // namespace lorvan::test
