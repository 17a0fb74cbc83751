// Runs of UTF-16 text whose code points all belong to a character set, as
// the scanner skips and reads them and trimming cuts them off.
#pragma once

#include <PXCore/foundation/CharacterSet.h>

#include <cstdint>

#include <unicode/utf16.h>

namespace px {

// Where the run of members of `set` that begins at `start` of `characters`
// (`length` code units) ends; `start` when the code point there is not one.
// An unpaired surrogate is a code point of its own.
inline int32_t endOfMemberRun(const char16_t* characters, int32_t start, int32_t length, const CharacterSet* set)
{
    int32_t end = start;
    while (end < length) {
        int32_t next = end;
        UChar32 c;
        U16_NEXT(characters, next, length, c);
        if (!set->characterIsMember(static_cast<char32_t>(c)))
            break;
        end = next;
    }
    return end;
}

} // namespace px
