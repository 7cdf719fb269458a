// Windows: nothing to block. The console's Ctrl-C and close events run their
// handler on a thread the system makes for them, and the C runtime's signals
// (SIGABRT) run on the thread that raised them: no handler of the program
// ever runs on a thread that counts ahead.
#include "platform/blocked_signals.h"

namespace lorvan {

BlockedSignals::BlockedSignals() : before_{} {}

BlockedSignals::~BlockedSignals() = default;

}  // namespace lorvan
