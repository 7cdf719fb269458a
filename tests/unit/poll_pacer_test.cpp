// The pacing of keyboard polls on a clock the test holds: a settlement at the
// poll after console activity with the deadline moved by the polls owed, a
// sleep once 5 ms of polls are owed otherwise, deadlines that oversleeping and
// work do not move, a fresh start after a break, and when a changed screen is
// presented.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/poll_pacer.h"

namespace lorvan {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kPoll = PollPacer::kPollNs;
constexpr int64_t kStart = 1'000 * kMs;

// Polls with the console's count at `operations` until the pacer asks for
// the clock; how many polls that took.
int PollsToSettle(PollPacer& pacer, uint64_t operations = 0) {
    for (int n = 1; n <= 1000; ++n) {
        if (pacer.CountPoll(operations)) return n;
    }
    return -1;
}

// `n` polls that must not ask for the clock.
void PollQuietly(PollPacer& pacer, int n, uint64_t operations = 0) {
    for (int i = 1; i <= n; ++i) ASSERT_FALSE(pacer.CountPoll(operations)) << "poll " << i;
}

TEST(PollPacerTest, WithoutConsoleActivitySleepsOnceFiveMillisecondsOfPollsAreOwed) {
    PollPacer pacer;
    EXPECT_EQ(250, PollsToSettle(pacer));
    EXPECT_TRUE(pacer.SettleDue(kStart));
    EXPECT_EQ(kStart + 5 * kMs, pacer.SettleDebt(kStart, false).sleepUntil);
    EXPECT_EQ(250, PollsToSettle(pacer)) << "the count starts again";
}

TEST(PollPacerTest, APollAfterConsoleActivitySettlesAtOnceByThePollsOwed) {
    // Polls without activity, then one that sees the console's count moved:
    // the deadline moves on by every poll since the last settlement, that one
    // included, however many they are.
    for (const int quiet : {0, 1, 199, 248}) {
        SCOPED_TRACE(quiet);
        PollPacer pacer;
        PollsToSettle(pacer, 7);
        const int64_t deadline = pacer.SettleDebt(kStart, false).sleepUntil;
        PollQuietly(pacer, quiet, 7);
        ASSERT_TRUE(pacer.CountPoll(8)) << "the console was used since the poll before";
        ASSERT_TRUE(pacer.SettleDue(deadline)) << "nothing was presented yet";
        EXPECT_EQ(deadline + (quiet + 1) * kPoll, pacer.SettleDebt(deadline, true).sleepUntil);
        // Activity is since the poll before, not since the last settlement.
        EXPECT_EQ(250, PollsToSettle(pacer, 8));
    }
}

TEST(PollPacerTest, ConsoleActivitySettlesOnlyWhenAPresentIsAllowed) {
    // A line drawn between every two polls: the polls ask for the clock each
    // time, but settle only when a present is allowed or 5 ms are owed, and
    // no poll owed is lost on the way.
    PollPacer pacer;
    PollsToSettle(pacer);
    const int64_t deadline = pacer.SettleDebt(kStart, true).sleepUntil;  // presented at kStart
    uint64_t operations = 0;
    for (int n = 1; n < 250; ++n) {
        ASSERT_TRUE(pacer.CountPoll(++operations));
        ASSERT_FALSE(pacer.SettleDue(deadline)) << "poll " << n << ": too soon to present";
    }
    ASSERT_TRUE(pacer.CountPoll(++operations));
    ASSERT_TRUE(pacer.SettleDue(deadline)) << "5 ms are owed";
    const PollPacer::Settlement owed = pacer.SettleDebt(deadline, true);
    EXPECT_EQ(deadline + 250 * kPoll, owed.sleepUntil);
    EXPECT_FALSE(owed.present);
    ASSERT_TRUE(pacer.CountPoll(++operations));
    EXPECT_FALSE(pacer.SettleDue(kStart + 16 * kMs));
    EXPECT_TRUE(pacer.SettleDue(kStart + 17 * kMs)) << "a present is allowed again";
    EXPECT_EQ(owed.sleepUntil + kPoll, pacer.SettleDebt(kStart + 17 * kMs, true).sleepUntil);
}

TEST(PollPacerTest, DeadlinesAreAbsolute) {
    PollPacer pacer;
    PollsToSettle(pacer);
    ASSERT_EQ(kStart + 5 * kMs, pacer.SettleDebt(kStart, false).sleepUntil);
    // Overslept by 0.3 ms, then 0.4 ms of work between the polls: the next
    // deadline is still five milliseconds after the last.
    PollsToSettle(pacer);
    EXPECT_EQ(kStart + 10 * kMs, pacer.SettleDebt(kStart + 5 * kMs + 700'000, false).sleepUntil);
    // A settlement after activity, 0.3 ms after that deadline: it moves on by
    // its 100 polls.
    PollQuietly(pacer, 99);
    ASSERT_TRUE(pacer.CountPoll(1));
    EXPECT_EQ(kStart + 12 * kMs, pacer.SettleDebt(kStart + 10 * kMs + 300'000, false).sleepUntil);
    // Work that took longer than the polls stand for is made up by sleeping less.
    PollsToSettle(pacer, 1);
    EXPECT_EQ(kStart + 17 * kMs, pacer.SettleDebt(kStart + 20 * kMs, false).sleepUntil);
}

TEST(PollPacerTest, ARunOfPollsAfterABreakStartsFromNow) {
    // How far the last deadline is behind when the next run of polls settles.
    const struct {
        int64_t behind;
        bool fresh;  // a new run: its 5 ms count from now
    } cases[] = {
        {2 * kMs, false},           // a slow line: made up
        {10 * kMs, false},          // two sleeps' worth is still made up
        {10 * kMs + 1, true},       // more than that is a break, not a debt
        {3'000 * kMs, true},        // a key read in between
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behind);
        PollPacer pacer;
        PollsToSettle(pacer);
        const int64_t deadline = pacer.SettleDebt(kStart, false).sleepUntil;
        PollsToSettle(pacer);
        const int64_t now = deadline + c.behind;
        EXPECT_EQ((c.fresh ? now : deadline) + 5 * kMs, pacer.SettleDebt(now, false).sleepUntil);
    }
}

TEST(PollPacerTest, AChangedScreenIsPresentedAtASettlementAtMostSixtyTimesASecond) {
    PollPacer pacer;
    const struct {
        int64_t at;
        bool changed;
        bool present;
    } steps[] = {
        {kStart, true, true},                // the first change
        {kStart + 5 * kMs, true, false},     // changed again 5 ms later: too soon
        {kStart + 16 * kMs, true, false},    // still within a sixtieth of a second
        {kStart + 17 * kMs, true, true},     // due
        {kStart + 40 * kMs, false, false},   // due, but nothing changed
        {kStart + 41 * kMs, true, true},     // an unchanged settlement did not hold this one back
    };
    for (const auto& s : steps) {
        PollsToSettle(pacer);
        EXPECT_EQ(s.present, pacer.SettleDebt(s.at, s.changed).present) << (s.at - kStart) / kMs << " ms";
    }
}

TEST(PollPacerTest, AChangedScreenHeldBackByTheRateIsShownAsSoonAsItMayBe) {
    const int64_t allowed = kStart + PollPacer::kPresentIntervalNs;
    PollPacer pacer;
    pacer.Presented(kStart);
    // Drawn too soon after the last present: every poll after it looks at
    // the clock, though nothing more is drawn, until 5 ms are owed.
    for (int n = 1; n < 250; ++n) {
        ASSERT_TRUE(pacer.CountPoll(1)) << "poll " << n;
        ASSERT_FALSE(pacer.SettleDue(kStart + 14 * kMs)) << "poll " << n;
    }
    ASSERT_TRUE(pacer.CountPoll(1));
    ASSERT_TRUE(pacer.SettleDue(kStart + 14 * kMs));
    // Still too soon: the sleep ends where the present is allowed, before
    // its deadline.
    const PollPacer::Settlement held = pacer.SettleDebt(kStart + 14 * kMs, true);
    EXPECT_FALSE(held.present);
    EXPECT_EQ(allowed, held.sleepUntil);
    // The poll after that sleep presents and sleeps on to the deadline.
    ASSERT_TRUE(pacer.CountPoll(1));
    ASSERT_TRUE(pacer.SettleDue(allowed));
    const PollPacer::Settlement shown = pacer.SettleDebt(allowed, true);
    EXPECT_TRUE(shown.present);
    EXPECT_EQ(kStart + 19 * kMs + kPoll, shown.sleepUntil);
    EXPECT_EQ(250, PollsToSettle(pacer, 1)) << "nothing is held back now";
    pacer.SettleDebt(kStart + 19 * kMs, false);
    // Drawn again, but the screen is found unchanged: nothing is held back.
    ASSERT_TRUE(pacer.CountPoll(2));
    ASSERT_TRUE(pacer.SettleDue(kStart + 37 * kMs));
    EXPECT_FALSE(pacer.SettleDebt(kStart + 37 * kMs, false).present);
    EXPECT_EQ(250, PollsToSettle(pacer, 2));
}

TEST(PollPacerTest, OtherPresentsCountTowardsTheRate) {
    PollPacer pacer;
    pacer.Presented(kStart);
    ASSERT_TRUE(pacer.CountPoll(1));
    EXPECT_FALSE(pacer.SettleDue(kStart + 10 * kMs)) << "activity waits for the rate";
    PollsToSettle(pacer, 1);
    EXPECT_FALSE(pacer.SettleDebt(kStart + 10 * kMs, true).present);
    PollsToSettle(pacer, 1);
    EXPECT_TRUE(pacer.SettleDebt(kStart + 17 * kMs, true).present);
}

TEST(PollPacerTest, BusyTicksPresentOnlyWhileNoPollsArePaced) {
    PollPacer pacer;
    EXPECT_TRUE(pacer.BusyPresentDue(kStart)) << "nothing was presented yet";
    pacer.Presented(kStart);
    EXPECT_FALSE(pacer.BusyPresentDue(kStart + 16 * kMs));
    EXPECT_TRUE(pacer.BusyPresentDue(kStart + 17 * kMs));
    // Polls are being slept off: their settlements present whole frames.
    PollsToSettle(pacer);
    pacer.SettleDebt(kStart + 17 * kMs, false);
    EXPECT_FALSE(pacer.BusyPresentDue(kStart + 30 * kMs));
    EXPECT_TRUE(pacer.BusyPresentDue(kStart + 34 * kMs));
}

}  // namespace
}  // namespace lorvan
