// How many processors the program may run on: those its affinity allows,
// and fewer when its control group's processor quota allows fewer. At least 1.
// Each host defines it.
#pragma once

namespace lorvan {

int UsableProcessors();

}  // namespace lorvan
