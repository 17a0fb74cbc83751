// Extension operations on the foundation's string, data, dictionary and array
// classes. Each group is a namespace named after the class it extends and
// what it adds; the object an operation works on comes first, and a class
// argument is a template argument.
//
// None of the operations keeps state: all may be called from any thread, on
// objects that no other thread edits meanwhile. Results that are objects are
// new references held by the caller. A null argument gives the result
// documented for it and never raises.
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

#include <type_traits>

namespace pellix_NSStringContent {

// True when `string` holds at least one member of
// px::CharacterSet::whitespaceCharacterSet() (Unicode category Zs and the
// horizontal tab; line breaks are not members). False for an empty or null
// string.
bool pellix_containsWhitespace(const px::String* string);

} // namespace pellix_NSStringContent

namespace pellix_NSStringCreation {

// Each byte of `data`, in order, as two uppercase hexadecimal digits with no
// separators ("00AB0F" for 0x00 0xAB 0x0F). Null for null or empty data.
[[nodiscard]] px::Ref<px::String> pellix_hexadecimalStringWithData(const px::Data* data);

} // namespace pellix_NSStringCreation

namespace pellix_NSDictionarySecureStructure {

// The value of `dictionary` under `key` when it is a T or an instance of a
// subclass of T; null when the key is absent, the value is of another class,
// or either argument is null. The value is borrowed: it lives while the
// dictionary holds it. Values of a dictionary made without value callbacks
// are raw pointers, not objects, and always give null.
template <class T> T* pellix_objectForKey(const px::Dictionary* dictionary, const px::Object* key)
{
    static_assert(std::is_base_of_v<px::Object, T>, "the expected class must be an object class");
    if (!dictionary || !key || !dictionary->valueCallBacks().retain)
        return nullptr;
    return dynamic_cast<T*>(dictionary->objectForKey(key));
}

} // namespace pellix_NSDictionarySecureStructure

namespace pellix_NSDataCreation {

// The bytes written in `string` as pairs of hexadecimal digits: new mutable
// data of length / 2 bytes (an odd last character is ignored, so one
// character gives empty data). Each pair is read on its own by a
// px::Scanner's scanHexInt(): leading white space and line breaks are
// skipped, then the longest run of digits of either case is read, so "1G"
// gives 0x01 and " F" 0x0F; the byte is the low 8 bits of the number. Null
// when `string` is null or empty, or when any pair holds no digit to read
// ("G1", "  ").
[[nodiscard]] px::Ref<px::Data> pellix_dataWithHexadecimalRepresentation(const px::String* string);

} // namespace pellix_NSDataCreation

namespace pellix_NSArrayCreation {

// True when `array` is not empty and every element is equal to `object` by
// the array's own equality (isEqual() for an array of objects; the address
// for an array made without callbacks). Equality, not identity: an array of
// equal but distinct objects gives true. False for an empty or null array
// and for a null object.
bool pellix_containsAllObjectsIdenticalTo(const px::Array* array, const px::Object* object);

} // namespace pellix_NSArrayCreation
