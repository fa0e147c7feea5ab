#pragma once

#include <pthread.h>

// Recursive mutex with priority inheritance: when the audio thread waits on it, the holder (a
// parameter thread with a short critical section) runs at the audio thread's priority.
class FxMutex
{
public:
    FxMutex() noexcept
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init (&attr);
        pthread_mutexattr_settype (&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutexattr_setprotocol (&attr, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init (&m, &attr);
        pthread_mutexattr_destroy (&attr);
    }
    ~FxMutex() { pthread_mutex_destroy (&m); }
    FxMutex (const FxMutex&) = delete;
    FxMutex& operator= (const FxMutex&) = delete;

    void lock() noexcept { pthread_mutex_lock (&m); }
    void unlock() noexcept { pthread_mutex_unlock (&m); }
    bool try_lock() noexcept { return pthread_mutex_trylock (&m) == 0; }

private:
    pthread_mutex_t m;
};
