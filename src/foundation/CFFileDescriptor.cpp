/*
 * Wraps px::FileDescriptor in C calls that treat a null descriptor as a no-op, a null result,
 * false or -1. The usual path is to create a descriptor, make a run loop source from it, enable
 * the callbacks wanted and finally invalidate it. Creation, source creation and invalidation run
 * inside catch-all blocks, since an exception must not unwind into C callers.
 */
#include <PXCore/foundation/CFFileDescriptor.h>

#include "FileDescriptor.h"
#include "RunLoopSource.h"
#include "TypeIDs.h"

using px::FileDescriptor;

// The C face lets no exception out: what fails inside (memory running out)
// leaves the call without effect.

CFFileDescriptorRef CFFileDescriptorCreate(CFAllocatorRef, CFFileDescriptorNativeDescriptor descriptor,
    Boolean closeOnInvalidate, CFFileDescriptorCallBack callout, const CFFileDescriptorContext* context)
{
    try {
        // The caller owns the result. Null means creation failed, either by a null Ref or by an
        // exception.
        return FileDescriptor::create(descriptor, closeOnInvalidate, callout, context).leakRef();
    } catch (...) {
        return nullptr;
    }
}

CFFileDescriptorNativeDescriptor CFFileDescriptorGetNativeDescriptor(CFFileDescriptorRef descriptor)
{
    // -1 is never an open descriptor on POSIX systems, so it cannot be mistaken for a real one.
    return descriptor ? descriptor->nativeDescriptor() : -1;
}

void CFFileDescriptorGetContext(CFFileDescriptorRef descriptor, CFFileDescriptorContext* context)
{
    // With either pointer null nothing is written, so the caller's context keeps whatever it held
    // before.
    if (descriptor && context)
        descriptor->getContext(context);
}

void CFFileDescriptorEnableCallBacks(CFFileDescriptorRef descriptor, CFOptionFlags callBackTypes)
{
    if (descriptor)
        descriptor->enableCallBacks(callBackTypes);
}

void CFFileDescriptorDisableCallBacks(CFFileDescriptorRef descriptor, CFOptionFlags callBackTypes)
{
    if (descriptor)
        descriptor->disableCallBacks(callBackTypes);
}

void CFFileDescriptorInvalidate(CFFileDescriptorRef descriptor)
{
    if (!descriptor)
        return;
    try {
        descriptor->invalidate();
    } catch (...) {
    }
}

Boolean CFFileDescriptorIsValid(CFFileDescriptorRef descriptor) { return descriptor && descriptor->isValid(); }

CFRunLoopSourceRef CFFileDescriptorCreateRunLoopSource(CFAllocatorRef, CFFileDescriptorRef descriptor, CFIndex order)
{
    if (!descriptor)
        return nullptr;
    try {
        // The source comes back at +1 and is released separately from the descriptor.
        return descriptor->createRunLoopSource(order).leakRef();
    } catch (...) {
        return nullptr;
    }
}

CFTypeID CFFileDescriptorGetTypeID(void) { return px::TypeIDs::FileDescriptor; }
