#include <PXCore/platform/FoundationExtensions.h>

#include <PXCore/foundation/CharacterSet.h>
#include <PXCore/foundation/Scanner.h>

#include <string>

namespace pellix_NSStringContent {

bool pellix_containsWhitespace(const px::String* string)
{
    if (!string)
        return false;
    return string->rangeOfCharacterFromSet(px::CharacterSet::whitespaceCharacterSet()).location != px::NotFound;
}

} // namespace pellix_NSStringContent

namespace pellix_NSStringCreation {

px::Ref<px::String> pellix_hexadecimalStringWithData(const px::Data* data)
{
    if (!data || data->isEmpty())
        return nullptr;
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(static_cast<size_t>(data->length()) * 2);
    const uint8_t* bytes = data->bytes();
    for (px::Index index = 0; index < data->length(); ++index) {
        text.push_back(digits[bytes[index] >> 4]);
        text.push_back(digits[bytes[index] & 0x0F]);
    }
    return px::String::withUTF16(text);
}

} // namespace pellix_NSStringCreation

namespace pellix_NSDataCreation {

px::Ref<px::Data> pellix_dataWithHexadecimalRepresentation(const px::String* string)
{
    if (!string || string->isEmpty())
        return nullptr;
    px::Index byteCount = string->length() / 2;
    px::Ref<px::Data> data = px::Data::mutableDataWithLength(byteCount);
    uint8_t* bytes = data->mutableBytes();
    for (px::Index index = 0; index < byteCount; ++index) {
        // Each pair gets a scanner of its own, so that a pair such as "1G"
        // reads as 0x01 and the next pair still starts two characters on;
        // a scanner over the whole text would run into the following pair.
        px::Ref<px::String> pair = string->substring(px::Range { index * 2, 2 });
        px::Ref<px::Scanner> scanner = px::Scanner::scannerWithString(pair.get());
        unsigned value = 0;
        if (!scanner->scanHexInt(&value))
            return nullptr;
        bytes[index] = static_cast<uint8_t>(value & 0xFF);
    }
    return data;
}

} // namespace pellix_NSDataCreation

namespace pellix_NSArrayCreation {

bool pellix_containsAllObjectsIdenticalTo(const px::Array* array, const px::Object* object)
{
    if (!array || array->isEmpty() || !object)
        return false;
    // The array's own equality: isEqual() through the object callbacks, the
    // address alone for an array of raw pointers, whose elements cannot be
    // asked anything.
    const CFArrayCallBacks& callBacks = array->callBacks();
    for (px::Index index = 0; index < array->count(); ++index) {
        const void* element = array->valueAtIndex(index);
        if (element == object)
            continue;
        if (!callBacks.equal || !callBacks.equal(element, object))
            return false;
    }
    return true;
}

} // namespace pellix_NSArrayCreation
