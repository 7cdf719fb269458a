// The POSIX side of the processor count: the quotas of the control groups.
#pragma once

#include <string>

namespace lorvan {

// The processors the CPU quotas of the control groups allow (the lowest of
// the group and the groups above it, rounded up; 0 when none is set), from
// the text of /proc/self/cgroup and the control group file systems mounted
// under `root` (v2 there, v1 in a folder for each set of controllers).
int CgroupQuotaProcessors(const std::string& groups, const std::string& root);

}  // namespace lorvan
