// The processors the program may run on: its affinity, and the CPU quotas of
// its control groups, which size the threads that count ahead.
#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "platform/posix/posix_processors.h"
#include "platform/processors.h"
#include "support/temp_dir.h"

namespace lorvan::test {
namespace {

// Narrows this thread's affinity to one processor, expects the count to follow, then puts the
// saved mask back, since the mask outlives the test and would bind whatever runs later on this
// thread.
TEST(Processors, OneProcessorMeansNoThreadToCountAhead) {
    EXPECT_GE(UsableProcessors(), 1);
    cpu_set_t saved;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof saved, &saved));
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the lowest processor in the saved mask, not simply number 0: under a restricted
    // affinity, 0 may be outside the allowed set, and the call below would then fail.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(0, sched_setaffinity(0, sizeof one, &one));
    // A failed EXPECT lets the test go on, so the mask is still restored below; an ASSERT would
    // return with the thread bound to one processor.
    EXPECT_EQ(1, UsableProcessors());
    ASSERT_EQ(0, sched_setaffinity(0, sizeof saved, &saved));
    // The mask's count is only a ceiling here, so a lower result passes too.
    EXPECT_LE(UsableProcessors(), CPU_COUNT(&saved));
}

TEST(Processors, ControlGroupQuotasAreReadUpTheTree) {
    struct File {
        const char* path;
        const char* text;
    };
    struct Case {
        const char* name;
        const char* groups;  // as /proc/self/cgroup reads
        std::vector<File> files;
        // The quota divided by the period, rounded up: 250000 / 100000 is 2.5 and gives 3, 50000 /
        // 100000 gives 1. With several quotas the lowest counts, and 0 stands for no quota found.
        int processors;
    };
    const Case cases[] = {
        {"v2, a quota above the group, rounded up", "0::/a/b\n",
         {{"a/cpu.max", "250000 100000\n"}, {"a/b/cpu.max", "max 100000\n"}}, 3},
        {"v2, the lowest of the group and its parent", "0::/a/b\n",
         {{"a/cpu.max", "400000 100000\n"}, {"a/b/cpu.max", "150000 100000\n"}}, 2},
        {"v2, the root group's own quota", "0::/\n", {{"cpu.max", "50000 100000\n"}}, 1},
        {"v2, no quota anywhere", "0::/a\n", {{"a/cpu.max", "max 100000\n"}, {"cpu.max", "max 100000\n"}}, 0},
        {"v1, cpu with cpuacct", "5:cpu,cpuacct:/g\n4:memory:/g\n",
         {{"cpu,cpuacct/g/cpu.cfs_quota_us", "50000\n"}, {"cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"}}, 1},
        {"v1, no quota (-1)", "5:cpu,cpuacct:/g\n",
         {{"cpu,cpuacct/g/cpu.cfs_quota_us", "-1\n"}, {"cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"}}, 0},
        {"v1, mounted as cpu alone", "5:cpu,cpuacct:/g\n",
         {{"cpu/g/cpu.cfs_quota_us", "300000\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}}, 3},
        {"v1 without the cpu controller", "4:memory:/g\n",
         {{"memory/g/cpu.cfs_quota_us", "100000\n"}, {"memory/g/cpu.cfs_period_us", "100000\n"}}, 0},
        {"v1 and v2 lines: the lowest", "5:cpu:/g\n0::/h\n",
         {{"cpu/g/cpu.cfs_quota_us", "300000\n"}, {"cpu/g/cpu.cfs_period_us", "100000\n"}, {"h/cpu.max", "200000 100000\n"}},
         2},
        {"a text that is no cgroup list", "garbage\n5:cpu\n", {{"cpu.max", "100000 100000\n"}}, 0},
        {"files that are missing or empty", "0::/a\n", {{"a/cpu.max", ""}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that no quota file of an earlier case is found by a
        // later one.
        const TempDir root;
        for (const File& f : c.files) {
            std::string path = f.path;
            // Makes the parents from the top down, as Write needs them in place: "a/b/cpu.max"
            // makes "a", then "a/b". Files that share a parent ask for it again, so MakeDir has to
            // accept a directory that exists.
            for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
                root.MakeDir(path.substr(0, slash));
            }
            root.Write(path, f.text);
        }
        std::string base = root.path();
        base.pop_back();  // no separator at the end, as /sys/fs/cgroup
        EXPECT_EQ(c.processors, CgroupQuotaProcessors(c.groups, base));
    }
}

}  // namespace
}  // namespace lorvan::test
