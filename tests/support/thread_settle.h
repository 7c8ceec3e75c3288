// Waiting, before a program ends, until none of its threads is still being
// set up (see thread_settle.cpp for why).
#pragma once

// Returns once every other thread of the process has run its thread-attach
// notifications, or after ten seconds.
void WaitForThreadsToSettle();
