// The parser of the predicate language (the grammar is in Predicate.h):
// the format is split into tokens in one pass, which also takes the
// substituted arguments in order, and the tokens are parsed by recursive
// descent into a tree (PredicateTree.h). Private to the predicate
// implementation.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>
#include <string_view>

#include <PXCore/foundation/Base.h>

namespace px {
class Array;
class Number;
class Object;
class String;
} // namespace px

namespace px::predicate {

class Node;

// Where the values of a format's substitutions come from: one call per
// substitution, in the order of the format, and only as many calls as the
// format has substitutions before the first error.
class ArgumentSource {
public:
    // The C length modifiers of an integer conversion.
    enum class Length : uint8_t { Default, Char, Short, Long, LongLong, Size, IntMax, PointerDifference };

    virtual ~ArgumentSource() = default;
    // %@ and %K; the object is lent for the duration of the parse.
    virtual const Object* nextObject() = 0;
    // %d %i
    virtual long long nextSigned(Length length) = 0;
    // %u %x %X %o
    virtual unsigned long long nextUnsigned(Length length) = 0;
    // %f %e %g %a and their capitals
    virtual double nextDouble() = 0;
    // %s: a UTF-8 C string, or null
    virtual const char* nextCString() = 0;
};

// The arguments of a C variadic call.
class VariadicArguments final : public ArgumentSource {
public:
    explicit VariadicArguments(va_list arguments);
    ~VariadicArguments() override;

    const Object* nextObject() override;
    long long nextSigned(Length length) override;
    unsigned long long nextUnsigned(Length length) override;
    double nextDouble() override;
    const char* nextCString() override;

private:
    va_list m_arguments;
};

// The elements of an array, one per substitution: an object for %@ (the
// null object stands for nil), a string for %K and %s, a number for the
// numeric conversions. Running out of elements, or an element of the wrong
// kind, raises "NSInvalidArgumentException".
class ArrayArguments final : public ArgumentSource {
public:
    // `arguments` may be null: no arguments. It must outlive the parse.
    explicit ArrayArguments(const Array* arguments) : m_arguments(arguments) {}

    const Object* nextObject() override;
    long long nextSigned(Length length) override;
    unsigned long long nextUnsigned(Length length) override;
    double nextDouble() override;
    // Valid until the next call.
    const char* nextCString() override;

private:
    const Object* next();
    const Number* nextNumber();

    const Array* m_arguments;
    Index m_position = 0;
    std::string m_cString;
};

// The most deeply nested parentheses, NOTs, aggregates and casts a format
// may hold. The bound keeps the recursion of the parser (and of evaluation
// and destruction) shallow whatever the input.
inline constexpr int MaximumNestingDepth = 100;

// Parses `format` into a tree. Raises px::Exception
// "NSInvalidArgumentException", whose reason quotes the format, when the
// format does not parse (a null format included).
std::unique_ptr<Node> parse(const String* format, ArgumentSource& arguments);

// Appends `key` as one step of a key path in the normal form: as it stands,
// or after a "#" when it is spelt like a keyword, so that it parses back as
// the same key.
void appendKey(std::u16string& text, std::u16string_view key);

} // namespace px::predicate
