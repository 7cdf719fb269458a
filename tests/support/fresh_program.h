// Every test starts from a fresh program: the one reset the program itself
// starts with, on the test's console, with the test's faulting file services
// installed (and without faults until the test asks for some).
#pragma once

#include <gtest/gtest.h>

#include "shell/program_state.h"
#include "support/faulty_files.h"

namespace lorvan::test {

inline void StartFreshProgram(ConsoleBackend* backend, ProgramOptions options = {}) {
    Faults().Reset();
    options.fileServices = &Faults();
    ResetProgram(backend, options);
}

// A test whose program is fresh at its start and whose faults end with it.
class FreshProgramTest : public ::testing::Test {
protected:
    FaultScope faultScope;
};

}  // namespace lorvan::test
