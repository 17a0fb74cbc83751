// Reading of the old-style text form of property lists, the form of .strings
// files. Private to the foundation layer; px::PropertyList reads it.
#pragma once

#include <PXCore/foundation/PropertyList.h>

#include <cstddef>
#include <cstdint>

namespace px {

// Parses `length` bytes of old-style text: UTF-8, or UTF-16 in either byte
// order after a byte-order mark (a UTF-8 byte-order mark is skipped).
//
// The grammar: a dictionary `{ key = value; … }`, an array `( value, … )`
// (a trailing comma is allowed), data `<0fbd 77>` (hexadecimal digits in
// pairs, white space between), a quoted string ("…" or '…' with the escapes
// \a \b \f \n \r \t \v \" \' \\, \ooo octal and \Uxxxx hexadecimal), or an
// unquoted string of the characters A-Z a-z 0-9 _ $ / : . -. Keys are
// strings; `key;` stands for `key = key;`. White space, /* */ and //
// comments may come between any two tokens. A text that goes on after a
// string with `=` or `;` is a .strings table: a dictionary without the outer
// braces. An empty text (or only comments) is an empty dictionary.
//
// Returns null for anything else, for nesting deeper than
// PropertyList::MaximumDepth and for bytes that are not valid in their
// encoding. Never reads outside the bytes given.
[[nodiscard]] Ref<Object> parseOldStylePropertyList(const uint8_t* bytes, size_t length,
    PropertyListMutability mutability);

} // namespace px
