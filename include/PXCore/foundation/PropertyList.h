// px::PropertyList: reading and writing property lists.
//
// The property-list types are String, Number, Boolean, Data, Date, Array and
// Dictionary (with string keys), nested to any depth up to MaximumDepth.
// Other objects, Null included, are not property-list values.
//
// Formats: XML and binary are read by the library's own readers and written
// through libplist; the old-style text form (the form of .strings files:
// `"key" = "value";`) is read only. Reading detects the format from the bytes.
//
// Limits of the formats as written here:
//   - integers: every signed 64-bit value and unsigned values up to 2^64-1;
//   - dates: seconds since 2001-01-01 within the signed 32-bit range (about
//     1933 to 2069), to the microsecond in binary and to the second in XML;
//     a date outside that range cannot be written;
//   - strings must not contain U+0000 or an unpaired surrogate.
//
// All functions are safe to call from any thread; the objects passed in must
// not be edited by another thread meanwhile. Bad input never raises: it gives
// null or false.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstddef>

namespace px {

class Data;
class Dictionary;
class String;

// The platform's format values.
enum class PropertyListFormat : CFIndex {
    OpenStep = 1, // old-style text, read only
    XML = 100,
    Binary = 200,
};

// What reading makes mutable, with the platform's option values.
enum class PropertyListMutability : CFOptionFlags {
    Immutable = 0,
    MutableContainers = 1, // arrays and dictionaries
    MutableContainersAndLeaves = 2, // and strings and data
};

class PropertyList {
public:
    PropertyList() = delete;

    // Containers nested deeper than this are refused when reading and
    // writing (this also stops a container that contains itself).
    static constexpr unsigned MaximumDepth = 512;

    // Whether `plist` is a property list that `format` can hold. Nothing is
    // writable in the old-style format here, so that answers false.
    static bool isValid(const Object* plist, PropertyListFormat format);

    // `plist` in XML or binary form. Null when `plist` is null or not a
    // property list of that format, or for the old-style format.
    [[nodiscard]] static Ref<Data> dataWithPropertyList(const Object* plist, PropertyListFormat format);

    // Reads a property list in any of the three formats. Null for null or
    // empty input and for anything that does not read as a whole property
    // list. `format`, when given, receives the format read (it is left
    // untouched on failure).
    [[nodiscard]] static Ref<Object> propertyListWithData(const Data* data,
        PropertyListMutability mutability = PropertyListMutability::Immutable,
        PropertyListFormat* format = nullptr);
    // The same over `length` bytes at `bytes`, which are only read during
    // the call.
    [[nodiscard]] static Ref<Object> propertyListWithBytes(const void* bytes, size_t length,
        PropertyListMutability mutability = PropertyListMutability::Immutable,
        PropertyListFormat* format = nullptr);

    // The immutable dictionary in the property-list file at `path`. Null for
    // a null path, a missing or unreadable file, data that is not a property
    // list, or a root that is not a dictionary.
    [[nodiscard]] static Ref<Dictionary> dictionaryWithContentsOfFile(const String* path);

    // Writes `plist` to the file at `path` in XML or binary form, creating
    // the file (mode 0666 less the umask) or replacing its contents.
    // `atomically` writes a temporary file in the same directory first and
    // renames it over `path`, so that readers see the old or the new whole
    // file. False when `plist` is not writable in `format` or the file cannot
    // be written; after a failed atomic write `path` is unchanged.
    static bool writeToFile(const Object* plist, const String* path, PropertyListFormat format, bool atomically);
};

} // namespace px
