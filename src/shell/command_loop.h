// The command loop: one key at a time, each command run to completion before
// the next key is read, until the quit question is answered with j.
#pragma once

namespace lorvan {

void RunCommandLoop();

}  // namespace lorvan
