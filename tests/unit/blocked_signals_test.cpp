// The signals the program handles run their handlers on the main thread
// only: a thread made while they are held back starts with them blocked (the
// crashes apart, which a thread still dies of with the terminal put back),
// the maker gets its own mask back, and every thread that counts ahead reads
// the file with them blocked.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "lines/count_pool.h"
#include "lines/line_survey.h"
#include "platform/blocked_signals.h"
#include "support/small_survey.h"
#include "support/system_files.h"
#include "support/viewer_driver.h"

namespace lorvan::test {
namespace {

// The handled signals a test looks at, and the crashes.
constexpr int kHandled[] = {SIGCONT, SIGTSTP, SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

sigset_t MaskNow() {
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

// The signals of the table whose blocking in `mask` is not as `blocked` says.
std::string Astray(const sigset_t& mask, const int* signals, size_t count, bool blocked) {
    std::string astray;
    for (size_t i = 0; i < count; ++i) {
        if ((sigismember(&mask, signals[i]) == 1) != blocked) astray += std::string(" ") + strsignal(signals[i]);
    }
    return astray;
}

TEST(BlockedSignals, AThreadMadeWhileTheyAreHeldBackStartsWithThemBlocked) {
    const sigset_t before = MaskNow();
    ASSERT_EQ("", Astray(before, kHandled, std::size(kHandled), false)) << "the test begins with them unblocked";
    sigset_t inThread;
    {
        const BlockedSignals blocked;
        EXPECT_EQ("", Astray(MaskNow(), kHandled, std::size(kHandled), true)) << "held back from the maker too";
        std::thread([&] { inThread = MaskNow(); }).join();
    }
    EXPECT_EQ("", Astray(inThread, kHandled, std::size(kHandled), true)) << "handled signals open in the thread";
    EXPECT_EQ("", Astray(inThread, kCrashes, std::size(kCrashes), false)) << "crashes blocked in the thread";
    const sigset_t after = MaskNow();
    for (int sig = 1; sig < NSIG; ++sig) {
        EXPECT_EQ(sigismember(&before, sig), sigismember(&after, sig)) << "the maker's mask, signal " << sig;
    }
}

// Reads from other threads note whether each was made with the handled
// signals blocked, as the job that read sees its mask.
class MaskNotingReads final : public SystemFiles {
public:
    explicit MaskNotingReads(std::thread::id main) : main_(main) {}
    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
        if (std::this_thread::get_id() != main_) {
            const sigset_t mask = MaskNow();
            if (!Astray(mask, kHandled, std::size(kHandled), true).empty()) ++openReads;
            ++threadReads;
        } else if (++mainReads > 2) {
            // Where threads start slowly (under an emulator) the caller could
            // count the whole file before any of them reads: it waits, at most
            // a few seconds, until one has.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (threadReads == 0 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return SystemFiles::ReadAt(fd, offset, buffer, count, got);
    }
    std::atomic<int> threadReads{0}, openReads{0};
    int mainReads = 0;

private:
    const std::thread::id main_;
};

class CountAheadSignals : public ViewerDriver {};

// A pool of its own, so that its threads are made during the test.
TEST_F(CountAheadSignals, TheThreadsThatCountAheadReadWithTheHandledSignalsBlocked) {
    const sigset_t before = MaskNow();
    Start(RandomCatalog(14, 400000));
    MaskNotingReads reads(std::this_thread::get_id());
    const SmallSurvey survey(4096, 4, 3);
    CountPool pool;
    LineSurvey count(VectorKind::Best, 4096, pool);
    count.Start(FileView{&Faults(), &reads, viewer.viewedFile.fd, viewer.fileSize}, 0, 1);
    count.CountAhead();
    ASSERT_TRUE(count.AdvanceTo(Total()));
    EXPECT_EQ(Offset(Total()), count.offset());
    EXPECT_EQ(3, pool.threads());
    EXPECT_GT(reads.threadReads, 0) << "the threads counted";
    EXPECT_EQ(0, reads.openReads) << "of " << reads.threadReads << " reads in the pool's threads";
    EXPECT_EQ("", Astray(MaskNow(), kHandled, std::size(kHandled), false)) << "the count's own thread takes them";
    const sigset_t after = MaskNow();
    for (int sig = 1; sig < NSIG; ++sig) EXPECT_EQ(sigismember(&before, sig), sigismember(&after, sig)) << sig;
}

}  // namespace
}  // namespace lorvan::test
