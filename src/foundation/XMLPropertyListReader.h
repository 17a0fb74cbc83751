// Reading the XML property-list form straight into objects. Private to
// PropertyList.cpp.
#pragma once

#include <PXCore/foundation/PropertyList.h>

#include <cstddef>
#include <cstdint>

namespace px {

// The property list in the `length` bytes at `bytes`, UTF-8 XML (a UTF-8
// byte-order mark may lead); the bytes are only read during the call.
//
// Accepted: an XML declaration, comments, processing instructions and a
// document type declaration (its internal subset is skipped: no entity it
// declares is ever expanded) around one root element, which is <plist>
// holding one value, or a value element itself. Values: <dict> (a <key>
// before each value; a later equal key replaces an earlier one), <array>,
// <string>, <integer> (decimal with an optional sign, or 0x hexadecimal;
// from INT64_MIN to UINT64_MAX), <real> (decimal, "nan", "inf",
// "infinity", signed), <true/>, <false/>, <date> (YYYY-MM-DD[THH[:MM[:SS]]]Z in
// UTC), <data> (base64, white space anywhere). Text may hold the five
// predefined entities, character references and CDATA sections; line ends
// read as "\n".
//
// Null for anything else: invalid UTF-8, characters XML does not allow,
// unknown elements, text outside <key>, <string> and the scalar elements,
// an unclosed or mismatched tag, an unknown entity, a character reference
// to U+0000, a surrogate or beyond U+10FFFF, a number out of range, bad
// base64, an impossible date, or nesting deeper than
// PropertyList::MaximumDepth containers.
[[nodiscard]] Ref<Object> readXMLPropertyList(const uint8_t* bytes, size_t length, PropertyListMutability mutability);

} // namespace px
