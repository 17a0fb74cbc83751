/*
 * Holds print job options in a dictionary whose keys ignore case, and converts them to and from
 * the text form that CUPS parses. Reading goes from a string through UTF-8 bytes and
 * cupsParseOptions to addOptionWithName, which uses a name suffix to decide whether a value
 * becomes a number, a boolean or a string. Writing does the reverse: it puts the suffix back
 * according to the type of the stored value. Both directions must therefore agree on the suffixes,
 * and on the "." that marks a floating-point number. Copying, equality and hashing are left to the
 * dictionary.
 */
#include <PXCore/cups/APXCUPSOptions.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CharacterSet.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/SortDescriptor.h>

#include <cups/cups.h>

#include <cmath>
#include <memory>

namespace {

// Compares type IDs exactly, so the key must point to a px::Object. Null means the key is not a
// string, and the callers then fall back to CFEqual or CFHash.
const px::String* stringKey(const void* key)
{
    auto* object = static_cast<const px::Object*>(key);
    return object->typeID() == px::String::staticTypeID() ? static_cast<const px::String*>(object) : nullptr;
}

// Option names are equal when they differ only in case. Keys of other kinds
// (which only a client editing the dictionary directly can store) compare as
// ordinary objects.
Boolean optionNamesEqual(const void* a, const void* b)
{
    const px::String* first = stringKey(a);
    const px::String* second = stringKey(b);
    if (first && second)
        return first->caseInsensitiveCompare(second) == px::OrderedSame;
    return CFEqual(a, b);
}

// The hash of the name's lower-case form. Option names are nearly always
// short ASCII, which is lowered here without making the lower-case string.
CFHashCode optionNameHash(const void* key)
{
    // Names that optionNamesEqual treats as equal must hash alike, or a lookup for "duplex" would
    // miss an entry stored as "Duplex". For that reason both paths below hash the lower-case form,
    // and px::hashCharacters has to agree with String::hash.
    const px::String* name = stringKey(key);
    if (!name)
        return CFHash(key);
    constexpr px::Index shortName = 64;
    const px::Index length = name->length();
    if (length <= shortName) {
        const char16_t* characters = name->characters();
        char16_t lowered[shortName];
        px::Index index = 0;
        // Stops at the first non-ASCII character. The index then falls short of the length, and
        // the name takes the slower path through lowercaseString.
        for (; index < length && characters[index] < 0x80; ++index) {
            const char16_t c = characters[index];
            lowered[index] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
        }
        if (index == length)
            return px::hashCharacters(lowered, length);
    }
    return name->lowercaseString()->hash();
}

const CFDictionaryKeyCallBacks& optionNameCallBacks()
{
    // A local static is built on first use, after the callback constants it reads, whichever file
    // is initialised first. Only equality and hashing differ from the standard copying string
    // callbacks.
    static const CFDictionaryKeyCallBacks callBacks
        = { 0, kCFCopyStringDictionaryKeyCallBacks.retain, kCFCopyStringDictionaryKeyCallBacks.release,
              kCFCopyStringDictionaryKeyCallBacks.copyDescription, optionNamesEqual, optionNameHash };
    return callBacks;
}

px::String* numberSuffix() { return PX_STR("..n."); }
px::String* booleanSuffix() { return PX_STR("..b."); }

// The NUL-terminated UTF-8 form of `string`, or null when it has none (an
// unpaired surrogate). A usual job's options are converted in one pass into
// room on the stack, so that parsing makes no large heap block (which would
// also make the allocator consolidate its free lists on every parse); longer
// ones are measured first and go to `heap`.
class UTF8Text {
public:
    // On failure m_text stays null, which callers must test through get(). An empty string is not
    // a failure: it converts zero characters and yields an empty text.
    explicit UTF8Text(const px::String* string)
    {
        // This pointer belongs to the string, so the string must outlive this object and stay
        // unchanged meanwhile.
        if ((m_text = string->cStringPtr(px::Encoding::UTF8)))
            return;
        const px::Range whole = { 0, string->length() };
        px::Index byteCount = 0;
        // One byte is held back for the terminator, which leaves 4095 for text.
        const px::Index room = sizeof m_inline - 1;
        char* text = m_inline;
        // getBytes returns the number of characters converted. A short count means that the room
        // ran out or that a character has no UTF-8 form; the measuring call below, which has no
        // size limit, tells the two apart.
        if (string->getBytes(whole, px::Encoding::UTF8, 0, false, reinterpret_cast<uint8_t*>(text), room, &byteCount)
            != whole.length) {
            if (string->getBytes(whole, px::Encoding::UTF8, 0, false, nullptr, 0, &byteCount) != whole.length)
                return;
            m_heap = std::make_unique<char[]>(static_cast<size_t>(byteCount) + 1);
            text = m_heap.get();
            string->getBytes(whole, px::Encoding::UTF8, 0, false, reinterpret_cast<uint8_t*>(text), byteCount, nullptr);
        }
        text[byteCount] = '\0';
        m_text = text;
    }
    // A copied m_text could still point into the inline buffer of the object it was copied from.
    UTF8Text(const UTF8Text&) = delete;
    UTF8Text& operator=(const UTF8Text&) = delete;

    const char* get() const { return m_text; }

private:
    const char* m_text = nullptr;
    char m_inline[4096];
    std::unique_ptr<char[]> m_heap;
};

// A number as the value of a "..n." option. A floating-point value is always
// written with a ".", so that it reads back as a double and not through the
// integer path ("3" would come back as the integer 3, "1e+100" as 1):
// "3.0", "1.0e+100", and infinities as an overflowing "1.0e999".
px::Ref<px::String> numberText(const px::Number* number)
{
    px::Ref<px::String> text = number->stringValue();
    // Integers, and floating-point text that already has a point such as "2.5", need no change.
    if (!number->isFloatType() || text->containsString(PX_STR(".")))
        return text;
    const double value = number->doubleValue();
    if (std::isinf(value))
        return value > 0 ? PX_STR("1.0e999") : PX_STR("-1.0e999");
    if (std::isnan(value))
        return text;
    px::Range exponent = text->rangeOfString(PX_STR("e"));
    if (exponent.location == px::NotFound)
        return text->stringByAppendingString(PX_STR(".0"));
    px::Ref<px::String> written = text->mutableCopy();
    // The ".0" goes in front of the exponent, so "-5e-07", with its "e" at index 2, becomes
    // "-5.0e-07".
    written->insertString(PX_STR(".0"), exponent.location);
    return written->copy();
}

// Frees what cupsParseOptions made, however the parsing loop is left.
class ParsedOptions {
public:
    // The count of 0 and the null m_options make cupsParseOptions start a new array instead of
    // extending one.
    explicit ParsedOptions(const char* text) { m_count = cupsParseOptions(text, 0, &m_options); }
    ~ParsedOptions() { cupsFreeOptions(m_count, m_options); }
    ParsedOptions(const ParsedOptions&) = delete;
    ParsedOptions& operator=(const ParsedOptions&) = delete;

    int count() const { return m_options ? m_count : 0; }
    const cups_option_t& operator[](int index) const { return m_options[index]; }

private:
    cups_option_t* m_options = nullptr;
    int m_count = 0;
};

} // namespace

APXCUPSOptions::APXCUPSOptions()
    : APXCUPSOptions(0)
{
}

APXCUPSOptions::APXCUPSOptions(px::Index capacity)
    : m_dictionary(px::Dictionary::mutableDictionaryWithCallBacks(
        &optionNameCallBacks(), &kCFTypeDictionaryValueCallBacks, capacity))
{
}

APXCUPSOptions::~APXCUPSOptions() = default;

px::Ref<APXCUPSOptions> APXCUPSOptions::optionsWithString(const px::String* string) { return initWithString(string); }

px::Ref<APXCUPSOptions> APXCUPSOptions::init() { return initWithDictionary(nullptr); }

// Entries are added under this object's own key callbacks, so names that differ only in case in
// the source end up as one entry. The new object has its own dictionary but shares the value
// objects.
px::Ref<APXCUPSOptions> APXCUPSOptions::initWithDictionary(const px::Dictionary* dictionary)
{
    px::Ref<APXCUPSOptions> options = px::adopt(new APXCUPSOptions());
    options->m_dictionary->addEntriesFromDictionary(dictionary);
    return options;
}

// Returns null for a null string, for text with no UTF-8 form and for text that yields no options,
// so a caller never gets an empty object from here.
px::Ref<APXCUPSOptions> APXCUPSOptions::initWithString(const px::String* string)
{
    if (!string)
        return nullptr;
    UTF8Text text(string);
    if (!text.get())
        return nullptr;
    ParsedOptions parsed(text.get());
    if (!parsed.count())
        return nullptr;
    px::Ref<APXCUPSOptions> options = px::adopt(new APXCUPSOptions(parsed.count()));
    // Two parsed names can lead to one key, as "copies..n." and "copies" do; the one later in the
    // parsed array then wins.
    for (int index = 0; index < parsed.count(); ++index) {
        px::Ref<px::String> name = px::String::withUTF8(parsed[index].name);
        px::Ref<px::String> value = px::String::withUTF8(parsed[index].value);
        if (name && value)
            options->addOptionWithName(name.get(), value.get());
    }
    return options;
}

void APXCUPSOptions::addOptionWithName(const px::String* name, const px::String* value)
{
    if (!name || !value)
        return;
    // The suffix is cut off before storing: "copies..n." has 10 characters and the suffix 4, so
    // the key is "copies". A value of "2" is stored as an integer, while "1.5" contains a point
    // and is stored as a double.
    if (name->hasSuffix(numberSuffix())) {
        px::Ref<px::String> key = name->substringToIndex(name->length() - numberSuffix()->length());
        px::Ref<px::Number> number = value->containsString(PX_STR("."))
            ? px::Number::numberWithDouble(value->doubleValue())
            : px::Number::numberWithInt(value->intValue());
        m_dictionary->setObject(number.get(), key.get());
    } else if (name->hasSuffix(booleanSuffix())) {
        px::Ref<px::String> key = name->substringToIndex(name->length() - booleanSuffix()->length());
        // Only the first letter counts, in either case: "True" and "t" give true, while "yes" and
        // "1" give false.
        bool truth = value->lowercaseString()->hasPrefix(PX_STR("t"));
        m_dictionary->setObject(px::Boolean::withValue(truth), key.get());
    } else {
        m_dictionary->setObject(const_cast<px::String*>(value), name);
    }
}

// Sorting by name makes the text independent of the dictionary's own order. With copies 2, collate
// true and title "My Doc", the result is "collate..b.=true copies..n.=2 title='My Doc'".
px::Ref<px::String> APXCUPSOptions::stringRepresentation() const
{
    static const px::Ref<px::Array> byName = px::Array::arrayWithObjects({ px::SortDescriptor::sortDescriptorWithKey(
        nullptr, true, px::SortDescriptor::Comparison::CaseInsensitiveCompare)
                                                                               .get() });
    px::Ref<px::Array> names = px::sortedArrayUsingDescriptors(m_dictionary->allKeys().get(), byName.get());

    px::Ref<px::String> written = px::String::mutableString();
    const char* separator = "";
    for (px::Object* name : *names) {
        px::Object* value = m_dictionary->objectForKey(name);
        if (auto* text = dynamic_cast<px::String*>(value)) {
            // Without the quotes, the parser would end the value at the first space.
            bool hasWhitespace
                = text->rangeOfCharacterFromSet(px::CharacterSet::whitespaceAndNewlineCharacterSet()).location
                != px::NotFound;
            written->appendFormat(hasWhitespace ? "%s%@='%@'" : "%s%@=%@", separator, name, text);
        } else if (auto* number = dynamic_cast<px::Number*>(value)) {
            written->appendFormat("%s%@..n.=%@", separator, name, numberText(number).get());
        } else if (auto* boolean = dynamic_cast<px::Boolean*>(value)) {
            written->appendFormat("%s%@..b.=%s", separator, name, boolean->value() ? "true" : "false");
        } else {
            // Values of other types have no text form and are left out. Skipping the separator
            // update keeps the output from starting with a space when nothing has been written
            // yet.
            continue;
        }
        separator = " ";
    }
    return written->copy();
}

px::Ref<APXCUPSOptions> APXCUPSOptions::copy() const { return initWithDictionary(m_dictionary.get()); }

// The cast gives null for a null or foreign object, which makes the result false.
bool APXCUPSOptions::isEqual(const px::Object* other) const
{
    auto* options = dynamic_cast<const APXCUPSOptions*>(other);
    return options && m_dictionary->isEqual(options->m_dictionary.get());
}

px::HashCode APXCUPSOptions::hash() const { return m_dictionary->hash(); }

px::Ref<px::String> APXCUPSOptions::description() const
{
    return px::String::withFormat("%@ %@", px::Object::description().get(), m_dictionary.get());
}

const char* APXCUPSOptions::className() const { return "APXCUPSOptions"; }
