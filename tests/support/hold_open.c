/* Preloaded into the demo by tests that must look at it in the middle of its
 * set-up: opening the file named by QEL_HOLD_OPEN waits until the file named
 * by QEL_HOLD_RELEASE exists, after creating QEL_HOLD_RELEASE ".waiting" to
 * say that it waits. The program itself reads no environment; only this
 * test library does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void holdIfNamed(const char* path)
{
    const char* held = getenv("QEL_HOLD_OPEN");
    const char* release = getenv("QEL_HOLD_RELEASE");
    if (!path || !held || !release || strcmp(path, held) != 0)
        return;
    char waiting[4096];
    snprintf(waiting, sizeof waiting, "%s.waiting", release);
    FILE* (*open)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    FILE* mark = open(waiting, "w");
    if (mark)
        fclose(mark);
    while (access(release, F_OK) != 0)
        usleep(10000);
}

static FILE* openAfterHold(const char* symbol, const char* path, const char* mode)
{
    FILE* (*next)(const char*, const char*) = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, symbol);
    holdIfNamed(path);
    return next(path, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    return openAfterHold("fopen", path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    return openAfterHold("fopen64", path, mode);
}
