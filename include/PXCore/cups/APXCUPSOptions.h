// APXCUPSOptions: the options of a CUPS job as a typed set, read from and
// written back to the CUPS option-string syntax.
//
// Option names compare without regard to case ("Media" and "media" are one
// option). A name ending in "..n." carries a number and one ending in "..b."
// a boolean: the suffix is removed when a string is parsed and added again
// when the set is written, so numbers and booleans survive the option syntax,
// which itself knows only text.
//
// An option set takes no locks: it is used by one thread at a time, like the
// mutable dictionary inside it.
#pragma once

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

class APXCUPSOptions : public px::Object {
public:
    ~APXCUPSOptions() override;

    // A set parsed from `string` (see initWithString), or null.
    [[nodiscard]] static px::Ref<APXCUPSOptions> optionsWithString(const px::String* string);

    // An empty set.
    [[nodiscard]] static px::Ref<APXCUPSOptions> init();
    // A set holding the entries of `dictionary` (null: none) as they are: no
    // suffix is looked at and no value converted. Names that differ only in
    // case collapse into one entry.
    [[nodiscard]] static px::Ref<APXCUPSOptions> initWithDictionary(const px::Dictionary* dictionary);
    // The options that libcups (cupsParseOptions) finds in `string`, each
    // added with addOptionWithName(). Null for a null string and for a string
    // in which libcups finds no option (empty, only white space). A pair whose
    // name or value is not valid UTF-8 is left out.
    [[nodiscard]] static px::Ref<APXCUPSOptions> initWithString(const px::String* string);

    // Adds or replaces one option, typed by its name:
    //   "name..n." -> "name" = a number: a double when `value` contains ".",
    //                 else a 32-bit integer (0 when it does not begin with one);
    //   "name..b." -> "name" = true exactly when `value` in lower case begins
    //                 with "t";
    //   otherwise  -> `name` = `value` as text.
    // The suffixes are case-sensitive. Does nothing when either is null.
    void addOptionWithName(const px::String* name, const px::String* value);

    // The set as one option string: pairs "name=value" sorted by name without
    // regard to case and separated by single spaces; texts containing white
    // space in single quotes (nothing escaped inside); numbers and booleans
    // with their name suffix; values of any other kind left out. The empty
    // string for an empty set.
    [[nodiscard]] px::Ref<px::String> stringRepresentation() const;

    // The live dictionary of option names to values (strings, numbers,
    // booleans); changes made through it change the set. Lent for as long as
    // the set lives. Never null.
    px::Dictionary* dictionaryRepresentation() const { return m_dictionary.get(); }

    // A new set of the receiver's class with a dictionary of its own holding
    // the same values (shared, not copied). A subclass with state of its own
    // overrides this to make an instance of itself.
    [[nodiscard]] virtual px::Ref<APXCUPSOptions> copy() const;

    // Equal to an APXCUPSOptions (or subclass) with an equal dictionary.
    bool isEqual(const px::Object* other) const override;
    // The dictionary's hash.
    px::HashCode hash() const override;
    // The object's own description, a space and the dictionary's description.
    px::Ref<px::String> description() const override;
    const char* className() const override;

protected:
    // Makes the empty case-insensitive dictionary.
    APXCUPSOptions();

private:
    // `capacity` is a hint for the number of options to come.
    explicit APXCUPSOptions(px::Index capacity);

    px::Ref<px::Dictionary> m_dictionary;
};
