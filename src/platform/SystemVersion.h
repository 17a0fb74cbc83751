// What APXSystemInfo reads and keeps: the product version in a system
// version file, and the process-wide platform code computed from it.
//
// Private to the platform sources.
#pragma once

#include <PXCore/foundation/String.h>

#include <atomic>
#include <cstdint>

namespace pxplatform {

// The "ProductVersion" string of the property-list file at `path`; null for
// a null path, a missing or unreadable file, a root that is not a
// dictionary, a missing key or a value that is not a string.
[[nodiscard]] px::Ref<px::String> productVersionInFile(const px::String* path);

// A platform code computed on first use and then kept. 0 stands for "not yet
// computed", so a computed 0 is not kept and the next get() computes again.
// Not locked: threads that find it empty at the same time each compute, and
// whichever value is stored last stays, which is correct as long as
// `compute` gives every thread the same answer.
class PlatformCodeCache {
public:
    template <typename Compute> uint32_t get(Compute&& compute)
    {
        uint32_t code = m_code.load(std::memory_order_relaxed);
        if (code)
            return code;
        code = compute();
        m_code.store(code, std::memory_order_relaxed);
        return code;
    }

    // Replaces the kept code; 0 empties the cache. Lets tests stand in for
    // the running system's code.
    void set(uint32_t code) { m_code.store(code, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_code { 0 };
};

// The code of the running system, kept for the life of the process.
PlatformCodeCache& runningSystemPlatform();

} // namespace pxplatform
