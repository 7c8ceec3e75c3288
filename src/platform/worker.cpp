// Short-lived threads of the tool's own for calls that may block on another
// program, their shared job records, and the wait that answers sent messages
// while it waits (kernel32 threads and events, user32 message waits).
#include "platform/worker.h"

// A worker makes one call and lives only as long as it: the platform's default
// reservation of a thread's stack (1 MB or more) would be kept for as long as
// a target that never answers holds the call.
constexpr SIZE_T WORKER_STACK = 64 * 1024;
// A thread normally runs within a millisecond of its creation.
constexpr DWORD WORKER_START_MS = 5000;

bool WaitAnswering(HANDLE object, DWORD start, DWORD limitMs, const bool* done)
{
    for (;;) {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (object ? ::WaitForSingleObject(object, 0) == WAIT_OBJECT_0 : done && *done) return true;
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= limitMs) return false;
        ::MsgWaitForMultipleObjects(object ? 1 : 0, &object, FALSE, limitMs - elapsed,
                                    QS_SENDMESSAGE);
    }
}

WorkerJob* NewJob(size_t size, void (*run)(WorkerJob*), void (*release)(WorkerJob*))
{
    WorkerJob* job = (WorkerJob*)::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size);
    if (!job) return nullptr;
    job->run     = run;
    job->release = release;
    return job;
}

void LetGoOfJob(WorkerJob* job)
{
    if (::InterlockedDecrement(&job->holders) != 0) return;
    if (job->running) ::CloseHandle(job->running);
    job->release(job);
}

static DWORD WINAPI RunWorker(void* param)
{
    WorkerJob* job = (WorkerJob*)param;
    ::SetEvent(job->running);
    job->run(job);
    LetGoOfJob(job);
    return 0;
}

HANDLE StartWorker(WorkerJob* job)
{
    job->holders  = 2;
    job->running  = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = job->running ? ::CreateThread(nullptr, WORKER_STACK, RunWorker, job,
                                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                                 : nullptr;
    if (!thread) {
        const DWORD error = ::GetLastError();
        job->holders      = 1;
        LetGoOfJob(job);
        ::SetLastError(error);
        return nullptr;
    }
    WaitAnswering(job->running, ::GetTickCount(), WORKER_START_MS);
    return thread;
}
