#include <PXCore/foundation/CharacterSet.h>

#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

#include <cstdlib>
#include <string_view>

#include <unicode/uniset.h>
#include <unicode/utf16.h>

namespace px {

// The set itself lives in a frozen ICU set (frozen sets are safe to read
// from any thread and answer BMP lookups from a bitmap); ASCII, by far the
// most common question, is answered from two words of bits.
struct CharacterSet::Storage {
    explicit Storage(icu::UnicodeSet&& unicodeSet)
        : set(std::move(unicodeSet))
    {
        set.freeze();
        for (char32_t c = 0; c < 128; ++c) {
            if (set.contains(static_cast<UChar32>(c)))
                ascii[c >> 6] |= uint64_t(1) << (c & 63);
        }
    }

    icu::UnicodeSet set;
    uint64_t ascii[2] = { 0, 0 };
};

CharacterSet::CharacterSet(std::unique_ptr<Storage> storage)
    : m_storage(std::move(storage))
{
}

CharacterSet::~CharacterSet() = default;

CharacterSet* CharacterSet::makeStandardSet(std::u16string_view pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString(false, pattern.data(), static_cast<int32_t>(pattern.size())), status);
    // The patterns are the library's own constants; a failure here means ICU
    // lacks its property data, which nothing can work without.
    if (U_FAILURE(status))
        std::abort();
    auto* made = new CharacterSet(std::make_unique<Storage>(std::move(set)));
    made->makeImmortal();
    return made;
}

CharacterSet* CharacterSet::whitespaceCharacterSet()
{
    static CharacterSet* const set = makeStandardSet(u"[\\p{Zs}\\u0009]");
    return set;
}

CharacterSet* CharacterSet::whitespaceAndNewlineCharacterSet()
{
    static CharacterSet* const set = makeStandardSet(u"[\\p{Zs}\\u0009\\u000A-\\u000D\\u0085\\u2028\\u2029]");
    return set;
}

CharacterSet* CharacterSet::newlineCharacterSet()
{
    static CharacterSet* const set = makeStandardSet(u"[\\u000A-\\u000D\\u0085\\u2028\\u2029]");
    return set;
}

CharacterSet* CharacterSet::decimalDigitCharacterSet()
{
    static CharacterSet* const set = makeStandardSet(u"[\\p{Nd}]");
    return set;
}

Ref<CharacterSet> CharacterSet::characterSetWithCharactersInString(const String* string)
{
    icu::UnicodeSet set;
    if (string) {
        const char16_t* characters = string->characters();
        int32_t length = static_cast<int32_t>(string->length());
        // U16_NEXT yields an unpaired surrogate as a code point of its own.
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            U16_NEXT(characters, i, length, c);
            set.add(c);
        }
    }
    return adopt(new CharacterSet(std::make_unique<Storage>(std::move(set))));
}

Ref<CharacterSet> CharacterSet::invertedSet() const
{
    // A copy of a frozen set is frozen too; a new set is not.
    icu::UnicodeSet inverted;
    inverted.addAll(m_storage->set).complement();
    return adopt(new CharacterSet(std::make_unique<Storage>(std::move(inverted))));
}

bool CharacterSet::characterIsMember(char32_t character) const
{
    if (character < 128)
        return (m_storage->ascii[character >> 6] >> (character & 63)) & 1;
    return character <= 0x10FFFF && m_storage->set.contains(static_cast<UChar32>(character));
}

bool CharacterSet::isSupersetOfSet(const CharacterSet* set) const
{
    return set && m_storage->set.containsAll(set->m_storage->set);
}

bool CharacterSet::isEqual(const Object* other) const
{
    auto* otherSet = dynamic_cast<const CharacterSet*>(other);
    return otherSet && (otherSet == this || otherSet->m_storage->set == m_storage->set);
}

HashCode CharacterSet::hash() const { return static_cast<HashCode>(m_storage->set.hashCode()); }

const char* CharacterSet::className() const { return "CharacterSet"; }

TypeID CharacterSet::typeID() const { return TypeIDs::CharacterSet; }

TypeID CharacterSet::staticTypeID() { return TypeIDs::CharacterSet; }

} // namespace px
