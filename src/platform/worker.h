// A blocking call made by a short-lived thread of the tool's own, so that the
// tool's thread can stop waiting for it (a send to a window that does not
// answer, a clipboard held by another program), and the wait that answers
// meanwhile what other threads send the tool.
#pragma once

#include <windows.h>

#include <cstddef>

// The record of one job, first in a larger record of the caller's. Both
// threads hold it; whichever lets go of it last releases it.
struct WorkerJob {
    void (*run)(WorkerJob* job);     // on the worker's thread
    void (*release)(WorkerJob* job); // frees the caller's record and what it holds
    HANDLE running;                  // set once the worker's thread runs
    LONG holders;
};

// A zero-filled record of `size` bytes from the heap that starts with the job
// record, set to run and be released by the functions given; null when memory
// is short.
WorkerJob* NewJob(size_t size, void (*run)(WorkerJob*), void (*release)(WorkerJob*));
// Runs job->run on a thread of its own with a small stack and returns the
// thread once it runs: the tool neither goes on nor ends while a thread of its
// own is still starting (Wine's loader may fault at exit when one is). Null
// when no thread could be made; the job is released then, and the last error
// says why.
HANDLE StartWorker(WorkerJob* job);
// The tool's thread lets go of the job.
void LetGoOfJob(WorkerJob* job);

// Waits for `object` until `limitMs` after `start` (GetTickCount), answering
// meanwhile the messages other threads send this one; true once the object is
// signalled. Without an object, true once one of those messages has set
// `*done` (the answer to an asynchronous send comes as one).
bool WaitAnswering(HANDLE object, DWORD start, DWORD limitMs, const bool* done = nullptr);
