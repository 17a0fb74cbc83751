// The C face of run loops and version-0 run-loop sources: the platform's
// CFRunLoop… calls over px::RunLoop (see RunLoop.h for how a loop runs).
//
// Ownership follows CFBase.h: CFRunLoopSourceCreate returns +1; the Get
// calls lend. A run loop retains the sources added to it until they are
// removed or invalidated. Null or invalid arguments make a call do nothing
// and return 0, false or null; no call raises.
//
// A version-0 source is signalled from any thread (CFRunLoopSourceSignal)
// and fires once, on the next pass of a loop that services it in the mode it
// runs in: signals before that firing add no firings, and a signal during the
// firing makes the source fire again on a later pass. Signalling does not
// wake a sleeping loop: the signaller asks CFRunLoopIsWaiting and calls
// CFRunLoopWakeUp. No signal is lost between the two: a loop that is about to
// sleep either sees the signal or is reported as waiting.
//
// Invalidating a source takes it out of every loop and mode (its cancel
// callback runs for each); it never fires again once the call has returned
// on the thread of the loop that would fire it. A firing that another
// thread's loop had already begun still runs.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CFString.h>
#include <PXCore/foundation/RunLoop.h>

#include <cstdint>

typedef px::RunLoop __CFRunLoop;
typedef __CFRunLoop* CFRunLoopRef;
typedef px::RunLoopSource __CFRunLoopSource;
typedef __CFRunLoopSource* CFRunLoopSourceRef;
typedef CFStringRef CFRunLoopMode;
typedef double CFTimeInterval;

extern "C" {

typedef enum : int32_t {
    kCFRunLoopRunFinished = 1,
    kCFRunLoopRunStopped = 2,
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
} CFRunLoopRunResult;

// "kCFRunLoopDefaultMode" and "kCFRunLoopCommonModes".
extern const CFStringRef kCFRunLoopDefaultMode;
extern const CFStringRef kCFRunLoopCommonModes;

// A version-0 source's callbacks; only `perform` is required. `retain` is
// applied to `info` when the source is made and `release` when it goes;
// `copyDescription` (+1) describes `info`; `equal` and `hash` compare and
// hash sources through their `info`; `schedule` and `cancel` are told of
// every addition to and removal from a loop's mode (invalidation and the
// end of a loop's thread included), on the thread that made the change.
typedef struct {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
    Boolean (*equal)(const void* info1, const void* info2);
    CFHashCode (*hash)(const void* info);
    void (*schedule)(void* info, CFRunLoopRef runLoop, CFRunLoopMode mode);
    void (*cancel)(void* info, CFRunLoopRef runLoop, CFRunLoopMode mode);
    void (*perform)(void* info);
} CFRunLoopSourceContext;

// Lent; see px::RunLoop::currentRunLoop and mainRunLoop.
CFRunLoopRef CFRunLoopGetCurrent(void);
CFRunLoopRef CFRunLoopGetMain(void);

// Runs the current thread's loop (see px::RunLoop::runInMode).
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);
// Runs the current thread's loop in the default mode until it is stopped or
// the mode has no sources.
void CFRunLoopRun(void);
void CFRunLoopStop(CFRunLoopRef runLoop);
void CFRunLoopWakeUp(CFRunLoopRef runLoop);
Boolean CFRunLoopIsWaiting(CFRunLoopRef runLoop);

void CFRunLoopAddSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopRemoveSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode);
Boolean CFRunLoopContainsSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode);

// +1. Null without a context, for a version other than 0 or without a
// perform callback. The allocator is ignored.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order, CFRunLoopSourceContext* context);
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
CFIndex CFRunLoopSourceGetOrder(CFRunLoopSourceRef source);
// Copies the source's context into `context` (a monitor's source answers a
// version-0 context whose info is the monitor, without callbacks).
void CFRunLoopSourceGetContext(CFRunLoopSourceRef source, CFRunLoopSourceContext* context);

CFTypeID CFRunLoopGetTypeID(void);
CFTypeID CFRunLoopSourceGetTypeID(void);

} // extern "C"
