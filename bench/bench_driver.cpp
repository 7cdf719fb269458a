// Times what a person waits for in lorvan on a big catalog: the real program in
// a pseudo-terminal under a terminal emulator, keys sent as the terminal sends
// them, each wait ending when the screen shows the expected page. In the same
// run less and wc -l do the comparable work on the same file. Prints the
// medians as a table with ratios and the marks. Also the auto-scroll: its
// lines a second at speeds 1, 50 and 100, the gaps between lines, its CPU, and
// G to lines seen before and to a line near the end. With --search TEXT (a
// text that stands only on the catalog's last line) the search is timed too,
// next to grep -c -i -F and less searching for the same text, with a bare read
// of the file (cat) beside End and the search. For End and the search also the
// CPU time of all of lorvan's threads, next to that of wc -l and grep. With
// --pin N lorvan and every other program timed run on CPU N alone. The marks
// differ with every core free, on one core and on a catalog of short lines.
// Usage: bench_driver --catalog FILE [--lorvan PATH] [--runs N] [--search TEXT] [--quick yes] [--pin N]
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "terminal/vterm_harness.h"

namespace {

using lorvan::termtest::Key;
using lorvan::termtest::LaunchOptions;
using lorvan::termtest::TerminalSession;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "bench_driver: %s\n", what.c_str());
    std::exit(1);
}

// With --pin: the one CPU that lorvan and the other programs timed run on,
// and the CPUs the driver keeps to itself, so that the emulator does not
// take that CPU's time from them.
int pinnedCpu = -1;
cpu_set_t driverCpus;

cpu_set_t OnlyCpu(int cpu) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(cpu, &cpus);
    return cpus;
}

void RunOn(const cpu_set_t& cpus) {
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) Die(std::string("sched_setaffinity: ") + std::strerror(errno));
}

// In a child between fork and exec: on the pinned CPU, if there is one.
void PinChild() {
    if (pinnedCpu < 0) return;
    const cpu_set_t cpus = OnlyCpu(pinnedCpu);
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) _exit(126);
}

// Starts a program on the terminal. With --pin the driver forks it from the
// pinned CPU, whose mask the child keeps, and goes back to its own CPUs.
bool StartOnTerminal(TerminalSession& s, const LaunchOptions& options, std::string* error = nullptr) {
    if (pinnedCpu < 0) return s.Start(options, error);
    RunOn(OnlyCpu(pinnedCpu));
    const bool started = s.Start(options, error);
    RunOn(driverCpus);
    cpu_set_t childCpus;
    if (started && (sched_getaffinity(s.Pid(), sizeof childCpus, &childCpus) != 0 || CPU_COUNT(&childCpus) != 1 ||
                    !CPU_ISSET(pinnedCpu, &childCpus))) {
        Die(options.program + " is not pinned to CPU " + std::to_string(pinnedCpu));
    }
    return started;
}

// How the programs ran, for the headings.
std::string CoresNote() {
    return pinnedCpu < 0 ? "every core free" : "all programs pinned to CPU " + std::to_string(pinnedCpu);
}

// What the viewer must show of the catalog: its screen lines (80 characters
// at most, CR LF and LF CR one line end), the first page and the last pages.
constexpr int kPagesBack = 10;                       // PgUps timed going back from the end
constexpr int kLastKept = 23 * (kPagesBack + 2) + 1;  // lines kept from the end
struct CatalogFacts {
    int64_t bytes = 0;
    int64_t newlines = 0;     // what wc -l counts
    int64_t screenLines = 0;  // the number End must reach
    bool shortLines = false;  // fewer than four bytes a line, line ends included
    std::vector<std::string> firstLines;  // lines 1..23 as shown
    std::vector<std::string> lastLines;   // the last kLastKept lines as shown, oldest first
    std::map<int64_t, std::string> marked;  // the lines G goes to, as shown
};

// Lines whose text the driver keeps, for G: one the checkpoints reach (they
// end at line 23,022) and, of the lines every so often beyond, the one
// halfway through the file and the last.
constexpr int64_t kBeforeFar = 20'000;
constexpr int64_t kMarkStride = 1 << 16;

// A marked line halfway through the file, and one near its end.
int64_t FarLine(int64_t screenLines) {
    return std::max<int64_t>(kMarkStride, screenLines / 2 / kMarkStride * kMarkStride);
}
int64_t FarLine(const CatalogFacts& facts) { return FarLine(facts.screenLines); }
int64_t NearEndLine(const CatalogFacts& facts) { return facts.marked.rbegin()->first; }

struct Piece {
    int64_t start = 0;
    int length = 0;
};

// Reads the catalog once. What it keeps does not grow with the number of
// lines but for the start of every 65,536th (16 bytes each, 256 KB for a
// billion empty lines).
CatalogFacts ScanCatalog(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) Die(path + ": " + std::strerror(errno));
    CatalogFacts facts;
    std::vector<Piece> first, ring(kLastKept), strided;
    Piece beforeFar;
    size_t ringAt = 0;
    auto addPiece = [&](int64_t start, int length) {
        const int64_t number = ++facts.screenLines;
        if (number <= 23) first.push_back({start, length});
        if (number % kMarkStride == 0) strided.push_back({start, length});
        if (number == kBeforeFar) beforeFar = {start, length};
        ring[ringAt] = {start, length};
        if (++ringAt == ring.size()) ringAt = 0;
    };
    std::vector<unsigned char> buffer(1 << 20);
    int64_t offset = 0, start = 0;
    int column = 0;
    unsigned char openEnd = 0;  // a CR or LF that the other byte may still pair with
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0) Die(path + ": " + std::strerror(errno));
        if (got == 0) break;
        for (ssize_t i = 0; i < got; ++i, ++offset) {
            const unsigned char b = buffer[i];
            facts.newlines += b == '\n';
            const bool end = b == '\n' || b == '\r';
            if (openEnd && end && b != openEnd) {
                openEnd = 0;
                start = offset + 1;
                continue;
            }
            openEnd = 0;
            if (end) {
                addPiece(start, column);
                column = 0;
                start = offset + 1;
                openEnd = b;
            } else {
                if (column == 80) {
                    addPiece(start, column);
                    column = 0;
                    start = offset;
                }
                ++column;
            }
        }
    }
    if (column > 0) addPiece(start, column);
    facts.bytes = offset;
    facts.shortLines = facts.bytes < 4 * facts.screenLines;
    auto shown = [&](const Piece& p) {
        std::string raw(static_cast<size_t>(p.length), '\0'), text;
        if (pread(fd, raw.data(), raw.size(), p.start) != static_cast<ssize_t>(raw.size())) Die(path + ": short read");
        for (char c : raw) {
            if (static_cast<unsigned char>(c) >= 32) text += c;
        }
        text.resize(80, ' ');
        return text;
    };
    for (const Piece& p : first) facts.firstLines.push_back(shown(p));
    if (facts.screenLines >= kBeforeFar) facts.marked[kBeforeFar] = shown(beforeFar);
    for (const int64_t n : {FarLine(facts.screenLines), facts.screenLines / kMarkStride * kMarkStride}) {
        if (n >= kMarkStride && n <= facts.screenLines) facts.marked[n] = shown(strided[n / kMarkStride - 1]);
    }
    // The ring's oldest line is the one it would overwrite next.
    const size_t kept = static_cast<size_t>(std::min<int64_t>(facts.screenLines, kLastKept));
    for (size_t k = 0; k < kept; ++k) {
        facts.lastLines.push_back(shown(ring[(ringAt + ring.size() - kept + k) % ring.size()]));
    }
    close(fd);
    return facts;
}

// Peak resident memory of a running process, in kB.
long PeakMemory(pid_t pid) {
    FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    std::fclose(status);
    return kb;
}

std::string CellsText(const TerminalSession& s, int row, int first, int last) {
    std::string text;
    for (int c = first; c <= last; ++c) {
        const std::u32string cell = s.CellAt(c, row).text;
        if (cell.empty()) text += ' ';
        for (char32_t u : cell) text += lorvan::termtest::Utf8(u);
    }
    return text;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

struct LorvanRun {
    double firstPage = 0, firstEnd = 0, endAgain = 0, home = 0, pageUpAtEnd = 0;
    double firstEndCpu = 0;      // CPU time of all threads during End the first time
    int threads = 0;             // the process's threads when End's page showed
    const char* cpuSource = "";  // where that CPU time came from
    double pageUpWorst = 0;      // the slowest of the PgUps going back from the end
    long peakKb = 0;
    double idleCpuMs = 0;       // CPU time used during a second of waiting for a key
    double escToQuestion = 0;   // ESC until the quit question is on row 25
    double goToBefore = 0;      // G to a line the checkpoints reach, after End walked the file
    double goToFar = 0;         // G to a line far past them, after End walked the file
};

// User and system CPU time of a child that ended, in milliseconds.
double CpuMilliseconds(const rusage& usage) {
    auto ms = [](const timeval& t) {
        return 1e3 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_usec);
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// User and system CPU time of a process so far, in milliseconds.
double CpuMilliseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses: utime and stime are the 12th and 13th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) ticks += std::stol(field);
    }
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU time of all threads of a running process so far, in milliseconds, as
// finely as the system tells it: the process's CPU clock (nanoseconds, threads
// that ended included); else the time on CPU in each thread's schedstat
// (nanoseconds); else the utime and stime of its stat (clock ticks). With
// source, which of them it was.
double ThreadsCpuMilliseconds(pid_t pid, const char** source = nullptr) {
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &used) == 0) {
        if (source) *source = "the process's CPU clock";
        return 1e3 * static_cast<double>(used.tv_sec) + 1e-6 * static_cast<double>(used.tv_nsec);
    }
    std::error_code error;
    long long nanoseconds = 0;
    bool read = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        long long onCpu = 0;
        if (in >> onCpu) {
            nanoseconds += onCpu;
            read = true;
        }
    }
    if (source) *source = read ? "the schedstat of its threads" : "utime and stime of its stat";
    return read ? 1e-6 * static_cast<double>(nanoseconds) : CpuMilliseconds(pid);
}

int ThreadCount(pid_t pid) {
    std::error_code error;
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        (void)task;
        ++count;
    }
    return count;
}

const std::string& NoText(int64_t n) { Die("no text kept for line " + std::to_string(n)); }

// The number on the title: in columns 72-79, or with more than eight digits
// ending in column 80.
std::string TitleText(const TerminalSession& s, size_t digits) {
    return digits <= 8 ? Trimmed(CellsText(s, 1, 72, 79)) : CellsText(s, 1, 81 - static_cast<int>(digits), 80);
}

// The page ends at line n: its number on the title, its text on the bottom row.
bool PageEndsAt(const TerminalSession& s, const CatalogFacts& facts, int64_t n) {
    const std::string number = std::to_string(n);
    if (TitleText(s, number.size()) != number) return false;
    const int64_t fromEnd = facts.screenLines - n;
    const auto mark = facts.marked.find(n);
    const std::string& bottom = n <= 23                                         ? facts.firstLines[n - 1]
                                : fromEnd < static_cast<int64_t>(facts.lastLines.size())
                                    ? facts.lastLines[facts.lastLines.size() - 1 - fromEnd]
                                : mark != facts.marked.end() ? mark->second
                                                             : NoText(n);
    return s.RowText(24) == bottom && (n != 23 || s.RowText(2) == facts.firstLines[0]);
}

// The first page with the key bar below it: with empty first lines the
// rows alone do not show that the page was drawn.
bool FirstPageShown(const TerminalSession& s, const CatalogFacts& facts) {
    return PageEndsAt(s, facts, 23) && s.RowText(25).find("F1=informatie") != std::string::npos;
}

// The same for less: the first line on row 1 and its prompt on the last row.
bool LessFirstPageShown(const TerminalSession& s, const CatalogFacts& facts) {
    return s.RowText(1).starts_with(Trimmed(facts.firstLines[0])) && !Trimmed(s.RowText(s.Rows())).empty();
}

double TimeKey(TerminalSession& s, Key key, const CatalogFacts& facts, int64_t n, const char* what,
               double* cpuMs = nullptr);

// The number on the title line, or -1 while it shows none.
int64_t TitleLine(const TerminalSession& s) {
    const std::string field = TitleNumber(s);
    return field.empty() ? -1 : std::stoll(field);
}

// G with the line number typed; the time runs from Enter to the page ending there.
double TimeGoTo(TerminalSession& s, const CatalogFacts& facts, int64_t n, const char* what) {
    s.Type("g");
    const std::string typed = "Naar Regel? " + std::to_string(n);
    if (!s.WaitForText(25, "Naar Regel?", 10)) Die(std::string(what) + ": no G prompt:\n" + s.ScreenText());
    s.Type(std::to_string(n));
    if (!s.WaitForText(25, typed, 10)) Die(std::string(what) + ": the number was not typed:\n" + s.ScreenText());
    return TimeKey(s, Key::kEnter, facts, n, what);
}

// The key's time until the page ending at line n shows; with cpuMs also the
// CPU time of all the program's threads in between.
double TimeKey(TerminalSession& s, Key key, const CatalogFacts& facts, int64_t n, const char* what, double* cpuMs) {
    const double cpuBefore = cpuMs ? ThreadsCpuMilliseconds(s.Pid()) : 0;
    const Clock::time_point start = Clock::now();
    s.Press(key);
    if (!s.WaitUntil([&] { return PageEndsAt(s, facts, n); }, 600)) {
        Die(std::string(what) + ": the page ending at line " + std::to_string(n) + " never came:\n" + s.ScreenText());
    }
    const double ms = MillisecondsSince(start);
    if (cpuMs) *cpuMs = ThreadsCpuMilliseconds(s.Pid()) - cpuBefore;
    return ms;
}

// Starts lorvan and waits for its first page; how long that took.
double StartLorvan(TerminalSession& s, const std::string& lorvan, const std::string& dir, const CatalogFacts& facts) {
    LaunchOptions options;
    options.program = lorvan;
    options.directory = dir;
    const Clock::time_point start = Clock::now();
    std::string error;
    if (!StartOnTerminal(s, options, &error)) Die(error);
    if (!s.WaitUntil([&] { return FirstPageShown(s, facts) || !s.Running(); }, 60) || !s.Running()) {
        const std::optional<int> code = s.WaitForExit(0);
        Die("the first page never came" + (code ? " (exit code " + std::to_string(*code) + ")" : std::string()) +
            ":\n" + s.ScreenText());
    }
    return MillisecondsSince(start);
}

void QuitLorvan(TerminalSession& s) {
    s.Press(Key::kEscape);
    if (!s.WaitForText(25, "Zeker weten", 10)) Die("no quit question:\n" + s.ScreenText());
    s.Type("j");
    if (s.WaitForExit(10) != 0) Die("lorvan did not end with exit code 0");
}

LorvanRun RunLorvan(const std::string& lorvan, const std::string& dir, const CatalogFacts& facts) {
    LorvanRun run;
    TerminalSession s;
    run.firstPage = StartLorvan(s, lorvan, dir, facts);
    const int64_t last = facts.screenLines;
    run.firstEnd = TimeKey(s, Key::kEnd, facts, last, "End", &run.firstEndCpu);
    run.threads = ThreadCount(s.Pid());
    ThreadsCpuMilliseconds(s.Pid(), &run.cpuSource);  // only for its source
    run.home = TimeKey(s, Key::kHome, facts, 23, "Home");
    run.endAgain = TimeKey(s, Key::kEnd, facts, last, "End again");
    run.pageUpAtEnd = TimeKey(s, Key::kPageUp, facts, last - 23, "PgUp");
    // Further back the window is reloaded from where earlier walks left marks.
    for (int k = 2; k <= kPagesBack + 1; ++k) {
        run.pageUpWorst = std::max(run.pageUpWorst, TimeKey(s, Key::kPageUp, facts, last - 23 * k, "PgUp back"));
    }
    run.goToBefore = TimeGoTo(s, facts, kBeforeFar, "G before the far lines");
    run.goToFar = TimeGoTo(s, facts, FarLine(facts), "G far");
    run.peakKb = PeakMemory(s.Pid());
    const double cpuBefore = CpuMilliseconds(s.Pid());
    s.WaitUntil([] { return false; }, 1.0);  // a second in which nobody presses a key
    run.idleCpuMs = CpuMilliseconds(s.Pid()) - cpuBefore;
    const Clock::time_point esc = Clock::now();
    s.Press(Key::kEscape);
    if (!s.WaitForText(25, "Zeker weten", 10)) Die("no quit question:\n" + s.ScreenText());
    run.escToQuestion = MillisecondsSince(esc);
    s.Type("j");
    if (s.WaitForExit(10) != 0) Die("lorvan did not end with exit code 0");
    return run;
}

// G to a line near the end in a fresh run, where no walk has counted the file yet.
double RunFreshGoTo(const std::string& lorvan, const std::string& dir, const CatalogFacts& facts) {
    TerminalSession s;
    StartLorvan(s, lorvan, dir, facts);
    const double ms = TimeGoTo(s, facts, NearEndLine(facts), "G near the end");
    QuitLorvan(s);
    return ms;
}

// The auto-scroll downward at one speed, watched for a while on the terminal.
struct ScrollRun {
    double linesPerSecond = 0;
    double worstGapOverPause = 0;  // the longest time between two title numbers, less the pause
    int64_t worstGapLine = 0;      // the line that came after it
    int64_t skipped = 0;           // title numbers that never reached the screen
    int64_t lines = 0;
    double cpuPercent = 0;         // of one CPU, while it scrolled
};

double PauseMs(int speed) { return ((100 - speed) * 50 + 1) * 0.020; }
constexpr int kFromPage = 8;  // R starts on the page ending at line 23 x 8

ScrollRun RunScroll(const std::string& lorvan, const std::string& dir, const CatalogFacts& facts, int speed,
                    double seconds) {
    TerminalSession s;
    StartLorvan(s, lorvan, dir, facts);
    if (speed != 50) {
        s.Type("s");
        if (!s.WaitForText(25, "Scrol-Snelheid?", 10)) Die("no S prompt:\n" + s.ScreenText());
        s.Type(std::to_string(speed) + "\r");
        if (!s.WaitForText(25, "F1=informatie", 10)) Die("S did not end:\n" + s.ScreenText());
    }
    // From line 184 on, so that the lines watched run across the first window
    // reload (near line 207, where fewer than 24 lines remain below the page).
    for (int k = 2; k <= kFromPage; ++k) {
        s.Press(Key::kPageDown);
        if (!s.WaitUntil([&] { return TitleLine(s) == 23 * k; }, 10)) Die("PgDn before R:\n" + s.ScreenText());
    }
    s.Type("r");
    if (!s.WaitForText(25, "Naar Boven", 10)) Die("no direction question:\n" + s.ScreenText());
    s.Press(Key::kDown);
    if (!s.WaitUntil([&] { return TitleLine(s) > 23 * kFromPage; }, 10)) Die("R did not scroll:\n" + s.ScreenText());
    // Each title number as it first shows, with the time it showed.
    std::vector<std::pair<double, int64_t>> seen;
    const Clock::time_point start = Clock::now();
    const double cpuBefore = CpuMilliseconds(s.Pid());
    s.WaitUntil(
        [&] {
            const int64_t n = TitleLine(s);
            if (n > 0 && (seen.empty() || seen.back().second != n)) seen.emplace_back(MillisecondsSince(start), n);
            return false;
        },
        seconds);
    const double cpu = CpuMilliseconds(s.Pid()) - cpuBefore;
    const double elapsed = MillisecondsSince(start);
    if (seen.size() < 3) Die("R showed too few lines at speed " + std::to_string(speed));
    ScrollRun run;
    run.lines = seen.back().second - seen.front().second;
    run.linesPerSecond = 1000.0 * static_cast<double>(run.lines) / (seen.back().first - seen.front().first);
    for (size_t i = 1; i < seen.size(); ++i) {
        run.skipped += seen[i].second - seen[i - 1].second - 1;
        const double over = seen[i].first - seen[i - 1].first - PauseMs(speed);
        if (over > run.worstGapOverPause) {
            run.worstGapOverPause = over;
            run.worstGapLine = seen[i].second;
        }
    }
    run.cpuPercent = 100.0 * cpu / elapsed;
    s.Press(Key::kEscape);
    if (!s.WaitForText(25, "F1=informatie", 10)) Die("ESC did not stop R:\n" + s.ScreenText());
    QuitLorvan(s);
    return run;
}

struct LessRun {
    double firstPage = 0, toEnd = 0;
    long peakKb = 0;
};

LessRun RunLess(const std::string& less, const std::string& catalog, const CatalogFacts& facts) {
    LessRun run;
    LaunchOptions options;
    options.program = less;
    options.environment = {"LESSHISTFILE=-"};
    {
        TerminalSession s;
        options.arguments = {catalog};
        const Clock::time_point start = Clock::now();
        if (!StartOnTerminal(s, options)) Die("cannot start less");
        if (!s.WaitUntil([&] { return LessFirstPageShown(s, facts); }, 60)) {
            Die("less showed no first page:\n" + s.ScreenText());
        }
        run.firstPage = MillisecondsSince(start);
        s.Type("q");
        s.WaitForExit(10);
    }
    {
        // With line numbers, as the viewer shows the number of the bottom line.
        TerminalSession s;
        options.arguments = {"-N", "+G", catalog};
        // The number stands right-aligned in a column of 7 or more characters.
        const std::string number = std::to_string(facts.newlines) + " ";
        const Clock::time_point start = Clock::now();
        if (!StartOnTerminal(s, options)) Die("cannot start less");
        const bool atEnd = s.WaitUntil(
            [&] {
                if (s.RowText(s.Rows()).find("(END)") == std::string::npos) return false;
                for (int r = 1; r < s.Rows(); ++r) {
                    const std::string row = s.RowText(r);
                    const size_t at = row.find(number);
                    if (at != std::string::npos && (at == 0 || row[at - 1] == ' ')) return true;
                }
                return false;
            },
            600);
        if (!atEnd) Die("less never showed the end:\n" + s.ScreenText());
        run.toEnd = MillisecondsSince(start);
        run.peakKb = PeakMemory(s.Pid());
        s.Type("q");
        s.WaitForExit(10);
    }
    return run;
}

struct WcRun {
    double time = 0;
    double cpu = 0;  // user and system time, in milliseconds
    long peakKb = 0;
    int64_t count = -1;
};

WcRun RunWc(const std::string& wc, const std::string& catalog) {
    WcRun run;
    int out[2];
    if (pipe(out) != 0) Die("pipe");
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        PinChild();
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(wc.c_str(), wc.c_str(), "-l", catalog.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.time = MillisecondsSince(start);
    run.cpu = CpuMilliseconds(usage);
    run.peakKb = usage.ru_maxrss;
    run.count = std::atoll(text.c_str());
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string FindInPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t from = 0; from <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', from), dirs.size());
        const std::string candidate = dirs.substr(from, colon - from) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        from = colon + 1;
    }
    Die(name + " not found in PATH");
}

std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, ms < 10 ? "%.2f ms" : ms < 100 ? "%.1f ms" : "%.0f ms", ms);
    return text;
}

std::string Grouped(int64_t n) {
    std::string digits = std::to_string(n), text;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// What End the first time and the search are held to against wc -l and grep:
// with every core free, on one core (--pin), and on a catalog of short lines,
// where either way they are to be no slower.
struct Marks {
    double endOfWc = 0, searchOfGrep = 0;
    std::string end, search;
};

Marks MarksFor(const CatalogFacts& facts) {
    if (facts.shortLines) return {1.0, 1.0, "End no slower than wc -l", "search no slower than grep"};
    if (pinnedCpu >= 0) return {1.0, 0.6, "one core: no slower than wc -l", "one core: within 0.6x grep"};
    return {0.5, 0.25, "every core free: within 0.5x wc -l", "every core free: within 0.25x grep"};
}

// The CPU time of all of lorvan's threads against the peer's user and system time.
constexpr double kEndCpuOfWc = 1.2, kSearchCpuOfGrep = 0.8;

// ---- The search for the last line's text, and the bare read ----

// A program's run to its exit with its standard output collected (or sent to
// /dev/null), timed from the fork; in the C locale, so that grep compares
// bytes as the viewer does.
struct ProgramRun {
    double time = 0;
    double cpu = 0;  // user and system time, in milliseconds
    std::string output;
};

ProgramRun RunToExit(const std::vector<std::string>& command, bool keepOutput) {
    ProgramRun run;
    int out[2];
    if (pipe(out) != 0) Die("pipe");
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        PinChild();
        const int sink = keepOutput ? out[1] : open("/dev/null", O_WRONLY);
        dup2(sink, 1);
        close(out[0]);
        close(out[1]);
        setenv("LC_ALL", "C", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.time = MillisecondsSince(start);
    run.cpu = CpuMilliseconds(usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) Die(command[0] + " failed");
    return run;
}

// Z, the text, Enter: until the hit page shows the last line, the hit's. The
// time and the CPU time of all the program's threads in between.
struct SearchRun {
    double time = 0, cpu = 0;
};

SearchRun TimeLorvanSearch(const std::string& lorvan, const std::string& dir, const CatalogFacts& facts,
                           const std::string& text) {
    TerminalSession s;
    LaunchOptions options;
    options.program = lorvan;
    options.directory = dir;
    std::string error;
    if (!StartOnTerminal(s, options, &error)) Die(error);
    if (!s.WaitUntil([&] { return FirstPageShown(s, facts); }, 60)) {
        Die("the first page never came:\n" + s.ScreenText());
    }
    s.Type("Z");
    // The prompt on row 25 shows the typed text before Enter is timed.
    s.Type(text);
    if (!s.WaitUntil([&] { return s.RowText(25).find(text) != std::string::npos; }, 10)) {
        Die("the search prompt did not take the text:\n" + s.ScreenText());
    }
    SearchRun run;
    const double cpuBefore = ThreadsCpuMilliseconds(s.Pid());
    const Clock::time_point start = Clock::now();
    s.Press(Key::kEnter);
    if (!s.WaitUntil([&] { return PageEndsAt(s, facts, facts.screenLines); }, 600)) {
        Die("the hit on the last line never showed:\n" + s.ScreenText());
    }
    run.time = MillisecondsSince(start);
    run.cpu = ThreadsCpuMilliseconds(s.Pid()) - cpuBefore;
    s.Press(Key::kEscape);  // no further hit wanted
    s.Press(Key::kEscape);
    s.Type("j");
    s.WaitForExit(10);
    return run;
}

// less -i with the first page shown, then /TEXT Enter: until a text row shows
// the text (the command line on the last row does not count).
double TimeLessSearch(const std::string& less, const std::string& catalog, const CatalogFacts& facts,
                      const std::string& text) {
    TerminalSession s;
    LaunchOptions options;
    options.program = less;
    options.environment = {"LESSHISTFILE=-"};
    options.arguments = {"-i", catalog};
    if (!StartOnTerminal(s, options)) Die("cannot start less");
    if (!s.WaitUntil([&] { return LessFirstPageShown(s, facts); }, 60)) {
        Die("less showed no first page:\n" + s.ScreenText());
    }
    s.Type("/" + text);
    if (!s.WaitUntil([&] { return s.RowText(s.Rows()).find(text) != std::string::npos; }, 10)) {
        Die("less did not take the search text:\n" + s.ScreenText());
    }
    const Clock::time_point start = Clock::now();
    s.Press(Key::kEnter);
    const bool found = s.WaitUntil(
        [&] {
            for (int r = 1; r < s.Rows(); ++r) {
                if (s.RowText(r).find(text) != std::string::npos) return true;
            }
            return false;
        },
        600);
    if (!found) Die("less never showed the hit:\n" + s.ScreenText());
    const double ms = MillisecondsSince(start);
    s.Type("q");
    s.WaitForExit(10);
    return ms;
}

// Times the search and the bare read `runs` times and prints their table;
// End's and wc -l's medians of the main table give the read's ratios.
void ReportSearchAndRead(const std::string& lorvan, const std::string& dir, const std::string& catalog,
                         const CatalogFacts& facts, const std::string& text, int runs, double firstEnd,
                         double wcTime) {
    const std::string less = FindInPath("less"), grep = FindInPath("grep"), cat = FindInPath("cat");
    std::vector<double> search, searchCpu, grepTime, grepCpu, lessTime, catTime, catCpu;
    int64_t grepCount = -1;
    for (int r = 1; r <= runs; ++r) {
        const ProgramRun c = RunToExit({cat, catalog}, false);
        catTime.push_back(c.time);
        catCpu.push_back(c.cpu);
        const ProgramRun g = RunToExit({grep, "-c", "-i", "-F", text, catalog}, true);
        grepCount = std::atoll(g.output.c_str());
        grepTime.push_back(g.time);
        grepCpu.push_back(g.cpu);
        const SearchRun z = TimeLorvanSearch(lorvan, dir, facts, text);
        search.push_back(z.time);
        searchCpu.push_back(z.cpu);
        lessTime.push_back(TimeLessSearch(less, catalog, facts, text));
        std::fprintf(stderr, "search run %d: lorvan %s (CPU %s), grep -c -i -F %s (CPU %s), less %s, cat %s (CPU %s)\n",
                     r, Ms(z.time).c_str(), Ms(z.cpu).c_str(), Ms(g.time).c_str(), Ms(g.cpu).c_str(),
                     Ms(lessTime.back()).c_str(), Ms(c.time).c_str(), Ms(c.cpu).c_str());
    }
    const double z = Median(search), zc = Median(searchCpu), g = Median(grepTime), gc = Median(grepCpu),
                 l = Median(lessTime), c = Median(catTime), cc = Median(catCpu);
    const Marks marks = MarksFor(facts);
    std::printf("\nSearch for \"%s\" (on the last line only: grep -c -i -F counts %s): median of %d runs, %s\n\n",
                text.c_str(), Grouped(grepCount).c_str(), runs, CoresNote().c_str());
    std::printf("| work | lorvan | reference | ratio | mark |\n|---|---|---|---|---|\n");
    std::printf("| search to the hit on the last line | %s | grep -c -i -F %s, less /TEXT %s | %.2fx grep, %.2fx less "
                "| %s: %s |\n",
                Ms(z).c_str(), Ms(g).c_str(), Ms(l).c_str(), z / g, z / l, marks.search.c_str(),
                Verdict(z <= marks.searchOfGrep * g));
    std::printf(
        "| CPU of the search (all threads) | %s | grep -c -i -F %s | %.2fx grep | CPU within %.1fx grep: %s |\n",
        Ms(zc).c_str(), Ms(gc).c_str(), zc / gc, kSearchCpuOfGrep, Verdict(zc <= kSearchCpuOfGrep * gc));
    std::printf(
        "| bare read (cat > /dev/null) | | cat %s, CPU %s | End the first time %.2fx cat, wc -l %.2fx cat | |\n",
        Ms(c).c_str(), Ms(cc).c_str(), firstEnd / c, wcTime / c);
}

}  // namespace

int main(int argc, char** argv) {
    std::string catalog, lorvan;
#ifdef LORVAN_BINARY
    lorvan = LORVAN_BINARY;
#endif
    int runs = 3;
    bool quick = false;
    std::string searchText, pin;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--search") searchText = argv[i + 1];
        else if (option == "--catalog") catalog = argv[i + 1];
        else if (option == "--lorvan") lorvan = argv[i + 1];
        else if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--quick") quick = std::string(argv[i + 1]) == "yes";
        else if (option == "--pin") pin = argv[i + 1];
        else Die("unknown option " + option);
    }
    if (catalog.empty() || lorvan.empty() ||
        (!pin.empty() && pin.find_first_not_of("0123456789") != std::string::npos)) {
        Die("usage: bench_driver --catalog FILE [--lorvan PATH] [--runs N] [--search TEXT] [--quick yes] [--pin CPU]");
    }
    if (!pin.empty()) {
        // The driver keeps to the other CPUs it may use, if it may use any.
        pinnedCpu = std::atoi(pin.c_str());
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
            Die(std::string("sched_getaffinity: ") + std::strerror(errno));
        }
        if (pinnedCpu >= CPU_SETSIZE || !CPU_ISSET(pinnedCpu, &allowed)) {
            Die("--pin: the driver may not run on CPU " + pin);
        }
        driverCpus = allowed;
        if (CPU_COUNT(&allowed) > 1) CPU_CLR(pinnedCpu, &driverCpus);
        RunOn(driverCpus);
    }
    // Both are used from another working directory.
    catalog = std::filesystem::absolute(catalog).string();
    lorvan = std::filesystem::absolute(lorvan).string();
    // less must show the file itself, whatever the user's settings.
    unsetenv("LESSOPEN");
    unsetenv("LESSCLOSE");
    unsetenv("LESS");
    const std::string less = FindInPath("less"), wc = FindInPath("wc");

    const CatalogFacts facts = ScanCatalog(catalog);
    if (facts.screenLines < kLastKept + 23) Die("the catalog is too small for the benchmark");

    // The viewer shows VORDANE.VDN of its current directory.
    const lorvan::test::TempDir here;
    const std::string& dir = here.path();
    if (symlink(catalog.c_str(), (dir + "/VORDANE.VDN").c_str()) != 0) Die("symlink");

    if (quick) {
        // Only End the first time against wc -l and the search against grep:
        // the figures to watch while the count is being made faster.
        const std::string grep = FindInPath("grep");
        std::vector<double> ends, endCpus, wcs, wcCpus, searches, searchCpus, greps, grepCpus;
        for (int r = 1; r <= runs; ++r) {
            const LorvanRun l = RunLorvan(lorvan, dir, facts);
            ends.push_back(l.firstEnd);
            endCpus.push_back(l.firstEndCpu);
            const WcRun w = RunWc(wc, catalog);
            wcs.push_back(w.time);
            wcCpus.push_back(w.cpu);
            std::string searchNote;
            if (!searchText.empty()) {
                const SearchRun z = TimeLorvanSearch(lorvan, dir, facts, searchText);
                searches.push_back(z.time);
                searchCpus.push_back(z.cpu);
                const ProgramRun g = RunToExit({grep, "-c", "-i", "-F", searchText, catalog}, true);
                greps.push_back(g.time);
                grepCpus.push_back(g.cpu);
                searchNote = ", search " + Ms(z.time) + " (CPU " + Ms(z.cpu) + "), grep " + Ms(g.time) + " (CPU " +
                             Ms(g.cpu) + ")";
            }
            std::fprintf(stderr, "run %d: End %s (CPU %s, %d thread%s, CPU from %s), wc -l %s (CPU %s)%s\n", r,
                         Ms(l.firstEnd).c_str(), Ms(l.firstEndCpu).c_str(), l.threads, l.threads == 1 ? "" : "s",
                         l.cpuSource, Ms(w.time).c_str(), Ms(w.cpu).c_str(), searchNote.c_str());
        }
        const Marks marks = MarksFor(facts);
        const double e = Median(ends), ec = Median(endCpus), w = Median(wcs), wcc = Median(wcCpus);
        std::printf(
            "End the first time %s (%.2fx wc -l %s; %s: %s), CPU %s (%.2fx wc -l %s; CPU within %.1fx wc -l: %s)",
            Ms(e).c_str(), e / w, Ms(w).c_str(), marks.end.c_str(), Verdict(e <= marks.endOfWc * w), Ms(ec).c_str(),
            ec / wcc, Ms(wcc).c_str(), kEndCpuOfWc, Verdict(ec <= kEndCpuOfWc * wcc));
        if (!searches.empty()) {
            const double z = Median(searches), zc = Median(searchCpus), g = Median(greps), gc = Median(grepCpus);
            std::printf(", search %s (%.2fx grep %s; %s: %s), CPU %s (%.2fx grep %s; CPU within %.1fx grep: %s)",
                        Ms(z).c_str(), z / g, Ms(g).c_str(), marks.search.c_str(), Verdict(z <= marks.searchOfGrep * g),
                        Ms(zc).c_str(), zc / gc, Ms(gc).c_str(), kSearchCpuOfGrep,
                        Verdict(zc <= kSearchCpuOfGrep * gc));
        }
        std::printf("; medians of %d runs, %s\n", runs, CoresNote().c_str());
        return 0;
    }

    std::vector<double> first, firstEnd, firstEndCpu, endAgain, home, pageUp, pageUpBack, lessFirst, lessEnd, wcTime,
        wcCpu, escape;
    std::vector<double> goToBefore, goToFar, goToNearEnd, endRatio;
    constexpr int kSpeeds[] = {1, 50, 100};
    constexpr double kScrollSeconds[] = {4.0, 3.0, 1.0};
    std::vector<double> scrollRate[3], scrollGap[3], scrollCpu[3];
    int64_t scrollSkipped[3] = {}, scrollLines[3] = {};
    double idleCpu = 0;
    long lorvanKb = 0, lessKb = 0, wcKb = 0;
    std::vector<long> overLess;  // lorvan's peak memory less that of less, each run
    int64_t wcCount = -1;
    for (int r = 1; r <= runs; ++r) {
        const LorvanRun l = RunLorvan(lorvan, dir, facts);
        const LessRun s = RunLess(less, catalog, facts);
        const WcRun w = RunWc(wc, catalog);
        const double nearEnd = RunFreshGoTo(lorvan, dir, facts);
        goToBefore.push_back(l.goToBefore);
        goToFar.push_back(l.goToFar);
        goToNearEnd.push_back(nearEnd);
        endRatio.push_back(nearEnd / l.firstEnd);
        std::string scrolls;
        for (int k = 0; k < 3; ++k) {
            const ScrollRun sr = RunScroll(lorvan, dir, facts, kSpeeds[k], kScrollSeconds[k]);
            scrollRate[k].push_back(sr.linesPerSecond);
            scrollGap[k].push_back(sr.worstGapOverPause);
            scrollCpu[k].push_back(sr.cpuPercent);
            scrollSkipped[k] += sr.skipped;
            scrollLines[k] += sr.lines;
            char text[200];
            std::snprintf(text, sizeof text,
                          "%s speed %d %.1f lines/s (worst gap +%.2f ms before line %lld, %lld not shown, %.1f %% CPU)",
                          k ? "," : "", kSpeeds[k], sr.linesPerSecond, sr.worstGapOverPause,
                          static_cast<long long>(sr.worstGapLine), static_cast<long long>(sr.skipped), sr.cpuPercent);
            scrolls += text;
        }
        std::fprintf(stderr, "run %d: G %s / %s after End, G near the end %s fresh; R%s\n", r, Ms(l.goToBefore).c_str(),
                     Ms(l.goToFar).c_str(), Ms(nearEnd).c_str(), scrolls.c_str());
        std::fprintf(stderr,
                     "run %d: first page %s, End %s (CPU %s, %d thread%s, CPU from %s), Home %s, End again %s, PgUp %s "
                     "(back: worst %s), %ld kB; less %s / %s, %ld kB; wc -l %s (CPU %s)\n",
                     r, Ms(l.firstPage).c_str(), Ms(l.firstEnd).c_str(), Ms(l.firstEndCpu).c_str(), l.threads,
                     l.threads == 1 ? "" : "s", l.cpuSource, Ms(l.home).c_str(), Ms(l.endAgain).c_str(),
                     Ms(l.pageUpAtEnd).c_str(), Ms(l.pageUpWorst).c_str(), l.peakKb, Ms(s.firstPage).c_str(),
                     Ms(s.toEnd).c_str(), s.peakKb, Ms(w.time).c_str(), Ms(w.cpu).c_str());
        first.push_back(l.firstPage);
        firstEnd.push_back(l.firstEnd);
        firstEndCpu.push_back(l.firstEndCpu);
        wcCpu.push_back(w.cpu);
        overLess.push_back(l.peakKb - s.peakKb);
        endAgain.push_back(l.endAgain);
        home.push_back(l.home);
        pageUp.push_back(l.pageUpAtEnd);
        pageUpBack.push_back(l.pageUpWorst);
        escape.push_back(l.escToQuestion);
        idleCpu = std::max(idleCpu, l.idleCpuMs);
        lessFirst.push_back(s.firstPage);
        lessEnd.push_back(s.toEnd);
        wcTime.push_back(w.time);
        lorvanKb = std::max(lorvanKb, l.peakKb);
        lessKb = std::max(lessKb, s.peakKb);
        wcKb = std::max(wcKb, w.peakKb);
        wcCount = w.count;
    }

    const double f = Median(first), e1 = Median(firstEnd), e2 = Median(endAgain), h = Median(home),
                 p = Median(pageUp), pb = Median(pageUpBack), lf = Median(lessFirst), le = Median(lessEnd),
                 w = Median(wcTime);
    const Marks marks = MarksFor(facts);
    std::printf("Catalog %s: %s bytes, %s lines by wc -l (%s here), %s screen lines%s; median of %d runs, %s\n\n",
                std::filesystem::path(catalog).filename().c_str(), Grouped(facts.bytes).c_str(),
                Grouped(wcCount).c_str(), wcCount == facts.newlines ? "as counted" : "DIFFERENT",
                Grouped(facts.screenLines).c_str(), facts.shortLines ? " (short lines)" : "", runs,
                CoresNote().c_str());
    std::printf("| work | lorvan | reference | ratio | mark |\n|---|---|---|---|---|\n");
    std::printf("| first page | %s | less %s | %.2fx less | < 20 ms: %s |\n", Ms(f).c_str(), Ms(lf).c_str(), f / lf,
                Verdict(f < 20));
    std::printf("| End the first time | %s | wc -l %s, less -N +G %s | %.2fx wc -l, %.2fx less | %s: %s |\n",
                Ms(e1).c_str(), Ms(w).c_str(), Ms(le).c_str(), e1 / w, e1 / le, marks.end.c_str(),
                Verdict(e1 <= marks.endOfWc * w));
    const double ec = Median(firstEndCpu), wcc = Median(wcCpu);
    std::printf(
        "| CPU of End the first time (all threads) | %s | wc -l %s | %.2fx wc -l | CPU within %.1fx wc -l: %s |\n",
        Ms(ec).c_str(), Ms(wcc).c_str(), ec / wcc, kEndCpuOfWc, Verdict(ec <= kEndCpuOfWc * wcc));
    std::printf("| End again | %s | | | < 5 ms: %s |\n", Ms(e2).c_str(), Verdict(e2 < 5));
    std::printf("| Home | %s | | | < 5 ms: %s |\n", Ms(h).c_str(), Verdict(h < 5));
    std::printf("| PgUp at the end | %s | | | < 5 ms: %s |\n", Ms(p).c_str(), Verdict(p < 5));
    std::printf("| PgUp further back (worst of %d) | %s | | | < 5 ms: %s |\n", kPagesBack, Ms(pb).c_str(),
                Verdict(pb < 5));
    const double q = Median(escape);
    std::printf("| ESC to the quit question | %s | | | < 50 ms: %s |\n", Ms(q).c_str(), Verdict(q < 50));
    std::printf("| CPU in 1 s of waiting for a key (most of %d runs) | %.0f ms | | | none: %s |\n", runs, idleCpu,
                Verdict(idleCpu < 10));
    // Each run's lorvan against the less of the same run.
    std::string overText;
    int within = 0;
    for (const long over : overLess) {
        overText += (overText.empty() ? "" : ", ") + std::string(over >= 0 ? "+" : "") + std::to_string(over);
        within += over <= 512;
    }
    std::printf(
        "| peak memory (VmHWM, most of %d runs) | %ld kB | less %ld kB, wc -l %ld kB | %s kB | within 0.5 MB of "
        "less in every run: %s (%d of %d runs) |\n",
        runs, lorvanKb, lessKb, wcKb, overText.c_str(), Verdict(within == runs), within, runs);
    const double gb = Median(goToBefore), gf = Median(goToFar), gn = Median(goToNearEnd), gr = Median(endRatio);
    std::printf("| G %s (checkpoints), after End | %s | | | < 5 ms: %s |\n", Grouped(kBeforeFar).c_str(),
                Ms(gb).c_str(), Verdict(gb < 5));
    std::printf("| G %s (far lines), after End | %s | | | < 5 ms: %s |\n", Grouped(FarLine(facts)).c_str(),
                Ms(gf).c_str(), Verdict(gf < 5));
    std::printf("| G %s, fresh run | %s | End the first time %s | %.2fx End | |\n", Grouped(NearEndLine(facts)).c_str(),
                Ms(gn).c_str(), Ms(e1).c_str(), gr);
    std::printf("\nAuto-scroll downward (R) from line %d, median of %d runs, %s; the gap is the longest time between "
                "two title numbers, less the pause:\n\n",
                23 * kFromPage, runs, CoresNote().c_str());
    std::printf("| speed | pause | lines a second | mark | worst gap over the pause | lines not shown | CPU |\n"
                "|---|---|---|---|---|---|---|\n");
    for (int k = 0; k < 3; ++k) {
        const double rate = Median(scrollRate[k]), gap = Median(scrollGap[k]), cpu = Median(scrollCpu[k]);
        std::string mark;
        if (kSpeeds[k] == 100) {
            mark = std::string(">= 5000: ") + Verdict(rate >= 5000);
        } else {
            const double expected = kSpeeds[k] == 1 ? 10 : 20;
            mark = "~" + std::to_string(static_cast<int>(expected)) + " within 15 %: " +
                   Verdict(rate >= expected * 0.85 && rate <= expected * 1.15);
        }
        const bool paced = kSpeeds[k] != 100;
        char gapText[64], cpuText[64], shownText[96];
        std::snprintf(gapText, sizeof gapText, paced ? "%+.2f ms (< 5 ms: %s)" : "-", gap, Verdict(gap < 5));
        std::snprintf(shownText, sizeof shownText, paced ? "%lld of %lld (none: %s)" : "%lld of %lld (rate-limited)",
                      static_cast<long long>(scrollSkipped[k]), static_cast<long long>(scrollLines[k]),
                      Verdict(scrollSkipped[k] == 0));
        std::snprintf(cpuText, sizeof cpuText, kSpeeds[k] == 50 ? "%.1f %% (< 3 %%: %s)" : "%.1f %%", cpu,
                      Verdict(cpu < 3));
        std::printf("| %d | %.2f ms | %.1f | %s | %s | %s | %s |\n", kSpeeds[k], PauseMs(kSpeeds[k]), rate,
                    mark.c_str(), gapText, shownText, cpuText);
    }
    if (!searchText.empty()) ReportSearchAndRead(lorvan, dir, catalog, facts, searchText, runs, e1, w);
    return 0;
}
