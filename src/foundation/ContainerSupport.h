// What the containers share: the standard callbacks for objects and the
// old-style text form of their descriptions. Private to the foundation layer.
#pragma once

#include <PXCore/foundation/CFBase.h>

#include <string>

namespace px {

class String;

namespace ContainerSupport {

// The retain and release callbacks of the standard records: CFRetain and
// CFRelease in the callbacks' shape.
const void* retainObject(CFAllocatorRef allocator, const void* value);
void releaseObject(CFAllocatorRef allocator, const void* value);

using CopyDescription = const String* (*)(const void* value);

// Appends the text of one element, nested `level` deep, in the old-style
// form: with the standard description callback (CFCopyDescription) the
// value is an object and strings are quoted where needed, containers nest;
// with another callback its text is used as it stands; without one the
// value is shown as an address, "<0x…>".
void appendValue(std::u16string& out, const void* value, CopyDescription copyDescription, unsigned level);

// Appends four spaces per level.
void appendIndent(std::u16string& out, unsigned level);

// Appends `string` as the old-style text form writes it: bare when it is not
// empty and holds only ASCII letters, digits and _$/:.-; otherwise in double
// quotes, with \\ \" \a \b \f \n \r \t \v escapes, other control characters
// in octal (\ooo) and characters beyond ASCII as \Uxxxx.
void appendQuotedIfNeeded(std::u16string& out, std::u16string_view string);

} // namespace ContainerSupport
} // namespace px
