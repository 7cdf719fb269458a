// The pacing of keyboard polls on a clock the test holds: a sleep once a
// millisecond of polls is owed, deadlines that oversleeping and work do not
// move, a fresh start after a break, and when a changed screen is presented.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/poll_pacer.h"

namespace lorvan {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kStart = 1'000 * kMs;

// Polls until the pacer asks for a settlement; how many polls that took.
int PollsToSettle(PollPacer& pacer) {
    for (int n = 1; n <= 1000; ++n) {
        if (pacer.CountPoll()) return n;
    }
    return -1;
}

TEST(PollPacerTest, SleepsOnceAMillisecondOfPollsIsOwed) {
    PollPacer pacer;
    EXPECT_EQ(50, PollsToSettle(pacer));
    EXPECT_EQ(kStart + kMs, pacer.SettleDebt(kStart, false).sleepUntil);
    EXPECT_EQ(50, PollsToSettle(pacer)) << "the count starts again";
}

TEST(PollPacerTest, DeadlinesAreAbsolute) {
    PollPacer pacer;
    PollsToSettle(pacer);
    ASSERT_EQ(kStart + kMs, pacer.SettleDebt(kStart, false).sleepUntil);
    // Overslept by 0.3 ms, then 0.4 ms of work between the polls: the next
    // deadline is still one millisecond after the last.
    PollsToSettle(pacer);
    EXPECT_EQ(kStart + 2 * kMs, pacer.SettleDebt(kStart + kMs + 700'000, false).sleepUntil);
    // Work that took longer than the polls stand for is made up by sleeping less.
    PollsToSettle(pacer);
    EXPECT_EQ(kStart + 3 * kMs, pacer.SettleDebt(kStart + 4 * kMs, false).sleepUntil);
}

TEST(PollPacerTest, ARunOfPollsAfterABreakStartsFromNow) {
    PollPacer pacer;
    PollsToSettle(pacer);
    pacer.SettleDebt(kStart, false);
    // The deadline is more than 5 ms behind: an earlier run, not a debt to skip.
    PollsToSettle(pacer);
    const int64_t later = kStart + kMs + 5 * kMs + 1;
    EXPECT_EQ(later + kMs, pacer.SettleDebt(later, false).sleepUntil);
}

TEST(PollPacerTest, AChangedScreenIsPresentedBeforeASleepAtMostSixtyTimesASecond) {
    PollPacer pacer;
    const struct {
        int64_t at;
        bool changed;
        bool present;
    } steps[] = {
        {kStart, true, true},                // the first change
        {kStart + kMs, true, false},         // changed again a millisecond later: too soon
        {kStart + 16 * kMs, true, false},    // still within a sixtieth of a second
        {kStart + 17 * kMs, true, true},     // due
        {kStart + 40 * kMs, false, false},   // due, but nothing changed
        {kStart + 41 * kMs, true, true},     // an unchanged sleep did not hold this one back
    };
    for (const auto& s : steps) {
        PollsToSettle(pacer);
        EXPECT_EQ(s.present, pacer.SettleDebt(s.at, s.changed).present) << (s.at - kStart) / kMs << " ms";
    }
}

TEST(PollPacerTest, OtherPresentsCountTowardsTheRate) {
    PollPacer pacer;
    pacer.Presented(kStart);
    PollsToSettle(pacer);
    EXPECT_FALSE(pacer.SettleDebt(kStart + 10 * kMs, true).present);
    PollsToSettle(pacer);
    EXPECT_TRUE(pacer.SettleDebt(kStart + 17 * kMs, true).present);
}

TEST(PollPacerTest, BusyTicksPresentOnlyWhileNoPollsArePaced) {
    PollPacer pacer;
    EXPECT_TRUE(pacer.BusyPresentDue(kStart)) << "nothing was presented yet";
    pacer.Presented(kStart);
    EXPECT_FALSE(pacer.BusyPresentDue(kStart + 16 * kMs));
    EXPECT_TRUE(pacer.BusyPresentDue(kStart + 17 * kMs));
    // Polls are being slept off: their sleeps present whole frames.
    PollsToSettle(pacer);
    pacer.SettleDebt(kStart + 17 * kMs, false);
    EXPECT_FALSE(pacer.BusyPresentDue(kStart + 30 * kMs));
    EXPECT_TRUE(pacer.BusyPresentDue(kStart + 34 * kMs));
}

}  // namespace
}  // namespace lorvan
