// The reading thread and the program hand a read to each other through two
// counters, the reads asked for and the reads done. A walk asks for a block
// every few microseconds, far sooner than a thread wakes from sleep, so each
// side spins a little while before it sleeps; an idle reader sleeps, so a
// program waiting for a key uses no processor. The reader takes no signals:
// they stay with the program's own thread.
#include "platform/background_read.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/file_services.h"

namespace lorvan {

namespace {

// How long a side waits awake: longer than a block's count and read take.
constexpr auto kSpinTime = std::chrono::microseconds(200);

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

struct Job {
    FileServices* services = nullptr;
    int fd = -1;
    int64_t offset = 0;
    uint8_t* buffer = nullptr;
    size_t count = 0;
    // What the read gave, written by the reader before it counts the read as done.
    int error = 0;
    size_t got = 0;
};

class Reader {
public:
    Reader() {
        try {
#ifndef _WIN32
            // The thread starts with the signal mask of its creator: all blocked.
            sigset_t all, old;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, &old);
#endif
            std::thread thread([this] { Serve(); });
            thread.detach();
            running_ = true;
#ifndef _WIN32
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
        } catch (...) {
            running_ = false;
        }
    }

    bool running() const { return running_; }

    // Called only by the program's thread, with no read under way.
    void Ask(const Job& job) {
        job_ = job;
        if (!running_) {
            job_.error = ReadAllAt(*job_.services, job_.fd, job_.offset, job_.buffer, job_.count, job_.got);
            return;
        }
        asked_.fetch_add(1);
        Wake();
    }

    void AwaitDone() {
        if (running_) Await([this] { return done_.load() == asked_.load(std::memory_order_relaxed); });
    }

    const Job& job() const { return job_; }

private:
    [[noreturn]] void Serve() {
        uint64_t served = 0;
        for (;;) {
            Await([&] { return asked_.load() != served; });
            ++served;
            job_.error = ReadAllAt(*job_.services, job_.fd, job_.offset, job_.buffer, job_.count, job_.got);
            done_.store(served);
            Wake();
        }
    }

    template <class Ready>
    void Await(Ready ready) {
        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        for (int i = 1;; ++i) {
            if (ready()) return;
            Pause();
            if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1);
        wakeUp_.wait(lock, ready);
        sleepers_.fetch_sub(1);
    }

    // A sleeper counts itself under the mutex before it tests its condition
    // for the last time, so it either sees the new count or gets the notice.
    void Wake() {
        if (sleepers_.load() == 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        wakeUp_.notify_all();
    }

    bool running_ = false;
    Job job_;
    std::atomic<uint64_t> asked_{0}, done_{0};
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable wakeUp_;
};

// Made on the first read and never destroyed: the detached thread may still
// be waiting on it while the program ends.
Reader& TheReader() {
    static Reader* reader = new Reader;
    return *reader;
}

// The program thread's view: a read was started and not yet taken or dropped,
// and whether it may still be under way.
bool started = false;
bool underWay = false;

}  // namespace

int ReadAllAt(FileServices& services, int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
    got = 0;
    while (got < count) {
        size_t n = 0;
        const int error = services.ReadAt(fd, offset + static_cast<int64_t>(got), buffer + got, count - got, n);
        if (error == EINTR) continue;
        if (error != 0) return error;
        if (n == 0) break;
        got += n;
    }
    return 0;
}

bool BackgroundReadsAvailable() {
    static const bool available = std::thread::hardware_concurrency() >= 2;
    return available;
}

void StartBackgroundRead(FileServices& services, int fd, int64_t offset, uint8_t* buffer, size_t count) {
    DropBackgroundRead();
    Job job;
    job.services = &services;
    job.fd = fd;
    job.offset = offset;
    job.buffer = buffer;
    job.count = count;
    TheReader().Ask(job);
    started = true;
    underWay = TheReader().running();
}

void WaitForBackgroundRead() {
    if (!underWay) return;
    TheReader().AwaitDone();
    underWay = false;
}

bool TakeBackgroundRead(int fd, int64_t offset, uint8_t* buffer, size_t count, int& error, size_t& got) {
    WaitForBackgroundRead();
    if (!started) return false;
    started = false;
    const Job& job = TheReader().job();
    if (job.fd != fd || job.offset != offset || job.buffer != buffer || job.count != count) return false;
    error = job.error;
    got = job.got;
    return true;
}

void DropBackgroundRead() {
    WaitForBackgroundRead();
    started = false;
}

}  // namespace lorvan
