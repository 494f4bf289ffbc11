// The signals of a POSIX run: their handlers, which only note what came and wake the wait, and
// what the main flow does about all but the ending ones.

#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include "console/platform/posix/posix_platform.hpp"

namespace tolvenar {

namespace posix {

namespace {

// After an ending signal, every blocking call is broken this often, so that the end can look at
// what its readers took meanwhile.
constexpr suseconds_t ending_tick_microseconds = 100'000;

// Every handler runs with SIGTTOU blocked: one that gives the terminal back must not be stopped
// by it.
void install_action(int number, struct sigaction action, struct sigaction* found) {
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTTOU);
    sigaction(number, &action, found);
}

void install(int number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    install_action(number, action, nullptr);
}

void install_with_information(int number, void (*handler)(int, siginfo_t*, void*), struct sigaction* found) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO;
    install_action(number, action, found);
}

void wake_the_wait() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(platform.wake[1], &byte, 1);
}

void on_ending_signal(int number) {
    const int saved_errno = errno;
    if (platform.ending_signal == 0) platform.ending_signal = number;
    wake_the_wait();
    const itimerval tick{{0, ending_tick_microseconds}, {0, ending_tick_microseconds}};
    setitimer(ITIMER_REAL, &tick, nullptr);
    errno = saved_errno;
}

// The run's own ticks only interrupt: see the ending signals in posix_platform.hpp. An alarm sent
// from outside ends the run, as it would by default, unless the run began with it ignored.
bool alarm_ignored = false;

void on_alarm(int number, siginfo_t* info, void*) {
    if (info->si_code <= 0 && !alarm_ignored) on_ending_signal(number);
}

// A fault or an abort: the terminal is given back, then the signal acts as it would have, at once
// where it was sent (raised again, it comes when the handler returns) or, for a fault, as the
// faulting instruction runs again.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};

struct sigaction fault_actions_found[std::size(fault_signals)];

void on_fault(int number, siginfo_t* info, void*) {
    give_back_terminal(true);
    for (std::size_t i = 0; i < std::size(fault_signals); ++i) {
        if (fault_signals[i] == number) sigaction(number, &fault_actions_found[i], nullptr);
    }
    if (info->si_code <= 0) raise(number);
}

// A stop by the suspend key (SIGTSTP), or by a read of the terminal while the run is in the
// background (SIGTTIN, after `bg`). The SIGTTIN handler has no SA_RESTART: the read that raised it
// must return after the continue, to the wait that watches the wake pipe, rather than start again
// and block in the modes given back, deaf to the continue.
int stop_flags(int number) { return number == SIGTTIN ? 0 : SA_RESTART; }

void on_stop(int number) {
    const int saved_errno = errno;
    give_back_terminal(true);
    platform.stopped = 1;
    raise_by_default(number);
    // Here again after SIGCONT, or at once where the stop does not happen (a process group with
    // no shell to continue it is not stopped); either way the run takes its modes again, repainted.
    platform.continued = 1;
    wake_the_wait();
    install(number, on_stop, stop_flags(number));
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    platform.continued = 1;
    wake_the_wait();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    platform.resized = 1;
    wake_the_wait();
    errno = saved_errno;
}

// A signal ignored when the run began (nohup, a background job of a shell without job control)
// stays ignored.
bool ignored_at_start(int number) {
    struct sigaction found {};
    return sigaction(number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

}  // namespace

void block_terminal_stops() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void handle_signals() {
    if (platform.wake[0] >= 0) {
        char drain[64];
        while (read(platform.wake[0], drain, sizeof drain) > 0) {
        }
    }
    if (platform.continued != 0) {
        platform.continued = 0;
        if (platform.terminal < 0 || in_foreground()) {
            platform.stopped = 0;
            take_terminal_modes();
            forget_terminal();
        } else {
            leave_terminal_to_another();
        }
    }
    if (platform.resized != 0) {
        platform.resized = 0;
        forget_terminal();
    }
}

void wait_until_ready(int fd, short events) {
    pollfd ready[2] = {{fd, events, 0}, {platform.wake[0], POLLIN, 0}};
    if (poll(ready, 2, -1) > 0 && ready[1].revents != 0) handle_signals();
}

void take_ending_signals() {
    if (pipe(platform.wake) == 0) {
        for (int fd : platform.wake) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction alarm_found {};
    install_with_information(SIGALRM, on_alarm, &alarm_found);
    alarm_ignored = alarm_found.sa_handler == SIG_IGN;
    for (const int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU}) {
        if (!ignored_at_start(s)) install(s, on_ending_signal, 0);
    }
#ifdef __linux__
    for (const int s : {SIGIO, SIGPWR, SIGSTKFLT}) {
        if (!ignored_at_start(s)) install(s, on_ending_signal, 0);
    }
#endif
#ifdef SIGRTMIN
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
        if (!ignored_at_start(s)) install(s, on_ending_signal, 0);
    }
#endif
}

void take_terminal_signals() {
    if (platform.terminal >= 0) {
        for (const int s : {SIGTSTP, SIGTTIN}) {
            if (!ignored_at_start(s)) install(s, on_stop, stop_flags(s));
        }
        install(SIGCONT, on_continue, SA_RESTART);
        for (std::size_t i = 0; i < std::size(fault_signals); ++i) {
            install_with_information(fault_signals[i], on_fault, &fault_actions_found[i]);
        }
        // The key that stops a job where the terminal's signal keys are on; where it has none, or
        // they are off (stty -isig), Ctrl+Z is the character 26.
        if (platform.keyboard >= 0 && (platform.found.c_lflag & ISIG) != 0 &&
            platform.found.c_cc[VSUSP] != _POSIX_VDISABLE) {
            platform.suspend_character = platform.found.c_cc[VSUSP];
        }
    }
    if (platform.screen >= 0) install(SIGWINCH, on_resize, SA_RESTART);
}

void raise_by_default(int number) {
    signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(number);
}

}  // namespace posix

}  // namespace tolvenar
