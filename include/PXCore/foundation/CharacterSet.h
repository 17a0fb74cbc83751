// px::CharacterSet: a set of Unicode code points, as the platform's character
// sets (NSCharacterSet / CFCharacterSet) describe text classes.
//
// A set is immutable once made and may be read from any thread. The standard
// sets are immortal singletons, made once at first use.
#pragma once

#include <PXCore/foundation/Object.h>

#include <memory>
#include <string_view>

namespace px {

class String;

class CharacterSet : public Object {
public:
    ~CharacterSet() override;

    // Unicode general category Zs and the horizontal tab (U+0009). Line feed
    // and carriage return are not members.
    static CharacterSet* whitespaceCharacterSet();
    // whitespaceCharacterSet() plus U+000A–U+000D, U+0085, U+2028 and U+2029.
    static CharacterSet* whitespaceAndNewlineCharacterSet();
    // U+000A–U+000D, U+0085, U+2028 and U+2029.
    static CharacterSet* newlineCharacterSet();
    // Unicode general category Nd (every script's decimal digits).
    static CharacterSet* decimalDigitCharacterSet();

    // The code points of `string` (surrogate pairs count as one code point;
    // an unpaired surrogate is a member by itself). A null or empty string
    // gives the empty set.
    static Ref<CharacterSet> characterSetWithCharactersInString(const String* string);

    // Every code point that is not in this set.
    [[nodiscard]] Ref<CharacterSet> invertedSet() const;

    bool characterIsMember(char32_t character) const;
    // True when `set` holds no code point outside this set; false for null.
    bool isSupersetOfSet(const CharacterSet* set) const;

    bool isEqual(const Object* other) const override;
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    struct Storage;
    explicit CharacterSet(std::unique_ptr<Storage>);
    // An immortal set from an ICU set pattern.
    static CharacterSet* makeStandardSet(std::u16string_view pattern);

    std::unique_ptr<Storage> m_storage;
};

} // namespace px
