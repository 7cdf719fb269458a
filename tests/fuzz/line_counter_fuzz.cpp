// The block counter and the window's line table are two splitters of the same
// rules: for any bytes, the counter must find every line start the table has.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "viewer/line_counter.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"
#include "shell/program_state.h"

using namespace lorvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/lorvan-fuzz-" + std::to_string(getpid());
    if (size > kWindowBytes) size = kWindowBytes;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);

    ResetProgram(nullptr);
    bool ok = false;
    OpenViewedFile("", path, ok);
    if (!ok) std::abort();
    LoadWindow(0, ok, 1);
    if (!ok) std::abort();
    LineCounter counter;
    counter.Start(0, 1);
    for (int i = 2; i <= viewer.lineCount; ++i) {
        if (!counter.AdvanceTo(i)) std::abort();
        if (counter.offset() != viewer.lineTable[i].first - 1) std::abort();
    }
    // Past the last line of a window that holds the whole file there is no line.
    if (viewer.lineCount < kMaxLines && counter.AdvanceTo(viewer.lineCount + 1)) std::abort();
    CloseViewedFile();
    return 0;
}
