#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/**
    Ends a pool's threads before the pool's own destructor runs. The toolkit's pool gives each
    of its threads half a second to end and then kills it, and a thread killed inside our code
    aborts the program: a low-priority pool thread on a loaded machine can easily wait longer
    than that for the processor. This interrupts and waits for every job, then lets each thread
    take one last job that asks its own thread to end, and waits for all of them, however long
    that takes. The pool runs nothing afterwards; only its destructor may follow.
*/
void endPoolThreads (juce::ThreadPool& pool);
} // namespace cmn
