#include "app/startup/CrashHandler.h"

#include <csignal>
#include <unistd.h>

namespace qor::gui {

namespace {

constexpr int cFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// A stack overflow leaves no room on the stack for the handler; it runs on
// a stack of its own. Static, so making it needs no allocation that could
// fail; ample for the note (SIGSTKSZ is no constant in newer C libraries).
alignas(16) char gAlternateStack[64 * 1024];

const char* gSignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "unknown signal";
    }
}

// Only async-signal-safe steps from here on: no allocation, no stdio, no locks.
void gAppend(char* buffer, unsigned long size, unsigned long& length, const char* text)
{
    for (; *text != '\0' && length + 1 < size; ++text)
        buffer[length++] = *text;
}

void gOnFatalSignal(int signal)
{
    char note[96];
    const unsigned long length = gFormatCrashNote(signal, note, sizeof note);
    ssize_t ignored = ::write(STDERR_FILENO, note, length);
    (void)ignored;
    ::_exit(255); // nothing of the program may run any more: it is in an unknown state
}

} // namespace

unsigned long gFormatCrashNote(int signal, char* buffer, unsigned long size)
{
    if (size == 0)
        return 0;
    unsigned long length = 0;
    gAppend(buffer, size, length, "Cellarium: crashed (");
    gAppend(buffer, size, length, gSignalName(signal));
    gAppend(buffer, size, length, ", signal ");
    char digits[12];
    int count = 0;
    unsigned value = signal < 0 ? 0u : static_cast<unsigned>(signal);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 11);
    while (count > 0 && length + 1 < size)
        buffer[length++] = digits[--count];
    gAppend(buffer, size, length, ")\n");
    buffer[length] = '\0';
    return length;
}

void gInstallCrashHandler()
{
    stack_t stack{};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    const bool ownStack = ::sigaltstack(&stack, nullptr) == 0;

    struct sigaction action {};
    action.sa_handler = gOnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // a fault inside the handler ends the process plainly
    if (ownStack)
        action.sa_flags |= SA_ONSTACK;
    for (int signal : cFatalSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace qor::gui
