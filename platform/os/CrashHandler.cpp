/*
 * Writes a crash report from a handler installed for fatal signals. InstallCrashHandler copies the
 * paths and the program's time stamp into fixed static buffers, warms up backtrace, sets an
 * alternate stack and registers OnFatalSignal. On a fault, OnFatalSignal opens the report file.
 * WriteReport then writes a header, the x86-64 registers and a backtrace whose frames are matched
 * against module ranges read from /proc/self/maps into static tables. Finally a reporter program
 * is forked and the signal is raised again with its default action. The handler path writes
 * through ReportWriter with descriptor calls and keeps every table in static storage.
 */
#include "platform/os/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/os/Process.h"

extern char** environ;

namespace os {
namespace {

// Everything the handler touches is prepared at install time in static storage: the
// handler itself may not allocate, lock or call stdio.
constexpr size_t kPathCapacity = 4096;
// g_frames has 64 extra slots for the handler and signal frames above the fault, so up to 512
// frames from the fault down can still be written.
constexpr int kMaxFrames = 512;
constexpr int kMaxModules = 4096;
// Pool for module paths. Each accepted maps line appends its path and a terminator, and a line
// that would overflow the pool is dropped.
constexpr size_t kModuleNameCapacity = 256 * 1024;
// The handler runs on this stack, so it still has room when the fault was a stack overflow.
constexpr size_t kAltStackSize = 128 * 1024;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

char g_reportPath[kPathCapacity];
char g_reporterPath[kPathCapacity];
char g_programPath[kPathCapacity];
char g_timeStampText[64];
// Low 32 bits of the program file's modification time, printed as eight hex digits.
uint32_t g_timeStamp;
alignas(16) char g_altStack[kAltStackSize];
void* g_frames[kMaxFrames + 64];

// One mapping from the maps file: its address range and where its path starts in g_moduleNames.
struct ModuleRange {
    uintptr_t start;
    uintptr_t end;
    uint32_t nameOffset;
};
ModuleRange g_modules[kMaxModules];
int g_moduleCount;
char g_moduleNames[kModuleNameCapacity];
// Read window for the maps file; the unfinished line at its end is moved to the front before the
// next read.
char g_mapsChunk[8192];

// Copies at most capacity-1 bytes and always terminates, so capacity must be at least 1.
void CopyBounded(char* target, size_t capacity, const std::string& text) {
    const size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// A tiny buffered writer over a descriptor, with hexadecimal and decimal numbers.
class ReportWriter {
public:
    explicit ReportWriter(int fd) : m_fd(fd) {}
    ~ReportWriter() { Flush(); }

    void Text(const char* text) {
        while (*text) Char(*text++);
    }
    // digits may be at most 16, the size of the local array. It prints exactly that many digits
    // with leading zeros, so Hex(0x1F, 8) writes 0x0000001f.
    void Hex(uint64_t value, int digits) {
        char digitsText[16];
        for (int i = digits - 1; i >= 0; --i) {
            digitsText[i] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        }
        Text("0x");
        for (int i = 0; i < digits; ++i) Char(digitsText[i]);
    }
    void Decimal(int64_t value) {
        char reversed[24];
        int count = 0;
        // Negating through uint64_t keeps INT64_MIN's magnitude representable. For -305 the loop
        // collects 5, 0, 3, and the output is "-305".
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        if (value < 0) Char('-');
        while (count) Char(reversed[--count]);
    }
    // Continues after partial writes. On an error or a zero-byte write the rest of the buffer is
    // dropped, so the handler never loops here.
    void Flush() {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t written = write(m_fd, m_buffer + done, m_used - done);
            if (written <= 0) break;
            done += static_cast<size_t>(written);
        }
        m_used = 0;
    }

private:
    void Char(char c) {
        // Flushes before a full buffer would be overwritten.
        if (m_used == sizeof(m_buffer)) Flush();
        m_buffer[m_used++] = c;
    }
    int m_fd;
    char m_buffer[4096];
    size_t m_used = 0;
};

// Accepts lower-case hex only, the form the maps file uses, and leaves cursor on the first other
// character.
uintptr_t ParseHex(const char*& cursor, const char* end) {
    uintptr_t value = 0;
    while (cursor < end) {
        const char c = *cursor;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = (value << 4) | static_cast<uintptr_t>(digit);
        ++cursor;
    }
    return value;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
void AddMapsLine(const char* line, const char* end, uint32_t& nameUsed) {
    // Keeps the first kMaxModules mappings that have a path.
    if (g_moduleCount == kMaxModules) return;
    const char* cursor = line;
    const uintptr_t start = ParseHex(cursor, end);
    // A line without the dash after the start address is ignored.
    if (cursor == end || *cursor != '-') return;
    ++cursor;
    const uintptr_t stop = ParseHex(cursor, end);
    for (int field = 0; field < 4; ++field) {  // perms, offset, device, inode
        while (cursor < end && *cursor == ' ') ++cursor;
        while (cursor < end && *cursor != ' ') ++cursor;
    }
    while (cursor < end && *cursor == ' ') ++cursor;
    const size_t nameLength = static_cast<size_t>(end - cursor);
    // Anonymous mappings (no path) and lines that would overflow the name pool are skipped.
    if (nameLength == 0 || nameUsed + nameLength + 1 > kModuleNameCapacity) return;
    std::memcpy(g_moduleNames + nameUsed, cursor, nameLength);
    g_moduleNames[nameUsed + nameLength] = '\0';
    g_modules[g_moduleCount++] = ModuleRange{start, stop, nameUsed};
    nameUsed += static_cast<uint32_t>(nameLength + 1);
}

// Runs inside the handler, so the table reflects libraries loaded up to the crash. It reads in
// chunks and parses every line ended by a newline.
void LoadModules() {
    g_moduleCount = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    uint32_t nameUsed = 0;
    size_t pending = 0;
    for (;;) {
        const ssize_t got = read(fd, g_mapsChunk + pending, sizeof(g_mapsChunk) - pending);
        if (got <= 0) break;
        const size_t filled = pending + static_cast<size_t>(got);
        size_t lineStart = 0;
        for (size_t i = 0; i < filled; ++i) {
            if (g_mapsChunk[i] != '\n') continue;
            AddMapsLine(g_mapsChunk + lineStart, g_mapsChunk + i, nameUsed);
            lineStart = i + 1;
        }
        pending = filled - lineStart;
        if (pending == sizeof(g_mapsChunk)) pending = 0;  // a line too long to hold: drop it
        std::memmove(g_mapsChunk, g_mapsChunk + lineStart, pending);
    }
    close(fd);
}

// The first matching range wins; an address in no mapping gets an empty module name.
const char* ModuleOf(uintptr_t address) {
    for (int i = 0; i < g_moduleCount; ++i) {
        if (address >= g_modules[i].start && address <= g_modules[i].end)
            return g_moduleNames + g_modules[i].nameOffset;
    }
    return "";
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Writes one line of the form "name: 0x<16 digits>\tname: 0x<16 digits>".
void WriteRegisterPair(ReportWriter& out, const char* first, uint64_t a, const char* second, uint64_t b) {
    out.Text(first);
    out.Text(": ");
    out.Hex(a, 16);
    out.Text("\t");
    out.Text(second);
    out.Text(": ");
    out.Hex(b, 16);
    out.Text("\n");
}

// context is dereferenced without a check; the register indices are glibc's x86-64 gregs.
void WriteReport(int fd, int signal, const siginfo_t* info, const ucontext_t* context) {
    ReportWriter out(fd);
    out.Text("Module Name: ");
    out.Text(g_programPath);
    out.Text("\n");
    out.Text("Time Stamp: ");
    out.Hex(g_timeStamp, 8);
    out.Text(" - ");
    out.Text(g_timeStampText);
    out.Text("\n");
    out.Text("Exception Type: ");
    // The signal number stands where an exception code would be.
    out.Hex(static_cast<uint32_t>(signal), 8);
    out.Text("\n");
    out.Text("Signal: ");
    out.Text(SignalName(signal));
    out.Text(" code ");
    // si_code tells the kind of fault, for example SEGV_MAPERR for SIGSEGV; a missing info prints
    // 0.
    out.Decimal(info ? info->si_code : 0);
    out.Text(" address ");
    out.Hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0, 16);
    out.Text("\n\n");

    const greg_t* r = context->uc_mcontext.gregs;
    auto reg = [r](int index) { return static_cast<uint64_t>(r[index]); };
    WriteRegisterPair(out, "rax", reg(REG_RAX), "rbx", reg(REG_RBX));
    WriteRegisterPair(out, "rcx", reg(REG_RCX), "rdx", reg(REG_RDX));
    WriteRegisterPair(out, "rsi", reg(REG_RSI), "rdi", reg(REG_RDI));
    WriteRegisterPair(out, "rbp", reg(REG_RBP), "rsp", reg(REG_RSP));
    WriteRegisterPair(out, "r8", reg(REG_R8), "r9", reg(REG_R9));
    WriteRegisterPair(out, "r10", reg(REG_R10), "r11", reg(REG_R11));
    WriteRegisterPair(out, "r12", reg(REG_R12), "r13", reg(REG_R13));
    WriteRegisterPair(out, "r14", reg(REG_R14), "r15", reg(REG_R15));
    WriteRegisterPair(out, "rip", reg(REG_RIP), "efl", reg(REG_EFL));
    out.Text("\n");
    out.Flush();  // the header stays even if the walk below faults on a broken stack

    // Modules are read only after the flush above, so trouble while reading the maps file still
    // leaves the header on disk.
    LoadModules();
    const uintptr_t faultAddress = static_cast<uintptr_t>(reg(REG_RIP));
    const int count = backtrace(g_frames, kMaxFrames + 64);
    // The walk starts inside this handler; the faulting frame is where the report begins.
    int first = -1;
    // Looks for the saved instruction pointer among the walk's addresses; only the first exact
    // match counts.
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(g_frames[i]) == faultAddress) {
            first = i;
            break;
        }
    }
    int written = 0;
    auto frame = [&out, &written](uintptr_t pc) {
        out.Hex(pc, 16);
        out.Text("\t");
        out.Text(ModuleOf(pc));
        out.Text("\n");
        ++written;
    };
    if (first < 0) {
        // The unwinder did not pass through the faulting frame: report it, then what the
        // walk saw above this handler.
        frame(faultAddress);
        // Skips entry 0, which lies in this handler's own code.
        first = count > 0 ? 1 : 0;
    }
    // Stops at kMaxFrames lines, counting the fault line written above; a zero address ends the
    // walk.
    for (int i = first; i < count && written < kMaxFrames; ++i) {
        const uintptr_t pc = reinterpret_cast<uintptr_t>(g_frames[i]);
        if (pc == 0) break;
        frame(pc);
    }
    out.Text("\n");
}

// The access check spares a fork when no reporter exists. _Fork, unlike fork, runs no atfork
// handlers. The child execs with the inherited environment and exits 127 if exec fails, and the
// parent does not wait.
void StartReporter() {
    if (g_reporterPath[0] == '\0' || access(g_reporterPath, X_OK) != 0) return;
    const pid_t child = _Fork();
    if (child == 0) {
        char* const argv[] = {g_reporterPath, nullptr};
        execve(g_reporterPath, argv, environ);
        _exit(127);
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void* rawContext) {
    // Truncation leaves only this crash in the file, and the reporter starts only when the report
    // could be opened.
    const int fd = open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        WriteReport(fd, signal, info, static_cast<const ucontext_t*>(rawContext));
        close(fd);
        StartReporter();
    }
    // End as the fault would have ended the process: default action, raised again; it is
    // delivered as soon as this handler returns.
    struct sigaction fallback {};
    // Resetting to SIG_DFL first stops the raise from re-entering this handler. The signal stays
    // blocked until the handler returns, because SA_NODEFER is not set.
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

// Later calls overwrite the same static buffers and register the same handler again.
bool InstallCrashHandler(const CrashHandlerSettings& settings) {
    CopyBounded(g_reportPath, sizeof(g_reportPath), settings.reportPath);
    CopyBounded(g_reporterPath, sizeof(g_reporterPath), settings.reporterPath);
    CopyBounded(g_programPath, sizeof(g_programPath), GetProgramPath());

    // The program file's modification time stands in for the link time stamp.
    struct stat info {};
    // A failed stat gives stamp 0.
    const time_t stamp = stat(g_programPath, &info) == 0 ? info.st_mtime : 0;
    g_timeStamp = static_cast<uint32_t>(stamp);
    char calendar[32] = "";
    // calendar receives ctime_r's fixed-format text; on failure the stamp text is empty.
    if (!ctime_r(&stamp, calendar)) calendar[0] = '\0';
    CopyBounded(g_timeStampText, sizeof(g_timeStampText), calendar);

    // The first walk loads the unwinder, which allocates; never let that happen in the handler.
    void* warmUp[4];
    backtrace(warmUp, 4);

    stack_t alternate{};
    alternate.ss_sp = g_altStack;
    alternate.ss_size = sizeof(g_altStack);
    // sigaltstack sets the alternate stack for the calling thread only.
    if (sigaltstack(&alternate, nullptr) != 0) return false;

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_ONSTACK selects the alternate stack. The empty mask leaves other signals deliverable
    // while the handler runs.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        // A failure part way through leaves the earlier signals already handled.
        if (sigaction(signal, &action, nullptr) != 0) return false;
    }
    return true;
}

}  // namespace os
