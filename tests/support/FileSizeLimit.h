#pragma once

#include <csignal>
#include <sys/resource.h>

// Lowers the largest file this process may write while it lives, so that a write fails as on a
// full disk ("File too large") instead of ending the process. The limit holds for every file the
// process writes, the test program's own output too when it goes to a file: check results after
// the limit's scope, not inside it, or a failure's message may be lost.
struct FileSizeLimit
{
    rlimit old {};
    explicit FileSizeLimit (rlim_t bytes)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &old);
        rlimit lower = old;
        lower.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit (RLIMIT_FSIZE, &old); }
};
