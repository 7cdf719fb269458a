#include "platform/posix/terminal_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/console.h"

namespace lorvan {

volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t suspendPending = 0;
volatile std::sig_atomic_t resumePending = 0;

namespace {

int wakeRead = -1;
int wakeWrite = -1;

char crashBytes[256];
size_t crashLength = 0;
termios crashModes;
bool haveCrashModes = false;

// What each signal did before we took it, to give it back.
struct sigaction previousActions[NSIG];
bool taken[NSIG];

// Every signal whose default action ends the process and that may be caught,
// the crashes apart: each ends the program through the console, which gives
// the terminal back first. SIGPIPE comes with a write whose reader has gone.
constexpr int kEndSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef __linux__
    SIGIO,  // ends the process on Linux only; elsewhere it is ignored
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
constexpr int kCrashSignals[] = {
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
#ifdef SIGEMT
    SIGEMT,
#endif
};

// The real-time signals end the process too; their range is known only at run time.
template <typename Visit>
void ForEachEndSignal(Visit visit) {
    for (int sig : kEndSignals) visit(sig);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < NSIG; ++sig) visit(sig);
#endif
}

void WakeUp() {
    const int saved = errno;
    if (wakeWrite >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t r = write(wakeWrite, &b, 1);
    }
    errno = saved;
}

void OnEndSignal(int sig) {
    RequestBreak(sig == SIGINT ? kInterruptExitCode : 128 + sig);
    WakeUp();
}

void OnResize(int) {
    resizePending = 1;
    WakeUp();
}

void OnSuspend(int) {
    suspendPending = 1;
    WakeUp();
}

void OnResume(int) {
    resumePending = 1;
    WakeUp();
}

// Only async-signal-safe calls: the saved bytes, the saved modes, then the
// signal again, to whoever had it before.
void OnCrash(int sig) {
    if (crashLength > 0) {
        [[maybe_unused]] ssize_t r = write(STDOUT_FILENO, crashBytes, crashLength);
    }
    if (haveCrashModes) tcsetattr(STDIN_FILENO, TCSANOW, &crashModes);
    // The handler from before (a sanitizer's report, or the default death)
    // runs once this one returns.
    if (taken[sig]) {
        sigaction(sig, &previousActions[sig], nullptr);
    } else {
        signal(sig, SIG_DFL);
    }
    raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns with EINTR
    sigaction(sig, &action, nullptr);
}

void Take(int sig, void (*handler)(int)) {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) != 0) return;
    // A signal ignored when we started (nohup, a background job of a shell
    // without job control) stays ignored, as the one who started us asked.
    if (previous.sa_handler == SIG_IGN) return;
    if (!taken[sig]) previousActions[sig] = previous;
    taken[sig] = true;
    Handle(sig, handler);
}

void GiveBack(int sig) {
    if (!taken[sig]) return;
    sigaction(sig, &previousActions[sig], nullptr);
    taken[sig] = false;
}

bool MakeWakePipe() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    for (int fd : fds) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    wakeRead = fds[0];
    wakeWrite = fds[1];
    return true;
}

}  // namespace

bool InstallTerminalSignals() {
    if (wakeRead < 0 && !MakeWakePipe()) return false;
    resizePending = 0;
    suspendPending = 0;
    resumePending = 0;
    ForEachEndSignal([](int sig) { Take(sig, OnEndSignal); });
    for (int sig : kCrashSignals) Take(sig, OnCrash);
    Take(SIGWINCH, OnResize);
    Take(SIGTSTP, OnSuspend);
    Take(SIGCONT, OnResume);
    return true;
}

void RemoveTerminalSignals() {
    ForEachEndSignal(GiveBack);
    for (int sig : kCrashSignals) GiveBack(sig);
    GiveBack(SIGWINCH);
    GiveBack(SIGTSTP);
    GiveBack(SIGCONT);
    if (wakeRead >= 0) {
        close(wakeRead);
        close(wakeWrite);
        wakeRead = wakeWrite = -1;
    }
    crashLength = 0;
    haveCrashModes = false;
}

void AddHandledSignals(sigset_t& set) {
    ForEachEndSignal([&](int sig) { sigaddset(&set, sig); });
    for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&set, sig);
}

int WakeUpDescriptor() { return wakeRead; }

void DrainWakeUp() {
    char buffer[64];
    while (wakeRead >= 0 && read(wakeRead, buffer, sizeof buffer) > 0) {
    }
}

void RequestBreak(int exitCode) {
    if (!breakRequested) {
        breakExitCode = exitCode;
        breakRequested = 1;
    }
}

void SetCrashRestore(std::string_view bytes, const termios& modes) {
    crashLength = std::min(bytes.size(), sizeof crashBytes);
    std::copy_n(bytes.data(), crashLength, crashBytes);
    crashModes = modes;
    haveCrashModes = true;
}

void StopSelf() {
    // With the default action restored the stop is the kernel's own, so a
    // shell sees the job stopped. An orphaned process group is not stopped
    // by SIGTSTP: then this returns at once.
    signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    kill(getpid(), SIGTSTP);
    Handle(SIGTSTP, OnSuspend);
    suspendPending = 0;
}

}  // namespace lorvan
