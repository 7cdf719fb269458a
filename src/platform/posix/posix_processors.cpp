// POSIX: the affinity mask (sched_getaffinity) and, on Linux, the CPU quota of
// the process's control group and of each group above it (cgroup v2
// cpu.max, or v1 cpu.cfs_quota_us over cpu.cfs_period_us).
#include "platform/posix/posix_processors.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "platform/processors.h"

namespace lorvan {

namespace {

// The text of a small file, or "" when it cannot be read.
std::string SmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char text[4096];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    return got > 0 ? std::string(text, static_cast<size_t>(got)) : "";
}

int AffinityProcessors() {
#if defined(__linux__)
    // The system call itself, which answers the bytes of the mask it wrote:
    // the C library's wrapper lies in a stretch of its code the program
    // touches nowhere else, and the kernel would map 32 to 64 kB of it for
    // this one call.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (syscall(SYS_sched_getaffinity, 0, sizeof set, &set) > 0) return std::max(1, CPU_COUNT(&set));
#endif
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// The whole number after any blanks at text[at], `at` moved past it; false
// (and `at` as it was) when there is none. std::from_chars rather than the C
// library's readers, whose code would be mapped for these few numbers.
bool ReadNumber(const std::string& text, size_t& at, long long& value) {
    size_t from = at;
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t' || text[from] == '\n')) ++from;
    const char* const end = text.data() + text.size();
    const auto [next, error] = std::from_chars(text.data() + from, end, value);
    if (error != std::errc()) return false;
    at = static_cast<size_t>(next - text.data());
    return true;
}

// The number a file of one number holds; 0 when it holds none.
long long NumberIn(const std::string& text) {
    size_t at = 0;
    long long value = 0;
    return ReadNumber(text, at, value) ? value : 0;
}

// Processors a quota of `quota` microseconds every `period` allows, rounded up.
int QuotaProcessors(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    return static_cast<int>(std::max<long long>(1, (quota + period - 1) / period));
}

// The lowest quota of the group `path` (under `root`) and the groups above it; 0: none.
int GroupQuota(const std::string& root, std::string path, bool v2) {
    int lowest = 0;
    for (;;) {
        const std::string dir = root + path;
        int allowed = 0;
        if (v2) {
            // "quota period", or "max period" where there is no quota.
            const std::string max = SmallFile(dir + "/cpu.max");
            size_t at = 0;
            long long quota = 0, period = 0;
            if (ReadNumber(max, at, quota) && ReadNumber(max, at, period)) allowed = QuotaProcessors(quota, period);
        } else {
            const long long quota = NumberIn(SmallFile(dir + "/cpu.cfs_quota_us"));
            const long long period = NumberIn(SmallFile(dir + "/cpu.cfs_period_us"));
            allowed = QuotaProcessors(quota, period);
        }
        if (allowed > 0) lowest = lowest > 0 ? std::min(lowest, allowed) : allowed;
        const size_t slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos) return lowest;
        path.resize(slash);
    }
}

}  // namespace

int CgroupQuotaProcessors(const std::string& groups, const std::string& root) {
    int lowest = 0;
    for (size_t at = 0; at < groups.size();) {
        size_t end = groups.find('\n', at);
        if (end == std::string::npos) end = groups.size();
        const std::string entry = groups.substr(at, end - at);
        at = end + 1;
        // "hierarchy:controllers:path"; v2 has hierarchy 0 and no controllers.
        const size_t first = entry.find(':'), second = entry.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = entry.substr(first + 1, second - first - 1);
        std::string path = entry.substr(second + 1);
        if (path == "/") path.clear();
        int allowed = 0;
        if (controllers.empty()) {
            allowed = GroupQuota(root, path, true);
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            allowed = GroupQuota(root + "/" + controllers, path, false);
            if (allowed == 0) allowed = GroupQuota(root + "/cpu", path, false);
        }
        if (allowed > 0) lowest = lowest > 0 ? std::min(lowest, allowed) : allowed;
    }
    return lowest;
}

int UsableProcessors() {
    const int affinity = AffinityProcessors();
    const int quota = CgroupQuotaProcessors(SmallFile("/proc/self/cgroup"), "/sys/fs/cgroup");
    return quota > 0 ? std::min(affinity, quota) : affinity;
}

}  // namespace lorvan
