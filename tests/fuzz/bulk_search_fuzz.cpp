// The search that moves on in blocks against the one that moves one window at
// a time, on any catalog and text: the whole program runs a search (Z, the
// text, Return after each hit) once each way, with the file survey in its
// smallest blocks, and every screen and the viewer's state at every wait for
// a key must be the same. The catalog lies in a temporary folder that the
// program takes for its current directory, while the process stays in the
// one it was started in: libFuzzer reads a relative corpus path from there.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "search/search_forward.h"
#include "shell/main_program.h"
#include "support/system_files.h"
#include "viewer/file_survey.h"
#include "viewer/viewer_state.h"

using namespace lorvan;

namespace {

// The system's file services with a folder, held by a handle, standing for
// the current directory.
class FolderAsCurrent final : public test::SystemFiles {
public:
    explicit FolderAsCurrent(const std::string& path)
        : path_(path), handle_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (handle_ < 0) std::abort();
    }
    int Open(int dir, const std::string& name, int& fd) override { return SystemFiles::Open(Here(dir), name, fd); }
    FileServices* ConcurrentReads() override { return System().ConcurrentReads(); }
    int OpenDirectory(int dir, const std::string& name, int& handle) override {
        return SystemFiles::OpenDirectory(Here(dir), name, handle);
    }
    int ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) override {
        return SystemFiles::ListDirectory(Here(dir), name, names);
    }
    int FactsAt(int dir, const std::string& name, FileFacts& facts) override {
        return SystemFiles::FactsAt(Here(dir), name, facts);
    }
    int FreeSpace(int dir, int64_t& bytes) override { return SystemFiles::FreeSpace(Here(dir), bytes); }
    int CurrentDirectory(std::string& path) override {
        path = path_;
        return 0;
    }

private:
    int Here(int dir) const { return dir == kWorkingDirectory ? handle_ : dir; }
    const std::string path_;
    const int handle_;
};

// A catalog from fuzz bytes: mostly a few letters, blanks and line ends, so
// that short texts are found often, and now and then a raw byte.
std::string CatalogOf(const uint8_t* data, size_t size) {
    static const char kBytes[] = {'A', 'B', 'a', 'b', ' ', '\r', '\n'};
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        s += b % 8 < 7 ? kBytes[b % 8] : static_cast<char>(b);
    }
    // Long enough for several windows: the input repeated with a twist.
    std::string catalog = s;
    while (!s.empty() && catalog.size() < 90000) catalog += s + std::string(1 + catalog.size() % 97, 'x') + "\r\n";
    return catalog;
}

std::vector<uint8_t> Snapshot(const ConsoleView& view) {
    std::vector<uint8_t> m(view.cells->begin(), view.cells->end());
    auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        m.insert(m.end(), b, b + n);
    };
    add(&viewer.windowOffset, sizeof viewer.windowOffset);
    add(&viewer.windowFirstLine, sizeof viewer.windowFirstLine);
    add(&viewer.bottomLine, sizeof viewer.bottomLine);
    add(&viewer.bottomLineNumber, sizeof viewer.bottomLineNumber);
    add(&viewer.lineCount, sizeof viewer.lineCount);
    add(&viewer.highestLineSeen, sizeof viewer.highestLineSeen);
    add(&viewer.farthestLineSeen, sizeof viewer.farthestLineSeen);
    add(viewer.checkpointTable, sizeof viewer.checkpointTable);
    add(&viewer.farLines, sizeof viewer.farLines);
    return m;
}

std::vector<std::vector<uint8_t>> Run(const std::vector<ScriptStep>& script, SearchMove move, FileServices& files) {
    std::vector<std::vector<uint8_t>> moments;
    ScriptedBackend backend(script);
    backend.onWait = [&](const ConsoleView& view, size_t) { moments.push_back(Snapshot(view)); };
    ProgramOptions options;
    options.searchMove = move;
    options.fileServices = &files;
    options.countBlockBytes = LineSurvey::kMinBlockBytes;
    try {
        RunLorvan(&backend, options);
    } catch (const ScriptExhausted&) {
    }
    return moments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char made[] = "/tmp/lorvan-search-fuzz-XXXXXX";
    static const std::string dir = [] {
        if (mkdtemp(made) == nullptr) std::abort();
        // The folder goes when the run ends.
        std::atexit([] {
            std::remove((std::string(made) + "/VORDANE.VDN").c_str());
            rmdir(made);
        });
        return std::string(made);
    }();
    if (size < 2) return 0;
    // The first byte says how long the text is and how the file ends; the
    // text is made of the catalog's letters and blanks, upper-cased as the
    // search stores it.
    const size_t length = 1 + data[0] % 6;
    if (size < 1 + length) return 0;
    std::vector<ScriptStep> script{{KeyEvent{'z', 0}, 0}};
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        static const char kText[] = {'A', 'B', ' ', 'A'};
        text += kText[data[1 + i] % 4];
        script.push_back({KeyEvent{static_cast<uint8_t>(text.back()), 0}, 0});
    }
    for (int i = 0; i < 25; ++i) script.push_back({KeyEvent{13, 0}, 0});
    std::string catalog = CatalogOf(data + 1 + length, std::min<size_t>(size - 1 - length, 4096));
    // The file's end: the catalog's last line end or another one or none,
    // now and then after the text itself, so that a match may end the file.
    static const char* const kEnds[] = {"\r\n", "", "\n", "\r", "\n\r"};
    const int way = data[0] / 6 % 10;
    if (way > 0 && catalog.size() >= 2) {
        catalog.resize(catalog.size() - 2);
        if (way >= 5) catalog += text;
        catalog += kEnds[way % 5];
    }
    FILE* f = std::fopen((dir + "/VORDANE.VDN").c_str(), "wb");
    if (f == nullptr || std::fwrite(catalog.data(), 1, catalog.size(), f) != catalog.size()) std::abort();
    std::fclose(f);
    static FolderAsCurrent files(dir);
    if (Run(script, MoveOneWindow, files) != Run(script, MoveInBlocks, files)) std::abort();
    return 0;
}
