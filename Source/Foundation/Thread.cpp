#include "Foundation/Thread.h"

#include "Foundation/Mutex.h"

namespace Veltrane
{
    const int Thread::Finished;
    const int Thread::Running;
    const int Thread::Paused;
    const int Thread::Ready;

    Thread::Thread() : mutex(Mutex::Create()) {}

    Thread::~Thread()
    {
        // A thread may not outlive its object: the worker still writes into it.
        Wait();
        mutex->Release();
        mutex = nullptr;
    }

    Thread* Thread::Create(EntryFunction entry, Object* argument)
    {
        Thread* const thread = new Thread;
        // Set before the worker exists, so it reads them without the lock.
        thread->state = Running;
        thread->argument = argument;
        thread->entry = entry;
        pthread_t handle;
        if (pthread_create(&handle, nullptr, Body, thread) != 0)
        {
            thread->state = Finished;
            delete thread;
            return nullptr;
        }
        thread->handle = handle;
        return thread;
    }

    void* Thread::Body(void* parameter)
    {
        Thread* const thread = static_cast<Thread*>(parameter);
        // The result is stored before Finished is published under the lock, so whoever
        // sees Finished also sees the result.
        thread->result = thread->entry(thread->argument);
        thread->SetState(Finished);
        return nullptr;
    }

    void Thread::Wait()
    {
        if (handle != 0)
        {
            pthread_join(handle, nullptr);
            handle = 0;
        }
        SetState(Finished);
    }

    int Thread::GetState()
    {
        mutex->Lock();
        const int current = state;
        mutex->Unlock();
        return current;
    }

    Object* Thread::GetResult() { return GetState() == Finished ? result : nullptr; }

    std::string Thread::GetClassName() { return "Thread"; }

    void Thread::SetState(const int value)
    {
        mutex->Lock();
        state = value;
        mutex->Unlock();
    }
}
