// Basic scalar types shared by the C++ face (namespace px) and the C face
// (the CF… names) of the foundation layer.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef unsigned long CFTypeID;
typedef unsigned char Boolean;
typedef unsigned short UniChar;
typedef uint32_t CFStringEncoding;

typedef struct {
    CFIndex location;
    CFIndex length;
} CFRange;

static inline CFRange CFRangeMake(CFIndex location, CFIndex length)
{
    CFRange range = {location, length};
    return range;
}

enum { kCFNotFound = -1 };

typedef enum : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1,
} CFComparisonResult;

} // extern "C"

namespace px {

using Index = CFIndex;
using Range = CFRange;
using HashCode = CFHashCode;
using TypeID = CFTypeID;
using StringEncoding = CFStringEncoding;

inline constexpr Index NotFound = kCFNotFound;

// Ordering results, as the platform gives them: -1, 0, 1.
using ComparisonResult = CFComparisonResult;
inline constexpr ComparisonResult OrderedAscending = kCFCompareLessThan;
inline constexpr ComparisonResult OrderedSame = kCFCompareEqualTo;
inline constexpr ComparisonResult OrderedDescending = kCFCompareGreaterThan;

// Comparison and search options (bit values as the platform defines them).
enum CompareOptions : CFOptionFlags {
    CaseInsensitiveSearch = 1,
    LiteralSearch = 2,
    BackwardsSearch = 4,
    AnchoredSearch = 8,
    NumericSearch = 64,
};

} // namespace px
