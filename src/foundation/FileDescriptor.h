// px::FileDescriptor: a file-descriptor monitor (a CFFileDescriptorRef is
// the address of one). See CFFileDescriptor.h for what it promises.
//
// A monitor's run-loop sources retain it; it knows them without retaining
// them (each source leaves the monitor's list, under the monitor's lock, as
// it goes away), so a monitor and its sources never keep each other alive.
#pragma once

#include <PXCore/foundation/CFFileDescriptor.h>
#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Object.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace px {

class FileDescriptorSource;
class RunLoopSource;

class FileDescriptor final : public Object {
public:
    ~FileDescriptor() override;

    // A monitor of `descriptor`, or null when epoll cannot watch it (a
    // regular file, a directory, a closed or negative descriptor) or the
    // context's version is not 0. A null context means a null info.
    [[nodiscard]] static Ref<FileDescriptor> create(int descriptor, bool closeOnInvalidate,
        CFFileDescriptorCallBack callout, const CFFileDescriptorContext* context);

    int nativeDescriptor() const { return m_descriptor; }
    void getContext(CFFileDescriptorContext* context) const;

    // Safe from any thread. Bits other than the two callback types are
    // ignored; an invalid monitor ignores both calls.
    void enableCallBacks(CFOptionFlags callBackTypes);
    void disableCallBacks(CFOptionFlags callBackTypes);

    void invalidate();
    bool isValid() const { return m_valid.load(std::memory_order_acquire); }

    // A new source for this monitor; null when the monitor is invalid.
    [[nodiscard]] Ref<RunLoopSource> createRunLoopSource(Index order);

    Ref<String> description() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    friend class FileDescriptorSource;

    FileDescriptor(int descriptor, bool closeOnInvalidate, CFFileDescriptorCallBack callout,
        const CFFileDescriptorContext& context);

    // Stores the enabled types and has every source's loops watch for them.
    void setEnabledTypes(uint32_t types) PX_REQUIRES(m_lock);
    void updateSourcesWatches() PX_REQUIRES(m_lock);

    const int m_descriptor;
    const bool m_closeOnInvalidate;
    const CFFileDescriptorCallBack m_callout;
    CFFileDescriptorContext m_context;

    std::atomic<bool> m_valid { true };
    // Written under m_lock; read without it by the sources' loops.
    std::atomic<uint32_t> m_enabledTypes { 0 };

    mutable Lock m_lock;
    std::vector<FileDescriptorSource*> m_sources PX_GUARDED_BY(m_lock);
};

} // namespace px
