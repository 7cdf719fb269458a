// Model check of paging: random catalogs and random sequences of the paging
// keys, run as the whole program on the scripted console. After every key the
// text rows must be the lines that a simple splitter of the whole file gives for
// the number on the title line, the window must agree with the page, and a
// failed read must show its message, leave the page alone and be retried.
// LORVAN_MODEL_SCALE (default 1) scales the number of key sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/scripted_backend.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

// Random catalogs with an exact number of screen lines.
struct CatalogShape {
    int lines = 0;
    int longPercent = 3;     // text lines of 81 to 400 characters
    int controlPercent = 1;  // bytes below 32 other than CR and LF
    int eightyPercent = 0;   // extra text lines of exactly 80 characters
    bool finalLineEnd = true;
    int endStyle = -1;       // index into kLineEnds, -1 = mixed
};

const char* const kLineEnds[] = {"\n", "\r", "\r\n", "\n\r"};
const char kControls[] = {0, 1, 7, 9, 9, 9, 12, 26, 27, 31};

int Pieces(int length) { return length == 0 ? 1 : (length + 79) / 80; }

// Mostly short text lines; some empty, some of 79, 80 or 81 characters, some long.
int TextLineLength(const std::function<int(int)>& below, const CatalogShape& shape) {
    if (below(100) < shape.eightyPercent) return 80;
    const int roll = below(100);
    if (roll < 8) return 0;
    if (roll < 12) return 80;
    if (roll < 15) return 79;
    if (roll < 18) return 81;
    if (roll < 18 + shape.longPercent) return 81 + below(320);
    return 1 + below(78);
}

std::string MakeCatalog(std::mt19937_64& rng, const CatalogShape& shape) {
    const std::function<int(int)> below = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    std::string bytes;
    std::string previousEnd = "\r\n";
    for (int pieces = 0; pieces < shape.lines;) {
        int length = std::min(TextLineLength(below, shape), 80 * (shape.lines - pieces));
        const bool last = pieces + Pieces(length) == shape.lines;
        if (last && !shape.finalLineEnd && length == 0) length = 1;
        for (int i = 0; i < length; ++i) {
            if (below(100) < shape.controlPercent) {
                bytes += kControls[below(sizeof kControls)];
            } else {
                bytes += static_cast<char>(below(8) == 0 ? 127 + below(129) : 32 + below(95));
            }
        }
        pieces += Pieces(length);
        if (last && !shape.finalLineEnd) break;
        std::string end = kLineEnds[shape.endStyle >= 0 ? shape.endStyle : below(4)];
        // After a lone CR (or LF) an empty line's end must not start with the
        // other byte, or the two would pair up into one line end.
        if (length == 0 && previousEnd.size() == 1 && end[0] != previousEnd[0]) end = previousEnd;
        bytes += end;
        previousEnd = end;
    }
    return bytes;
}

// The paging keys and what each does to the page from bottom line n of a file of t
// lines, while the window is in its ordinary place around the page.
enum class Key { Up, Down, PgUp, PgDn, Home, End };
const char* const kKeyNames[] = {"Up", "Down", "PgUp", "PgDn", "Home", "End"};
const KeyEvent kKeyEvents[] = {kUp, kDown, kPgUp, kPgDn, kHome, kEnd};

struct Move {
    int64_t bottom;
    bool refused;
};

Move ExpectedMove(Key key, int64_t n, int64_t t) {
    const bool atTop = n <= 23, atEnd = n >= t;
    switch (key) {
    case Key::Up: return atTop ? Move{n, true} : Move{n - 1, false};
    case Key::Down: return atEnd ? Move{n, true} : Move{n + 1, false};
    case Key::PgUp: return atTop ? Move{n, true} : Move{std::max<int64_t>(n - 23, 23), false};
    case Key::PgDn: return atEnd ? Move{n, true} : Move{std::min(n + 23, t), false};
    case Key::Home: return atTop ? Move{n, true} : Move{23, false};
    case Key::End: return atEnd ? Move{n, true} : Move{t, false};
    }
    return {n, true};
}

const std::string kForwardFailed = " File kon verderop niet gelezen worden.";
const std::string kBackwardFailed = " File kon terug niet gelezen worden.";
const std::string kHomeFailed = " File kon niet gelezen worden. Home kan niet uitgevoerd worden.";
const std::string kFirstEndFailed = " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden.";
const std::string kEndFailed = " File kon verderop niet gelezen worden. End kan niet uitgevoerd worden.";

// A row for a failure message: bytes outside ASCII as \xNN.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : WithoutTrailingBlanks(text)) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 32 && b < 127) {
            out += c;
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += std::string("\\x") + kHex[b >> 4] + kHex[b & 15];
        }
    }
    return out;
}

struct PageSnapshot {
    int64_t bottom = 0;
    int64_t windowOffset = 0;
    int bells = 0;
    uint64_t reads = 0, faults = 0;
    bool ordinary = true;  // the window lies around the page as paging leaves it
};

// One run of the program over one catalog with one key sequence.
class ModelRun {
public:
    ModelRun(const std::vector<SplitLine>& lines, std::vector<Key> keys, uint64_t seed, int faultPercent,
             bool lineByLine)
        : lines_(lines), total_(static_cast<int64_t>(lines.size())), keys_(std::move(keys)),
          faultRng_(seed), faultPercent_(faultPercent), lineByLine_(lineByLine) {}

    // Empty when every key did what it should; otherwise what went wrong first.
    std::string Run(const std::string& dir) {
        std::vector<ScriptStep> script;
        for (Key k : keys_) script.push_back(ScriptStep{kKeyEvents[static_cast<int>(k)], 0});
        script = script + Quit();
        const FaultScope faultScope;
        Faults().fails = [this](FileOp op, uint64_t) {
            if (!armed_ || op == FileOp::Open) return false;
            const bool fail = static_cast<int>(faultRng_() % 100) < faultPercent_;
            faults_ += fail;
            return fail;
        };
        BackendProbes probes;
        probes.onKey = [this](const ScriptedBackend& backend, const ConsoleView& view, size_t taken) {
            OnKey(backend, view, taken);
        };
        probes.onWait = [this](const ScriptedBackend&, const ConsoleView& view, size_t) { messages_.Note(view); };
        const ScenarioResult result =
            RunScenario(dir, script, probes, 3, ProgramOptions{lineByLine_ ? WalkLineByLine : WalkInBlocks});
        if (problem_.empty() && (result.exitCode != 0 || result.broke || result.scriptExhausted)) {
            problem_ = "the program did not end by the quit question";
        }
        return problem_;
    }

private:
    void OnKey(const ScriptedBackend& backend, const ConsoleView& view, size_t taken) {
        if (!problem_.empty() || taken > keys_.size()) return;
        if (taken == 0) {
            CheckStartup(view);
        } else {
            CheckKey(taken - 1, backend, view);
        }
        armed_ = taken < keys_.size() && faultPercent_ > 0;
        Snapshot(backend);
    }

    void Fail(const std::string& what) {
        if (problem_.empty()) problem_ = what;
    }

    std::string At(size_t k) const {
        return "after key " + std::to_string(k + 1) + " (" + kKeyNames[static_cast<int>(keys_[k])] +
               " from line " + std::to_string(before_.bottom) + "): ";
    }

    // The title's number, or -1 when columns 72-79 hold something else.
    static int64_t TitleNumber(const ConsoleView& view) {
        if (ScreenText(*view.cells, 1, 72, 80).empty()) return 0;  // an empty file never shows a number
        return test::TitleNumber(*view.cells);
    }

    // Rows 2-24 against the splitter's lines ending at the title's number, and
    // the window's lines against the splitter's.
    void CheckPage(const ConsoleView& view, const std::string& at) {
        const int64_t n = TitleNumber(view);
        if (n < 0 || n > total_ || (total_ >= 23 && n < 23) || (total_ < 23 && n != total_)) {
            return Fail(at + "title number '" + ScreenRow(*view.cells, 1).substr(71, 8) + "' of a file of " +
                        std::to_string(total_) + " lines");
        }
        const int64_t top = std::max<int64_t>(1, n - 22);
        for (int row = 2; row <= 24; ++row) {
            const int64_t line = top + row - 2;
            std::string expected = line <= n ? lines_[line - 1].shown : "";
            expected.resize(80, ' ');
            if (ScreenRow(*view.cells, row) != expected) {
                return Fail(at + "row " + std::to_string(row) + " shows '" + Printable(ScreenRow(*view.cells, row)) +
                            "', line " + std::to_string(line) + " is '" + Printable(expected) + "'");
            }
            // An empty file never draws a page: its rows keep the start-up colours.
            for (int c = 1; c <= 80 && total_ > 0; ++c) {
                if ((*view.cells)[CellOffset(c, row) + 1] != 0x17) {
                    return Fail(at + "row " + std::to_string(row) + " is not all in the normal colours");
                }
            }
        }
        if (viewer.bottomLineNumber != n) {
            return Fail(at + "bottomLineNumber " + std::to_string(viewer.bottomLineNumber) +
                        " but the title shows " + std::to_string(n));
        }
        if (total_ == 0) return;
        if (viewer.bottomLine > viewer.lineCount || viewer.bottomLine < 1 || viewer.bottomLine > n) {
            return Fail(at + "bottomLine " + std::to_string(viewer.bottomLine) + " with lineCount " +
                        std::to_string(viewer.lineCount) + " at line " + std::to_string(n));
        }
        const int64_t first = n - viewer.bottomLine + 1;
        const int64_t last = first + viewer.lineCount - 1;
        if (last > total_ || (last < total_ && viewer.lineCount != 230)) {
            return Fail(at + "the window of lines " + std::to_string(first) + ".." + std::to_string(last) +
                        " in a file of " + std::to_string(total_));
        }
        for (int j = 1; j <= viewer.lineCount; ++j) {
            const SplitLine& line = lines_[first + j - 2];
            const LineEntry& entry = viewer.lineTable[j];
            if (viewer.windowOffset + entry.first - 1 != line.start || viewer.windowOffset + entry.last != line.end) {
                return Fail(at + "window entry " + std::to_string(j) + " (offset " +
                            std::to_string(viewer.windowOffset) + ") is not line " + std::to_string(first + j - 1) +
                            " (bottomLine " + std::to_string(viewer.bottomLine) + ")");
            }
        }
        if (viewer.totalLines != -1 && viewer.totalLines != total_) {
            return Fail(at + "totalLines " + std::to_string(viewer.totalLines));
        }
    }

    // Paging leaves the window with a page's worth of lines on either side of
    // the page, unless it reaches an end of the file; then every key moves by
    // exactly its amount.
    bool Ordinary() const {
        if (total_ == 0) return true;
        const int64_t first = viewer.bottomLineNumber - viewer.bottomLine + 1;
        const bool holdsStart = first == 1, holdsEnd = first + viewer.lineCount - 1 == total_;
        return (holdsStart || viewer.bottomLine >= 46) && (holdsEnd || viewer.lineCount - viewer.bottomLine >= 23);
    }

    void CheckStartup(const ConsoleView& view) {
        CheckPage(view, "at start-up: ");
        if (!messages_.messages.empty()) Fail("at start-up: message '" + messages_.messages[0] + "'");
        if (problem_.empty() && viewer.bottomLineNumber != std::min<int64_t>(total_, 23)) {
            Fail("at start-up: the first page ends at line " + std::to_string(viewer.bottomLineNumber));
        }
    }

    void CheckKey(size_t k, const ScriptedBackend& backend, const ConsoleView& view) {
        const std::string at = At(k);
        const Key key = keys_[k];
        std::vector<std::string> messages;
        messages.swap(messages_.messages);
        CheckPage(view, at);
        if (!problem_.empty()) return;
        const int64_t n = viewer.bottomLineNumber;
        const bool rang = backend.bells > before_.bells;
        const bool faulted = faults_ > before_.faults;
        everFaulted_ = everFaulted_ || faulted;

        // Messages: exactly those of the failing reload, and only after a failed read.
        const std::string& expected = key == Key::Down || key == Key::PgDn ? kForwardFailed
                                      : key == Key::Up || key == Key::PgUp ? kBackwardFailed
                                      : key == Key::Home                   ? kHomeFailed
                                      : endKnown_                          ? kEndFailed
                                                                           : kFirstEndFailed;
        const bool failed = !messages.empty();
        if (failed && !faulted) return Fail(at + "message '" + messages[0] + "' without a failed read");
        if (faulted && !failed) return Fail(at + "a read failed and no message was shown");
        if (failed) {
            const bool endWithRefill = key == Key::End && messages.size() == 2 && messages[0] == kForwardFailed;
            if (messages.back() != expected || (messages.size() > 1 && !endWithRefill)) {
                std::string all;
                for (const std::string& m : messages) all += "'" + m + "' ";
                return Fail(at + "messages " + all + "instead of '" + expected + "'");
            }
            if (rang) return Fail(at + "a failed read also rang the refusal bell");
        }

        // Where the page went. A failed reload leaves window and page as they
        // were; only when a walk to the end failed after it had left its window
        // and that window could not be read again either does the page stay
        // where the walk stopped.
        const bool jump = key == Key::Home || key == Key::End;
        const bool walkStranded = key == Key::End && faults_ - before_.faults >= 2 && n >= before_.bottom;
        if (failed && viewer.windowOffset != before_.windowOffset && !walkStranded) {
            return Fail(at + "the window moved although its reload failed (" +
                        std::to_string(faults_ - before_.faults) + " failed reads, page at " + std::to_string(n) + ")");
        }
        if (failed && jump) {
            if (n != before_.bottom && !walkStranded) {
                return Fail(at + "the page moved to " + std::to_string(n) + " after a failure");
            }
        } else if (before_.ordinary) {
            const Move move = ExpectedMove(key, before_.bottom, total_);
            if (n != move.bottom || rang != move.refused) {
                return Fail(at + "the page ends at " + std::to_string(n) + (rang ? " with" : " without") +
                            " the bell; expected " + std::to_string(move.bottom) +
                            (move.refused ? " with" : " without") + " the bell");
            }
        } else if (rang) {
            if (n != before_.bottom) return Fail(at + "a refused key moved the page");
        } else {
            // After a failed reload the window may lie off its ordinary place:
            // the page moves in the right direction by at most its amount.
            const int64_t b = before_.bottom;
            const bool ok = key == Key::Up     ? n == b - 1
                            : key == Key::Down ? n == b + 1
                            : key == Key::PgUp ? n < b && n >= b - 23 && n >= std::min<int64_t>(23, total_)
                            : key == Key::PgDn ? n > b && n <= std::min(b + 23, total_)
                            : key == Key::Home ? n == std::min<int64_t>(23, total_)
                                               : n == total_;
            // At an end of the window that is no end of the file the key first
            // tries the reload again; when that fails the page stays.
            const bool retryFailed = failed && n == b;
            if (!ok && !retryFailed) {
                return Fail(at + "the page ends at " + std::to_string(n) + " (window off its place)");
            }
        }

        // A reload that failed is tried again by the next key that moves the same way.
        const bool sameWay = (lastFailure_ == Key::Down || lastFailure_ == Key::PgDn)
                                 ? key == Key::Down || key == Key::PgDn
                                 : key == lastFailure_ || (lastFailure_ == Key::PgUp && key == Key::Up) ||
                                       (lastFailure_ == Key::Up && key == Key::PgUp);
        if (lastFailed_ && sameWay && !rang && !faulted && Faults().reads == before_.reads) {
            return Fail(at + "the reload that failed on the key before was not tried again");
        }
        lastFailed_ = failed;
        lastFailure_ = key;

        if (key == Key::End && !failed && !rang) endKnown_ = true;
        if (endKnown_ && viewer.totalLines != total_) return Fail(at + "End did not learn the number of lines");
        if (!everFaulted_ && !Ordinary()) {
            return Fail(at + "the window is off its place (bottomLine " + std::to_string(viewer.bottomLine) +
                        ", lineCount " + std::to_string(viewer.lineCount) + ")");
        }
    }

    void Snapshot(const ScriptedBackend& backend) {
        before_.bottom = viewer.bottomLineNumber;
        before_.windowOffset = viewer.windowOffset;
        before_.bells = backend.bells;
        before_.reads = Faults().reads;
        before_.faults = faults_;
        before_.ordinary = Ordinary();
    }

    const std::vector<SplitLine>& lines_;
    const int64_t total_;
    const std::vector<Key> keys_;
    std::mt19937_64 faultRng_;
    const int faultPercent_;
    const bool lineByLine_;  // End walks line by line instead of counting in blocks
    MessageRecorder messages_{true};  // every message shown: row 25 other than the key bar
    bool armed_ = false;
    uint64_t faults_ = 0;
    bool everFaulted_ = false;
    bool endKnown_ = false;
    bool lastFailed_ = false;
    Key lastFailure_ = Key::Up;
    PageSnapshot before_;
    std::string problem_;
};

// Key sequences in runs of one key, so that a walk gets somewhere in a big file.
std::vector<Key> MakeKeys(std::mt19937_64& rng, int count, int longestRun) {
    static const Key kWeighted[] = {Key::PgDn, Key::PgDn, Key::PgDn, Key::PgDn, Key::Down, Key::Down, Key::Down,
                                    Key::PgUp, Key::PgUp, Key::PgUp, Key::Up,   Key::Up,   Key::Up,   Key::End,
                                    Key::End,  Key::Home};
    std::vector<Key> keys;
    while (static_cast<int>(keys.size()) < count) {
        const Key key = kWeighted[rng() % std::size(kWeighted)];
        const int run = rng() % 2 ? 1 : 1 + static_cast<int>(rng() % longestRun);
        for (int i = 0; i < run && static_cast<int>(keys.size()) < count; ++i) keys.push_back(key);
    }
    return keys;
}

struct CheckPlan {
    std::vector<CatalogShape> shapes;
    int sequencesPerFile = 10;
    int keysPerSequence = 40;
    int longestRun = 10;
};

std::string Describe(const CatalogShape& s, uint64_t seed) {
    static const char* const kEndNames[] = {"LF", "CR", "CR LF", "LF CR"};
    return "file seed " + std::to_string(seed) + " (" + std::to_string(s.lines) + " lines, ends " +
           (s.endStyle < 0 ? "mixed" : kEndNames[s.endStyle]) + ", " + std::to_string(s.longPercent) +
           "% long, " + std::to_string(s.eightyPercent) + "% of 80, " + std::to_string(s.controlPercent) +
           "% control bytes" +
           (s.finalLineEnd ? "" : ", no final line end") + ")";
}

void CheckCatalogs(const CheckPlan& plan, uint64_t baseSeed) {
    const int sequences = std::max(1, static_cast<int>(plan.sequencesPerFile * ModelScale() + 0.5));
    int failures = 0;
    for (size_t f = 0; f < plan.shapes.size(); ++f) {
        const uint64_t fileSeed = baseSeed + f;
        std::mt19937_64 rng(fileSeed);
        const std::string bytes = MakeCatalog(rng, plan.shapes[f]);
        const std::vector<SplitLine> lines = SplitWhole(bytes);
        ASSERT_EQ(plan.shapes[f].lines, static_cast<int>(lines.size())) << Describe(plan.shapes[f], fileSeed);
        TempDir dir;
        dir.Write("VORDANE.VDN", bytes);
        for (int s = 0; s < sequences; ++s) {
            const uint64_t seed = fileSeed * 1000 + s;
            std::mt19937_64 keyRng(seed);
            const std::vector<Key> keys = MakeKeys(keyRng, plan.keysPerSequence, plan.longestRun);
            static const int kFaultPercents[] = {0, 0, 10, 40};
            const int faultPercent = kFaultPercents[s % 4];
            const bool lineByLine = s % 3 == 2;
            const std::string problem = ModelRun(lines, keys, seed, faultPercent, lineByLine).Run(dir.path());
            if (problem.empty()) continue;
            if (++failures <= 5) {
                std::string keyNames;
                for (Key k : keys) keyNames += std::string(kKeyNames[static_cast<int>(k)]) + " ";
                ADD_FAILURE() << Describe(plan.shapes[f], fileSeed) << ", key seed " << seed << ", "
                              << faultPercent << "% failing reads" << (lineByLine ? ", walking line by line" : "")
                              << "\n  " << problem << "\n  keys: " << keyNames;
            }
        }
    }
    EXPECT_EQ(0, failures) << "key sequences that went wrong";
}

// Shapes for a set of line counts, each with a varying mix of features.
std::vector<CatalogShape> ShapesFor(const std::vector<int>& counts, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<CatalogShape> shapes;
    for (int lines : counts) {
        CatalogShape s;
        s.lines = lines;
        s.longPercent = static_cast<int>(rng() % 4) * 3;
        s.controlPercent = static_cast<int>(rng() % 3) * 2;
        s.eightyPercent = static_cast<int>(rng() % 4) * 20;
        s.finalLineEnd = rng() % 3 != 0;
        s.endStyle = rng() % 2 ? -1 : static_cast<int>(rng() % 4);
        shapes.push_back(s);
    }
    return shapes;
}

TEST(ModelCheckTest, ShortAndEmptyCatalogs) {
    const std::vector<int> counts = {0, 0, 1, 1, 2, 10, 10, 22, 23, 24, 30, 30, 45, 46, 47, 69};
    CheckCatalogs({ShapesFor(counts, 11), 40, 30, 4}, 1000);
}

// Windows of 230 lines: reloads ahead at 207, behind at 46, the last window.
TEST(ModelCheckTest, CatalogsAroundTheWindowSize) {
    std::vector<int> counts = {206, 207, 208, 229, 230, 231, 252, 253, 254, 276, 390, 391, 413};
    std::mt19937_64 rng(12);
    for (int i = 0; i < 24; ++i) counts.push_back(100 + static_cast<int>(rng() % 900));
    CheckCatalogs({ShapesFor(counts, 13), 30, 60, 12}, 2000);
}

TEST(ModelCheckTest, ThousandsOfLines) {
    CheckCatalogs({ShapesFor({3000, 3000, 3000, 2999, 4601, 5000}, 14), 60, 80, 25}, 3000);
}

// The checkpoints end at line 23,000; past it the far-line table takes over.
TEST(ModelCheckTest, BeyondTheLastCheckpoint) {
    CheckCatalogs({ShapesFor({23000, 23022, 23185, 23186, 23229, 23230, 23252, 30000, 30000, 46000}, 15), 30, 80, 30},
                  4000);
}

TEST(ModelCheckTest, HundredThousandLines) {
    CheckCatalogs({ShapesFor({100000, 100000}, 16), 20, 60, 40}, 5000);
}

// Just past the far-line table's reach at spacing 23 and at 46, so that paging
// back from the end soon needs the entries kept when the spacing doubled.
TEST(ModelCheckTest, FarLinesAtDoubledSpacing) {
    const int reach = static_cast<int>(kCheckpointedLines) + kPageLines * kFarLineEntries;
    CheckCatalogs({ShapesFor({reach + 300, 2 * reach - static_cast<int>(kCheckpointedLines) + 300}, 17), 16, 60, 40},
                  6000);
}

}  // namespace
}  // namespace lorvan::test
