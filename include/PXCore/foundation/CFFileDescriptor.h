// The C face of file-descriptor monitors: a monitor tells its callback, on
// the thread of a run loop that services the monitor's run-loop source, when
// its descriptor can be read or written.
//
// Callbacks are one-shot per enabled type: a type that is reported is
// disabled before the callback runs, and the callback receives every ready
// type at once (read and write together when both are ready). To hear again,
// enable again, for instance from the callback. A descriptor becomes ready
// for a loop only while the loop runs in a mode that holds the monitor's
// source; the callback runs with no lock of the layer held.
//
// Only descriptors that epoll can watch can be monitored: pipes, sockets,
// terminals, eventfds and the like. A regular file or a directory (which
// epoll refuses), a closed descriptor or a negative one gives no monitor:
// CFFileDescriptorCreate returns null.
//
// The monitor does not own the descriptor unless it was made with
// closeOnInvalidate: then invalidating it (or releasing its last reference)
// closes the descriptor. Invalidate a monitor before closing its descriptor
// yourself. While a monitor's source is in a loop, the loop watches a
// duplicate of the descriptor, so the open file stays open until the source
// leaves the loop or the monitor is invalidated.
//
// Ownership follows CFBase.h. A run-loop source made by
// CFFileDescriptorCreateRunLoopSource retains its monitor; every call makes a
// new source. Invalidating the monitor invalidates its sources. Null or
// invalid arguments make a call do nothing and return 0, false or null.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CFRunLoop.h>
#include <PXCore/foundation/CFString.h>

namespace px {
class FileDescriptor;
}

typedef px::FileDescriptor __CFFileDescriptor;
typedef __CFFileDescriptor* CFFileDescriptorRef;
typedef int CFFileDescriptorNativeDescriptor;

extern "C" {

enum : CFOptionFlags {
    kCFFileDescriptorReadCallBack = 1UL << 0,
    kCFFileDescriptorWriteCallBack = 1UL << 1,
};

// `callBackTypes` holds the ready types; `info` is the context's.
typedef void (*CFFileDescriptorCallBack)(CFFileDescriptorRef descriptor, CFOptionFlags callBackTypes, void* info);

// `retain` is applied to `info` when the monitor is made and `release` when
// it goes; `copyDescription` (+1) describes `info`. All may be null.
typedef struct {
    CFIndex version;
    void* info;
    void* (*retain)(void* info);
    void (*release)(void* info);
    CFStringRef (*copyDescription)(void* info);
} CFFileDescriptorContext;

// +1, or null when `descriptor` cannot be watched (see above) or the context
// has a version other than 0. A null context means a null info. A null
// callout is allowed: ready types are then used up without a call. The
// allocator is ignored.
CFFileDescriptorRef CFFileDescriptorCreate(CFAllocatorRef allocator, CFFileDescriptorNativeDescriptor descriptor,
    Boolean closeOnInvalidate, CFFileDescriptorCallBack callout, const CFFileDescriptorContext* context);

// The descriptor number, also after invalidation; -1 for null.
CFFileDescriptorNativeDescriptor CFFileDescriptorGetNativeDescriptor(CFFileDescriptorRef descriptor);
void CFFileDescriptorGetContext(CFFileDescriptorRef descriptor, CFFileDescriptorContext* context);

// Turn callback types (kCFFileDescriptorReadCallBack, …WriteCallBack) on or
// off; other bits are ignored. Safe from any thread.
void CFFileDescriptorEnableCallBacks(CFFileDescriptorRef descriptor, CFOptionFlags callBackTypes);
void CFFileDescriptorDisableCallBacks(CFFileDescriptorRef descriptor, CFOptionFlags callBackTypes);

// Stops the monitor for good: its sources leave every loop and become
// invalid, and the descriptor is closed if the monitor was made with
// closeOnInvalidate. No callback starts after the call has returned on the
// thread of the loop that would run it (a callback may invalidate its own
// monitor); one that another thread's loop had already begun still runs.
void CFFileDescriptorInvalidate(CFFileDescriptorRef descriptor);
Boolean CFFileDescriptorIsValid(CFFileDescriptorRef descriptor);

// +1: a new source for the monitor, to add to run loops; null for an
// invalid monitor. The allocator is ignored.
CFRunLoopSourceRef CFFileDescriptorCreateRunLoopSource(
    CFAllocatorRef allocator, CFFileDescriptorRef descriptor, CFIndex order);

CFTypeID CFFileDescriptorGetTypeID(void);

} // extern "C"
