// Parses arbitrary text as a CUPS option string and checks that whatever
// parses is written back to an option string that parses to an equal set.
//
// The written form escapes nothing: a text value holding a quote or a
// backslash, or one written bare (without white space) that holds a brace,
// meets libcups's quoting and grouping as it stands (an open brace takes in
// the pairs after it) and need not read back. For every other set the round
// trip is exact and the second writing is the same text as the first.
#include <PXCore/cups/APXCUPSOptions.h>
#include <PXCore/foundation/CharacterSet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool holdsAnyOf(const px::String* text, const char* characters)
{
    px::Ref<px::CharacterSet> set
        = px::CharacterSet::characterSetWithCharactersInString(px::String::withUTF8(characters).get());
    return text->rangeOfCharacterFromSet(set.get()).location != px::NotFound;
}

bool writtenFormCarries(const px::Dictionary* dictionary)
{
    bool carries = true;
    dictionary->forEach([&](px::Object*, px::Object* value) {
        auto* text = dynamic_cast<const px::String*>(value);
        if (!text)
            return;
        bool quoted = text->rangeOfCharacterFromSet(px::CharacterSet::whitespaceAndNewlineCharacterSet()).location
            != px::NotFound;
        if (holdsAnyOf(text, "'\"\\") || (!quoted && holdsAnyOf(text, "{}")))
            carries = false;
    });
    return carries;
}

[[noreturn]] void fail() { abort(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    px::Ref<px::String> input = px::String::withUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!input)
        return 0;
    px::Ref<APXCUPSOptions> options = APXCUPSOptions::optionsWithString(input.get());
    if (!options)
        return 0;

    px::Ref<APXCUPSOptions> copy = options->copy();
    if (!copy->isEqual(options.get()) || copy->hash() != options->hash())
        fail();
    (void)options->description();

    px::Ref<px::String> written = options->stringRepresentation();
    px::Ref<APXCUPSOptions> reread = APXCUPSOptions::optionsWithString(written.get());
    if (!writtenFormCarries(options->dictionaryRepresentation()))
        return 0;
    // A set whose every pair was left out (a name or value that is not
    // UTF-8) writes the empty string, which holds no option.
    if (options->dictionaryRepresentation()->isEmpty()) {
        if (written->length() || reread)
            fail();
        return 0;
    }
    if (!reread || !reread->isEqual(options.get()))
        fail();
    if (!reread->stringRepresentation()->isEqualToString(written.get()))
        fail();
    return 0;
}
