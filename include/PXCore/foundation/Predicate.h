// px::Predicate: a condition on objects, written in the platform's predicate
// language and parsed once into a tree; evaluateWithObject() then walks the
// tree without parsing again.
//
// The language:
//   comparisons      ==  =  !=  <>  <  <=  =<  >  >=  =>
//   string operators BEGINSWITH ENDSWITH CONTAINS LIKE (wildcards * and ?)
//                    MATCHES (an ICU regular expression that must match the
//                    whole string), each with the modifiers [c] (ignore case),
//                    [d] (ignore diacritics) or [cd]; the comparisons and IN
//                    take the same modifiers for strings
//   membership       x IN {a, b}, x IN %@ (an array or a set), or a string IN
//                    a string (a substring test); a collection CONTAINS x
//   ranges           x BETWEEN {low, high} (both ends included)
//   logic            AND && OR || NOT ! and parentheses; NOT binds tightest,
//                    then AND, then OR
//   constants        TRUEPREDICATE FALSEPREDICATE
//   literals         'text' and "text" (escapes \n \t \r \\ \' \" \uXXXX;
//                    any other backslash pair is kept as written, so that
//                    '\d+' reaches MATCHES and '\*' reaches LIKE),
//                    numbers (-12, 3.5, 1e3, 0x1F), TRUE FALSE YES NO,
//                    NIL NULL, aggregates {1, 'a'}, CAST(seconds, "NSDate")
//                    (seconds since 1 January 2001, 00:00 UTC)
//   key paths        name, a.b.c (each step read with Object::valueForKey);
//                    SELF is the evaluated object itself; #word uses a
//                    keyword as a key
//   substitutions    %@ an object (null compares as nil), %K a key path (a
//                    px::String), %d %i %u %x with the length modifiers hh h
//                    l ll q z j t, %f %g %e %a (a double), %s (a UTF-8 C
//                    string; null is nil)
// Keywords ignore case. Text inside quotes is never substituted. Substituted
// strings, arrays and sets are copied, so later edits of an argument leave
// the predicate as it was.
//
// Values compare as follows:
//   - numbers by value across all number types; a boolean counts as the
//     number 0 or 1;
//   - strings with String::compare (and the modifiers);
//   - dates by their time;
//   - nil (a null pointer or px::Null) equals only nil; every ordering or
//     string operator with a nil side is false;
//   - values of different kinds are unequal, and ordering them is false;
//   - other objects are equal by isEqual() and have no order;
//   - the empty string begins, ends and is contained in every string.
// Strings compare by UTF-16 code units; [c] uses full case folding ("ß"
// matches "ss"), [d] compares the texts without combining marks after
// canonical decomposition ("é" matches "e").
//
// Errors: a format that does not parse, and a %K argument that is not a key
// path, raise px::Exception "NSInvalidArgumentException" whose reason quotes
// the format. Reading a key the evaluated object does not have raises
// whatever its valueForKey() raises ("NSUndefinedKeyException" by default);
// evaluateWithObject() lets it pass. A MATCHES pattern read from the object
// that does not compile raises "NSInvalidArgumentException" when evaluated;
// a match that backtracks without end is stopped and counts as no match.
// Formats nested more than 100 levels deep do not parse.
//
// Threads: a predicate never changes once made and may be evaluated from any
// number of threads at once.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdarg>
#include <memory>

namespace px {

class Array;
class String;

namespace predicate {
class Node;
}

class Predicate final : public Object {
public:
    ~Predicate() override;

    // Parses `format`, reading one C argument for each substitution in order;
    // the arguments must match the conversions, as for printf. A null format
    // raises "NSInvalidArgumentException" like any other format that does
    // not parse.
    [[nodiscard]] static Ref<Predicate> predicateWithFormat(const String* format, ...);
    [[nodiscard]] static Ref<Predicate> predicateWithFormat(const char* format, ...);
    [[nodiscard]] static Ref<Predicate> predicateWithFormatArguments(const String* format, va_list arguments);
    [[nodiscard]] static Ref<Predicate> predicateWithFormatArguments(const char* format, va_list arguments);

    // Parses `format`, taking the values of its substitutions from the
    // elements of `arguments` in order (null: no arguments): an object for
    // %@ (px::Null stands for nil), a string for %K and %s, a number for the
    // numeric conversions. More substitutions than elements, or an element
    // of the wrong kind, raise "NSInvalidArgumentException". This is the form
    // for formats that come from outside the program, such as a
    // configuration file: a stray "%@" there cannot read a C argument that
    // was never passed.
    [[nodiscard]] static Ref<Predicate> predicateWithFormatArgumentArray(const String* format, const Array* arguments);

    // A predicate that always (or never) holds: TRUEPREDICATE or FALSEPREDICATE.
    [[nodiscard]] static Ref<Predicate> predicateWithValue(bool value);

    // Whether the predicate holds for `object` (which may be null: its key
    // paths then read as nil).
    bool evaluateWithObject(const Object* object) const;

    // The predicate in the language's normal form (keywords in capitals,
    // strings in double quotes, substituted values written out), which parses
    // back into the same predicate where the values have a literal form.
    Ref<String> description() const override;
    const char* className() const override;

private:
    explicit Predicate(std::unique_ptr<predicate::Node> root);

    std::unique_ptr<predicate::Node> m_root;
};

// The elements of `array`, in order, for which `predicate` holds. Null when
// `array` or `predicate` is null. Exceptions of the evaluation pass through.
[[nodiscard]] Ref<Array> filteredArrayUsingPredicate(const Array* array, const Predicate* predicate);

} // namespace px
