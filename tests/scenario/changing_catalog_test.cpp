// End on a catalog that changes while its lines are counted, with the
// threads that count ahead and without: rewritten in place with NUL bytes,
// and truncated, each change made when a read first reaches a place in the
// file, wherever the threads are then. Either way End shows a page or says
// the file could not be read; the program never hangs (a watchdog ends the
// test); the keys after it work; and a later End shows the file's new end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/changing_files.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/small_survey.h"
#include "support/text_files.h"

namespace lorvan::test {
namespace {

const std::string kEndFailed = " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden.";
const std::string kReadAheadFailed = " File kon verderop niet gelezen worden.";

// Ends the test program when a run takes longer than it could without hanging.
class Watchdog {
public:
    explicit Watchdog(int seconds) : thread_([this, seconds] {
        for (int tenths = 0; tenths < 10 * seconds; ++tenths) {
            if (done_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fputs("the program hung: no key was taken for too long\n", stderr);
        std::abort();
    }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct EndRun {
    ScenarioResult result;
    std::vector<std::string> messages;  // but the quit question
    std::vector<int64_t> titles;        // the title's number at the last wait after each key
};

EndRun RunWithChange(const TempDir& dir, ChangingFiles& files, const std::vector<ScriptStep>& keys) {
    EndRun run;
    MessageRecorder recorder(true);
    BackendProbes probes;
    probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t taken) {
        recorder.Note(view);
        run.titles.resize(taken + 1, -1);
        run.titles[taken] = TitleNumber(*view.cells);
    };
    ProgramOptions options;
    options.fileServices = &files;
    const Watchdog watchdog(60);
    run.result = RunScenario(dir.path(), keys, probes, 3, options);
    for (const std::string& message : recorder.messages) {
        if (message.find("Zeker weten?") == std::string::npos) run.messages.push_back(message);
    }
    return run;
}

// The keys: End, Home, End, then the quit question answered.
constexpr size_t kFirstEnd = 1, kHomeKey = 2, kSecondEnd = 3;

class ChangingCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = NumberedLines(400000, "regel ");
        size_ = static_cast<int64_t>(text_.size());
    }
    // Writes the catalog, runs End, Home and End, and quits; `change` is made
    // when a read first reaches `triggerAt`.
    EndRun EndTwice(int threads, int64_t triggerAt, const std::function<void(const std::string&)>& change) {
        const SmallSurvey survey(65536, 4, threads);
        dir_.Write("VORDANE.VDN", text_);
        ChangingFiles files;
        const std::string path = dir_.Path("VORDANE.VDN");
        files.ChangeWhenRead(triggerAt, [&] { change(path); });
        EndRun run = RunWithChange(dir_, files, Steps({kEnd, kHome, kEnd}) + Quit());
        EXPECT_TRUE(files.changed());
        // The program ends as the user asked; End showed a page or said the
        // file could not be read; Home came back to the first page.
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);
        for (const std::string& message : run.messages) {
            EXPECT_TRUE(message == kEndFailed || message == kReadAheadFailed) << message;
        }
        EXPECT_GE(run.titles.size(), kSecondEnd + 1);
        if (run.titles.size() > kHomeKey) {
            EXPECT_EQ(23, run.titles[kHomeKey]);
        }
        return run;
    }
    int64_t LinesOfTheFirst(int64_t bytes) const {
        return static_cast<int64_t>(SplitWhole(text_.substr(0, static_cast<size_t>(bytes))).size());
    }
    std::string text_;
    int64_t size_ = 0;
    TempDir dir_;
};

TEST_F(ChangingCatalogTest, RewrittenInPlaceWithNulBytesWhileEndCounts) {
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EndTwice(threads, size_ * 2 / 5, [&](const std::string& path) {
            const int fd = open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const std::string nul(static_cast<size_t>(size_ * 2 / 5), '\0');
            ASSERT_EQ(static_cast<ssize_t>(nul.size()), pwrite(fd, nul.data(), nul.size(), size_ * 3 / 10));
            close(fd);
        });
    }
}

TEST_F(ChangingCatalogTest, TruncatedAheadOfTheCount) {
    const int64_t newSize = size_ * 3 / 10 + 17;
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const EndRun run = EndTwice(threads, size_ / 5, [&](const std::string& path) {
            ASSERT_EQ(0, truncate(path.c_str(), newSize));
        });
        // The count reaches the new end as it is: End shows it, at once.
        EXPECT_TRUE(run.messages.empty());
        ASSERT_GT(run.titles.size(), kSecondEnd);
        EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kFirstEnd]);
        EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kSecondEnd]);
    }
}

TEST_F(ChangingCatalogTest, TruncatedBehindTheCount) {
    const int64_t newSize = size_ * 3 / 10 + 17;
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const EndRun run = EndTwice(threads, size_ * 2 / 5, [&](const std::string& path) {
            ASSERT_EQ(0, truncate(path.c_str(), newSize));
        });
        // The count had gone past the new end: End says so (the threads'
        // count may yet have stood before it: then End shows it), and the
        // next End finds the new end.
        ASSERT_GT(run.titles.size(), kSecondEnd);
        if (threads == 0 || !run.messages.empty()) {
            EXPECT_EQ(std::vector<std::string>({kReadAheadFailed, kEndFailed}), run.messages);
        } else {
            EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kFirstEnd]);
        }
        EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kSecondEnd]);
    }
}

}  // namespace
}  // namespace lorvan::test
