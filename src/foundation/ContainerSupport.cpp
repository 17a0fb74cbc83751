/*
 * Writes container elements as old-style text and supplies the retain and release callbacks for
 * objects. appendValue chooses the form from the description callback: an address, the callback's
 * own text, or a walk over the object's type that quotes strings and passes the nesting level on
 * to containers. The append functions add to the end of the caller's string and leave what it
 * already holds.
 */
#include "ContainerSupport.h"

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/String.h>

#include <cstdio>

namespace px::ContainerSupport {
namespace {

// Works on single UTF-16 code units, so either half of a surrogate pair fails and forces quotes.
bool isBareCharacter(char16_t character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z')
        || (character >= u'0' && character <= u'9') || character == u'_' || character == u'$' || character == u'/'
        || character == u':' || character == u'.' || character == u'-';
}

// Widens char by char without decoding, so the text must be plain ASCII.
void appendASCII(std::u16string& out, const char* text)
{
    while (*text)
        out += static_cast<char16_t>(*text++);
}

void appendString(std::u16string& out, const String* string)
{
    if (string)
        out += string->view();
    else
        appendASCII(out, "(null)");
}

} // namespace

const void* retainObject(CFAllocatorRef, const void* value) { return CFRetain(value); }

void releaseObject(CFAllocatorRef, const void* value) { CFRelease(value); }

void appendIndent(std::u16string& out, unsigned level) { out.append(static_cast<size_t>(level) * 4, u' '); }

void appendQuotedIfNeeded(std::u16string& out, std::u16string_view string)
{
    // An empty string starts out as not bare and comes out as "", which keeps it visible in the
    // text.
    bool bare = !string.empty();
    for (char16_t character : string) {
        if (!isBareCharacter(character)) {
            bare = false;
            break;
        }
    }
    if (bare) {
        out += string;
        return;
    }
    out += u'"';
    for (char16_t character : string) {
        const char* escape = nullptr;
        switch (character) {
        case u'\\':
            escape = "\\\\";
            break;
        case u'"':
            escape = "\\\"";
            break;
        case u'\a':
            escape = "\\a";
            break;
        case u'\b':
            escape = "\\b";
            break;
        case u'\f':
            escape = "\\f";
            break;
        case u'\n':
            escape = "\\n";
            break;
        case u'\r':
            escape = "\\r";
            break;
        case u'\t':
            escape = "\\t";
            break;
        case u'\v':
            escape = "\\v";
            break;
        default:
            break;
        }
        // Named escapes are tried first, because characters such as newline also lie below 0x20
        // and would otherwise come out in octal.
        if (escape) {
            appendASCII(out, escape);
        } else if (character < 0x20 || character == 0x7f) {
            char octal[8];
            // Three digits at all times: 0x1b becomes \033, so a digit that follows can't be read
            // as part of the escape.
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(character));
            appendASCII(out, octal);
        } else if (character > 0x7f) {
            char hex[8];
            // Escapes one code unit at a time, so U+1F600 gives two escapes, \Ud83d\Ude00.
            std::snprintf(hex, sizeof hex, "\\U%04x", static_cast<unsigned>(character));
            appendASCII(out, hex);
        } else {
            out += character;
        }
    }
    out += u'"';
}

void appendValue(std::u16string& out, const void* value, CopyDescription copyDescription, unsigned level)
{
    if (!copyDescription) {
        char address[32];
        std::snprintf(address, sizeof address, "<%p>", value);
        appendASCII(out, address);
        return;
    }
    // Only the standard callback shows that value is an object, so the casts below must stay
    // behind this test.
    if (copyDescription != &CFCopyDescription) {
        // adoptCF takes over the reference the callback returns, and text releases it at the end
        // of the block.
        Ref<String> text = adoptCF(copyDescription(value));
        appendString(out, text.get());
        return;
    }
    const Object* object = objectFromCF(value);
    if (!object) {
        appendASCII(out, "(null)");
        return;
    }
    if (auto string = dynamic_cast<const String*>(object)) {
        appendQuotedIfNeeded(out, string->view());
        return;
    }
    // Only containers need the level, to indent their own elements; other objects describe
    // themselves without it.
    Ref<String> text;
    if (auto array = dynamic_cast<const Array*>(object))
        text = array->descriptionWithIndent(level);
    else if (auto dictionary = dynamic_cast<const Dictionary*>(object))
        text = dictionary->descriptionWithIndent(level);
    else if (auto set = dynamic_cast<const Set*>(object))
        text = set->descriptionWithIndent(level);
    else
        text = object->description();
    appendString(out, text.get());
}

} // namespace px::ContainerSupport
