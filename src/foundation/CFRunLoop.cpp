/*
 * Forwards the C run loop calls to px::RunLoop and px::RunLoopSource, testing the run loop or
 * source for null first. CFRunLoopRunInMode performs one bounded run on the current thread's loop,
 * and CFRunLoopRun repeats it until the loop is stopped or finished. Calls that add, remove,
 * create or invalidate sources catch exceptions as well.
 */
#include <PXCore/foundation/CFRunLoop.h>

#include "RunLoopSource.h"
#include "TypeIDs.h"

using px::RunLoop;
using px::RunLoopSource;

const CFStringRef kCFRunLoopDefaultMode = RunLoop::defaultMode();
const CFStringRef kCFRunLoopCommonModes = RunLoop::commonModes();

// The C face lets no exception out: what fails inside (memory running out)
// leaves the call without effect.

CFRunLoopRef CFRunLoopGetCurrent(void) { return RunLoop::currentRunLoop(); }

CFRunLoopRef CFRunLoopGetMain(void) { return RunLoop::mainRunLoop(); }

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled)
{
    try {
        RunLoop::RunResult result = RunLoop::currentRunLoop()->runInMode(mode, seconds, returnAfterSourceHandled);
        // The cast needs RunLoop::RunResult and the C constants to keep the same numeric values.
        return static_cast<CFRunLoopRunResult>(result);
    } catch (...) {
        // Finished is one of the two results that end CFRunLoopRun, so a failure there ends the
        // loop instead of being retried forever.
        return kCFRunLoopRunFinished;
    }
}

void CFRunLoopRun(void)
{
    CFRunLoopRunResult result;
    do {
        // 1e10 seconds is about 317 years, in effect no time limit. A timeout or a handled source
        // would just start another run in the default mode.
        result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false);
    } while (result != kCFRunLoopRunStopped && result != kCFRunLoopRunFinished);
}

void CFRunLoopStop(CFRunLoopRef runLoop)
{
    if (runLoop)
        runLoop->stop();
}

void CFRunLoopWakeUp(CFRunLoopRef runLoop)
{
    if (runLoop)
        runLoop->wakeUp();
}

Boolean CFRunLoopIsWaiting(CFRunLoopRef runLoop) { return runLoop && runLoop->isWaiting(); }

void CFRunLoopAddSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    if (!runLoop)
        return;
    try {
        runLoop->addSource(source, mode);
    } catch (...) {
    }
}

void CFRunLoopRemoveSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    if (!runLoop)
        return;
    try {
        runLoop->removeSource(source, mode);
    } catch (...) {
    }
}

Boolean CFRunLoopContainsSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    // The source and mode are passed on untested; a null run loop gives false.
    return runLoop && runLoop->containsSource(source, mode);
}

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex order, CFRunLoopSourceContext* context)
{
    // The context is dereferenced below, so null has to be refused first.
    if (!context)
        return nullptr;
    try {
        return RunLoopSource::create(order, *context).leakRef();
    } catch (...) {
        return nullptr;
    }
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source)
{
    if (source)
        source->signal();
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source)
{
    if (!source)
        return;
    try {
        source->invalidate();
    } catch (...) {
    }
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) { return source && source->isValid(); }

// 0 is also an ordinary order, so it does not show that the source was null.
CFIndex CFRunLoopSourceGetOrder(CFRunLoopSourceRef source) { return source ? source->order() : 0; }

void CFRunLoopSourceGetContext(CFRunLoopSourceRef source, CFRunLoopSourceContext* context)
{
    // If either pointer is null the caller's structure is left as it was.
    if (source && context)
        source->getContext(context);
}

CFTypeID CFRunLoopGetTypeID(void) { return px::TypeIDs::RunLoop; }

CFTypeID CFRunLoopSourceGetTypeID(void) { return px::TypeIDs::RunLoopSource; }
