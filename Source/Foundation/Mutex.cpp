/*
 * Wraps a heap-allocated POSIX mutex, which is initialized with default attributes on construction
 * and destroyed and freed on destruction; Lock and Unlock call straight through.
 */
#include "Foundation/Mutex.h"

namespace Veltrane
{
    Mutex::Mutex() : mutex(new pthread_mutex_t)
    {
        pthread_mutex_init(mutex, nullptr);
    }

    Mutex::~Mutex()
    {
        pthread_mutex_destroy(mutex);
        delete mutex;
        // Nulled after freeing, so the member holds no dangling address.
        mutex = nullptr;
    }

    void Mutex::Lock() { pthread_mutex_lock(mutex); }
    void Mutex::Unlock() { pthread_mutex_unlock(mutex); }
    std::string Mutex::GetClassName() { return "Mutex"; }
    Mutex* Mutex::Create() { return new Mutex; }
}
