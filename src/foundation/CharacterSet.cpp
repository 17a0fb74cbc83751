#include <PXCore/foundation/CharacterSet.h>

#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {

struct CharacterSet::Storage {};

CharacterSet::CharacterSet(std::unique_ptr<Storage> storage) : m_storage(std::move(storage)) {}
CharacterSet::~CharacterSet() = default;
CharacterSet* CharacterSet::whitespaceCharacterSet() { return nullptr; }
CharacterSet* CharacterSet::whitespaceAndNewlineCharacterSet() { return nullptr; }
CharacterSet* CharacterSet::newlineCharacterSet() { return nullptr; }
CharacterSet* CharacterSet::decimalDigitCharacterSet() { return nullptr; }
Ref<CharacterSet> CharacterSet::characterSetWithCharactersInString(const String*) { return nullptr; }
Ref<CharacterSet> CharacterSet::invertedSet() const { return nullptr; }
bool CharacterSet::characterIsMember(char32_t) const { return false; }
bool CharacterSet::isSupersetOfSet(const CharacterSet*) const { return false; }
bool CharacterSet::isEqual(const Object* other) const { return other == this; }
HashCode CharacterSet::hash() const { return 0; }
const char* CharacterSet::className() const { return "CharacterSet"; }
TypeID CharacterSet::typeID() const { return TypeIDs::CharacterSet; }
TypeID CharacterSet::staticTypeID() { return TypeIDs::CharacterSet; }

} // namespace px
