// The tests' ground that only a POSIX system has: another user, and a limit on file sizes.
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "support/fixture.h"

int ErrorOfWithFileLimit(size_t bytes, void (*operation)()) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process; ignored, it lets the write fail with an error
    // instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit drops, so the saved one can be restored.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    const int code = ErrorOf(operation);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return code;
}

int RunAsNobody(int (*body)()) {
    // Otherwise the child would inherit buffered output and print it twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The groups go first: once the user is changed, the right to change them is gone.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(99);
        }
        const int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return -1;
    }
    // An abort, signal 6, gives 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
