// The signals a full-screen terminal program answers: Ctrl-C and every other
// signal that would end the process ask the console to end (breakRequested
// with an exit code: 255 for Ctrl-C, else 128 + the signal), resize, suspend
// and resume are flagged for the backend, and each of them makes a wake-up
// descriptor readable so a blocking wait returns at once. A crash puts the
// terminal back from bytes and modes saved in advance.
#pragma once

#include <csignal>
#include <string_view>

struct termios;

namespace lorvan {

constexpr int kInterruptExitCode = 255;  // Ctrl-C, as Ctrl-Break on the PC
constexpr int kHangUpExitCode = 128 + SIGHUP;

extern volatile std::sig_atomic_t resizePending;
extern volatile std::sig_atomic_t suspendPending;
extern volatile std::sig_atomic_t resumePending;

// Installs the handlers (before the screen library, which then leaves these
// signals to us); a signal ignored at start stays ignored. False when the
// wake-up pipe cannot be made.
bool InstallTerminalSignals();
// Gives every signal back its handler from before; closes the wake-up pipe.
void RemoveTerminalSignals();
// Adds to `set` every signal whose handler InstallTerminalSignals sets but the
// crashes: those the program's other threads keep blocked.
void AddHandledSignals(sigset_t& set);

// Readable after any of the signals above; DrainWakeUp empties it.
int WakeUpDescriptor();
void DrainWakeUp();

// Asks the console to end with the code (the first request wins).
void RequestBreak(int exitCode);

// What a crash (SIGSEGV, SIGABRT, ...) writes to the terminal and the modes it
// restores before the program dies. Copied; call before any crash can happen.
void SetCrashRestore(std::string_view bytes, const termios& modes);

// Stops the process as Ctrl-Z does, returns when it is continued.
void StopSelf();

}  // namespace lorvan
