#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// A lock that a thread already holding it passes through without locking again.
class AAX_CMutex
{
public:
    AAX_CMutex();
    ~AAX_CMutex();
    AAX_CMutex (const AAX_CMutex&) = delete;
    AAX_CMutex& operator= (const AAX_CMutex&) = delete;

    bool Lock();
    void Unlock();

private:
    struct Record
    {
        // Read without the lock by other threads, only to compare with their own id.
        std::atomic<std::thread::id> owner {};
        std::mutex mutex;
    };
    std::unique_ptr<Record> record;
};

class AAX_StLock_Guard
{
public:
    explicit AAX_StLock_Guard (AAX_CMutex& m) : mutex (m), locked (m.Lock()) {}
    ~AAX_StLock_Guard()
    {
        if (locked)
            mutex.Unlock();
    }

private:
    AAX_CMutex& mutex;
    bool locked;
};
