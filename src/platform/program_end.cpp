#include "platform/program_end.h"

#include <cstddef>

namespace lorvan {

namespace {

constexpr size_t kMaxHooks = 8;
void (*hooks[kMaxHooks])() = {};
size_t hookCount = 0;

}  // namespace

void AtProgramEnd(void (*hook)()) {
    for (size_t i = 0; i < hookCount; ++i) {
        if (hooks[i] == hook) return;
    }
    if (hookCount < kMaxHooks) hooks[hookCount++] = hook;
}

void RunProgramEndHooks() {
    // A hook that ends the program itself does not run the others twice.
    const size_t count = hookCount;
    hookCount = 0;
    for (size_t i = 0; i < count; ++i) hooks[i]();
}

}  // namespace lorvan
