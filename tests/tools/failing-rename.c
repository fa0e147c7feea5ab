// Loaded into a tool that a test runs (LD_PRELOAD): rename() of a file to the path named by
// GRW_FAIL_RENAME_TO fails with EIO, as on a file system that cannot finish the write; every other
// rename is the system's own.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

int rename (const char* from, const char* to)
{
    const char* failing = getenv ("GRW_FAIL_RENAME_TO");
    if (failing != NULL && to != NULL && strcmp (to, failing) == 0)
    {
        errno = EIO;
        return -1;
    }
    int (*systemRename) (const char*, const char*) = (int (*) (const char*, const char*)) dlsym (RTLD_NEXT, "rename");
    return systemRename (from, to);
}
