// Work that must be finished before the program ends, on every way out: the
// normal end and a break (Ctrl-C, a signal, a closed terminal). Each hook
// runs once, in the order given; a hook must not wait for long.
#pragma once

namespace lorvan {

void AtProgramEnd(void (*hook)());
void RunProgramEndHooks();

}  // namespace lorvan
