/*
 * Checks printf-style formatting in px::String, both creating a string and appending to one. Where
 * the C library defines the result, one format and value go through formatted() and printed(), and
 * the two texts must be equal; fixed tables cover chosen cases and seeded random specifications
 * cover combinations. Where the engine goes beyond snprintf or differs from it (objects, UTF-16,
 * malformed or numbered formats, null pointers, size limits), the expected text is written out by
 * hand. Results are compared as UTF-8 through formatted(), or as UTF-16 units through
 * formatted16() where surrogates and replacement characters matter.
 */
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <utility>

namespace {

using px::Ref;
using px::String;

// The C library's text for one conversion: the expected value of every row
// that compares against snprintf.
template <typename... Arguments> std::string printed(const char* format, Arguments... arguments)
{
    // With a null buffer and size 0, snprintf writes nothing and returns the length the text would
    // have, without the NUL.
    int length = std::snprintf(nullptr, 0, format, arguments...);
    // One byte more than the length, because snprintf ends its output with a NUL and would
    // otherwise cut the last character. The resize below removes that byte again, so "42" comes
    // back with size 2 and compares equal to the engine's text.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, arguments...);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Formats through the engine and returns UTF-8. A null result turns into the text "<null>", so a
// format that is unexpectedly refused shows up as a readable mismatch instead of a null
// dereference.
template <typename... Arguments> std::string formatted(const char* format, Arguments... arguments)
{
    Ref<String> string = String::withFormat(format, arguments...);
    return string ? string->utf8() : std::string("<null>");
}

// Same as formatted(), but keeps the UTF-16 units, so that a test can see a split surrogate pair
// or U+FFFD directly. The view is copied into an owning string because the Ref that holds the
// characters ends with this function.
template <typename... Arguments> std::u16string formatted16(const char* format, Arguments... arguments)
{
    Ref<String> string = String::withFormat(format, arguments...);
    return string ? std::u16string(string->view()) : std::u16string(u"<null>");
}

// "%s," once for each index, all filled with `text`.
template <size_t... Indices> std::string formattedRepeated(const char* text, std::index_sequence<Indices...>)
{
    std::string format;
    for (size_t i = 0; i < sizeof...(Indices); ++i)
        format += "%s,";
    // The comma expression discards the index and yields `text`, so the pack expands to exactly as
    // many arguments as the loop above wrote "%s," conversions. With three indices the call is
    // formatted("%s,%s,%s,", text, text, text).
    return formatted(format.c_str(), ((void)Indices, text)...);
}

// One format with the one argument it reads. Value is the type that travels through the variable
// argument list, so it must have the size and kind the length modifier expects; that is why each
// test keeps a separate table per type.
template <typename Value> struct LikeCRow {
    const char* format;
    Value value;
};

// Taking the array by reference lets the compiler deduce both Value and Count from the table. The
// format is added to the failure message because the two texts alone do not tell which row failed.
template <typename Value, size_t Count> void expectLikeC(const LikeCRow<Value> (&rows)[Count])
{
    for (const auto& row : rows)
        EXPECT_EQ(formatted(row.format, row.value), printed(row.format, row.value)) << "format " << row.format;
}

// Each row's expected text is what snprintf prints for the same format and
// value; the engine rebuilds the conversion for snprintf or has its own path
// for the plain ones, and both must agree with the C library to the letter.
TEST(StringFormat, IntegerConversionsMatchTheCLibrary)
{
    const LikeCRow<int> ints[] = {
        { "%d", 42 },
        { "%d", INT_MIN },
        { "%i", -7 },
        { "%+d", 42 },
        { "% d", 42 },
        { "%5d|", -42 },
        { "%-6d|", -42 },
        { "%05d", -42 },
        { "%-05d|", 42 },
        { "%.3d", 5 },
        { "%.0d", 0 },
        { "%8.3d", -5 },
        { "%08.3d", 5 },
        { "%u", -1 },
        { "%x", 255 },
        { "%X", -1 },
        { "%#x", 255 },
        { "%#X", 0 },
        { "%#o", 8 },
        { "%o", 0 },
        { "%#.3o", 8 },
        { "%hhX", 0x1ff },
        { "%02hhX", 10 },
        { "%hhd", 200 },
        { "%hd", 70000 },
        { "%hu", -1 },
        { "%hhu", 257 },
        { "%'d", 1234567 },
        { "%+u", 5 },
        { "% x", 255 },
        { "%+05d", 42 },
        { "% 05d", -42 },
        { "%-+6d|", 3 },
        { "%07x", 0xbeef },
        { "%+.3d", 7 },
        { "%c", 'A' },
        { "%5c|", 'A' },
        { "%-3c|", 'z' },
    };
    expectLikeC(ints);

    // The minimum values matter in each signed type: LONG_MIN has no positive counterpart in long,
    // so the digits cannot be had by simply negating the value.
    const LikeCRow<long> longs[] = { { "%ld", LONG_MIN }, { "%lu", -1L }, { "%lx", LONG_MAX }, { "%+12ld", 99L } };
    expectLikeC(longs);
    // %qd is the BSD spelling of %lld, and glibc reads it the same way.
    const LikeCRow<long long> longLongs[]
        = { { "%lld", LLONG_MIN }, { "%llu", -1LL }, { "%llX", 0x1234abcdLL }, { "%qd", -5LL }, { "%-20lld|", 123LL } };
    expectLikeC(longLongs);
    // 48879 is 0xbeef, so %zx must give "beef".
    const LikeCRow<size_t> sizes[] = { { "%zu", SIZE_MAX }, { "%zx", size_t(48879) }, { "%10zu", size_t(3) } };
    expectLikeC(sizes);
    // A negative value under %tx is read as the unsigned type of the same size, so -1 prints as
    // nothing but f digits.
    const LikeCRow<ptrdiff_t> differences[] = { { "%td", PTRDIFF_MIN }, { "%tx", ptrdiff_t(-1) } };
    expectLikeC(differences);
    const LikeCRow<intmax_t> maxima[] = { { "%jd", INTMAX_MIN }, { "%jx", INTMAX_MAX } };
    expectLikeC(maxima);
}

TEST(StringFormat, FloatingConversionsMatchTheCLibrary)
{
    // Several rows depend on the exact binary value. 2.675 is stored slightly below that number,
    // so two decimals give 2.67, and 2.5 is an exact tie that %.0f rounds to the even 2. The '#'
    // rows keep what would otherwise be dropped: "%#.0f" of 2.0 is "2." with its point.
    const LikeCRow<double> doubles[] = {
        { "%f", 3.14159 },
        { "%.2f", 2.675 },
        { "%.0f", 2.5 },
        { "%#.0f", 2.0 },
        { "%10.3f|", -1.5 },
        { "%-10.1f|", 1.25 },
        { "%010.2f", -3.5 },
        { "%+f", 0.0 },
        { "% f", 1.0 },
        { "%F", INFINITY },
        { "%f", -INFINITY },
        { "%f", NAN },
        { "%e", 12345.678 },
        { "%E", 1e-300 },
        { "%.0e", 5.0 },
        { "%e", -0.0 },
        { "%g", 100000.0 },
        { "%g", 1e100 },
        { "%G", 1e-10 },
        { "%#g", 1.0 },
        { "%.17g", 0.1 },
        { "%g", DBL_MIN },
        { "%a", 1.0 },
        { "%A", -0.5 },
        { "%.2a", 1.0 / 3 },
        { "%f", DBL_MAX },
        { "%lf", 1.5 },
    };
    expectLikeC(doubles);
    // An argument of this type must be read as long double and stay one: 1e-4000L is far below the
    // range of double and would become zero on the way through it.
    const LikeCRow<long double> longDoubles[] = { { "%Lf", 1.5L }, { "%.3Le", 1e-4000L }, { "%Lg", LDBL_MAX } };
    expectLikeC(longDoubles);
}

// Random specifications against snprintf: every combination of flags,
// width, precision and length modifier goes through either the engine's own
// layout or the rebuilt snprintf call, and both must agree with the C library.
// (A fixed seed keeps a failure reproducible; the row is in the message.)
class RandomSpecification {
public:
    explicit RandomSpecification(uint64_t seed)
        : m_random(seed)
    {
    }

    uint64_t next() { return m_random(); }

    // "%" with flags (the ones `flags` allows), width and precision, up to
    // but not including the length modifier and conversion.
    std::string prefix(const char* flags)
    {
        std::string text = "%";
        for (const char* flag = flags; *flag; ++flag) {
            // Each allowed flag is taken with a chance of one in four, independently of the
            // others, so contradictory pairs such as '-' with '0' or '+' with a space come up too.
            if (next() % 4 == 0)
                text += *flag;
        }
        // Half the specifications get a width of 0 to 24. A drawn 0 is not read as a width but as
        // the zero flag, so the text stays a valid specification.
        if (next() % 2)
            text += std::to_string(next() % 25);
        // Half get a precision of 0 to 19, which includes the explicit zero that makes an integer
        // 0 print no digits.
        if (next() % 2)
            text += "." + std::to_string(next() % 20);
        return text;
    }

private:
    // All draws of a test advance this one engine, so adding or removing a call to next() changes
    // every case that follows it.
    std::mt19937_64 m_random;
};

TEST(StringFormat, RandomIntegerSpecificationsMatchTheCLibrary)
{
    RandomSpecification random(20240611);
    // The array also holds the terminating NUL; the remainder by 6 below must match the number of
    // letters so that the NUL is not picked as a conversion.
    const char conversions[] = "diuoxX";
    for (int i = 0; i < 4000; ++i) {
        char conversion = conversions[random.next() % 6];
        // C leaves '#' undefined for d, i and u, so snprintf could not serve as the reference
        // there. Only o, x and X are given that flag.
        bool takesAlternate = conversion != 'd' && conversion != 'i' && conversion != 'u';
        std::string format = random.prefix(takesAlternate ? "-+ 0'#" : "-+ 0'");
        // The random shift spreads the magnitudes. Without it nearly every value would have 19 or
        // 20 digits; a shift of 60, for example, leaves a number from 0 to 15, where width,
        // precision and zero handling show.
        uint64_t bits = random.next() >> (random.next() % 64);
        std::string actual;
        std::string expected;
        // Each case appends a length modifier and casts the bits to the type that modifier reads.
        // The two have to stay in step, since a mismatch would make both calls read the argument
        // list wrongly.
        switch (random.next() % 6) {
        case 0:
            format += conversion;
            actual = formatted(format.c_str(), static_cast<int>(bits));
            expected = printed(format.c_str(), static_cast<int>(bits));
            break;
        // The value stays a full int here and in the h case, so the upper bits are present and the
        // formatter has to discard them.
        case 1:
            format += std::string("hh") + conversion;
            actual = formatted(format.c_str(), static_cast<int>(bits));
            expected = printed(format.c_str(), static_cast<int>(bits));
            break;
        case 2:
            format += std::string("h") + conversion;
            actual = formatted(format.c_str(), static_cast<int>(bits));
            expected = printed(format.c_str(), static_cast<int>(bits));
            break;
        case 3:
            format += std::string("l") + conversion;
            actual = formatted(format.c_str(), static_cast<long>(bits));
            expected = printed(format.c_str(), static_cast<long>(bits));
            break;
        case 4:
            format += std::string("ll") + conversion;
            actual = formatted(format.c_str(), static_cast<long long>(bits));
            expected = printed(format.c_str(), static_cast<long long>(bits));
            break;
        default:
            format += std::string("z") + conversion;
            actual = formatted(format.c_str(), static_cast<size_t>(bits));
            expected = printed(format.c_str(), static_cast<size_t>(bits));
            break;
        }
        // Stops at the first mismatch rather than reporting thousands. The message shows the bits
        // before the cast, so for the narrower types only their low part reached the formatter.
        ASSERT_EQ(actual, expected) << "format " << format << " bits " << bits;
    }
}

TEST(StringFormat, RandomFloatingSpecificationsMatchTheCLibrary)
{
    RandomSpecification random(19700101);
    const char conversions[] = "fFeEgGaA";
    for (int i = 0; i < 4000; ++i) {
        std::string format = random.prefix("-+ 0#'");
        format += conversions[random.next() % 8];
        double value;
        // Raw bit patterns spread evenly over the exponents, so they are mostly huge or tiny
        // numbers. The other branch supplies everyday magnitudes, which the raw patterns would
        // seldom hit.
        if (random.next() % 2) {
            uint64_t bits = random.next(); // any double, NaN and infinities included
            std::memcpy(&value, &bits, sizeof(value));
        } else {
            // A whole number from -500000 to 499999 times a power of two from -40 to 19. Such
            // values have short binary fractions, so exact rounding ties occur: 5 with exponent -1
            // is 2.5, a tie at precision 0.
            value = std::ldexp(
                static_cast<double>(random.next() % 1000000) - 500000, static_cast<int>(random.next() % 60) - 40);
        }
        ASSERT_EQ(formatted(format.c_str(), value), printed(format.c_str(), value))
            << "format " << format << " value " << value;
    }
}

// Only ASCII is compared with snprintf, because there a byte, a character and a UTF-16 unit are
// the same count. Precision cuts before width pads: "%5.1s" of "abc" is four spaces and "a".
// CStringsAreUTF8 covers the text where the counts part.
TEST(StringFormat, ASCIIStringConversionsMatchTheCLibrary)
{
    const LikeCRow<const char*> strings[] = {
        { "%s", "abc" },
        { "%10s|", "abc" },
        { "%-10s|", "abc" },
        { "%.2s", "abc" },
        { "%5.1s|", "abc" },
        { "%.0s|", "abc" },
        { "%.10s", "abc" },
        { "%s", "" },
        { "[%3s]", "abcdef" },
    };
    expectLikeC(strings);
}

TEST(StringFormat, WidthAndPrecisionFromArguments)
{
    // Expected values from snprintf with the same format and arguments.
    EXPECT_EQ(formatted("%*d|", 5, 42), printed("%*d|", 5, 42));
    EXPECT_EQ(formatted("%-*d|", 5, 42), printed("%-*d|", 5, 42));
    EXPECT_EQ(formatted("%*d|", -5, 42), printed("%*d|", -5, 42)); // a negative width left-aligns
    EXPECT_EQ(formatted("%.*f", 2, 3.14159), printed("%.*f", 2, 3.14159));
    EXPECT_EQ(formatted("%.*f", -1, 1.5), printed("%.*f", -1, 1.5)); // a negative precision is none
    // The stars take their arguments in the order they stand, before the value: 12 is the width, 3
    // the precision and 1234.5 the number.
    EXPECT_EQ(formatted("%*.*e|", 12, 3, 1234.5), printed("%*.*e|", 12, 3, 1234.5));
    EXPECT_EQ(formatted("%.*s", 3, "abcdef"), printed("%.*s", 3, "abcdef"));

    // The precision bounds how far %s reads: the buffer has no NUL.
    const char unterminated[3] = { 'x', 'y', 'z' };
    EXPECT_EQ(formatted("[%.*s]", 3, unterminated), "[xyz]");
    const char16_t unterminated16[2] = { u'p', u'q' };
    EXPECT_EQ(formatted("[%.*S]", 2, unterminated16), "[pq]");
}

// An object whose description is chosen by the test; a null text gives a null description. The
// pointer is borrowed, so the text must outlive the object, as string literals do.
class DescribedObject : public px::Object {
public:
    explicit DescribedObject(const char* text)
        : m_text(text)
    {
    }
    Ref<String> description() const override { return m_text ? String::withUTF8(m_text) : nullptr; }

private:
    const char* m_text;
};

// An object whose description ends in an exception, so the override has no value to return.
class RaisingObject : public px::Object {
public:
    Ref<String> description() const override
    {
        px::Exception::raise(px::NSInternalInconsistencyException, "no description");
    }
};

TEST(StringFormat, ObjectConversion)
{
    Ref<String> hello = String::withUTF8("hello");
    DescribedObject described("described");
    DescribedObject undescribed(nullptr);
    px::Object plain;
    // The object column has the base type, so strings, other objects and null all reach %@ as the
    // same kind of pointer. The expected column is a std::string because the default description
    // is asked of the object at run time. "(null)" is padded like any other text: six characters
    // in a width of 8 get two spaces.
    const struct {
        const char* name;
        const char* format;
        const px::Object* object;
        std::string expected;
    } rows[] = {
        { "string", "<%@>", hello.get(), "<hello>" },
        { "other object", "<%@>", &described, "<described>" },
        { "default description", "%@", &plain, plain.description()->utf8() },
        { "null object", "<%@>", nullptr, "<(null)>" },
        { "null description", "<%@>", &undescribed, "<(null)>" },
        { "right-aligned", "<%8@>", hello.get(), "<   hello>" },
        { "left-aligned", "<%-8@>", hello.get(), "<hello   >" },
        { "precision", "<%.3@>", &described, "<des>" },
        { "null with width", "<%8@>", nullptr, "<  (null)>" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatted(row.format, row.object), row.expected) << row.name;

    // A CFTypeRef is the address of the object: the same conversion reads it.
    EXPECT_EQ(formatted("%@", static_cast<const void*>(hello.get())), "hello");
}

TEST(StringFormat, ExceptionFromDescriptionPassesThrough)
{
    RaisingObject raising;
    EXPECT_THROW((void)String::withFormat("%d %@", 1, &raising), px::Exception);
    Ref<String> target = String::mutableString();
    EXPECT_THROW(target->appendFormat("%@", &raising), px::Exception);
    // The exception left in the middle of the append, and the target must be as it was before the
    // call.
    EXPECT_EQ(target->length(), 0);
}

TEST(StringFormat, NumberedArguments)
{
    Ref<String> first = String::withUTF8("first");
    Ref<String> second = String::withUTF8("second");
    EXPECT_EQ(formatted("%2$@ %1$@", first.get(), second.get()), "second first");
    // Expected values from snprintf, which reads numbered arguments too.
    EXPECT_EQ(formatted("%1$*2$d|", 42, 6), printed("%1$*2$d|", 42, 6));
    // Argument 2 is used twice and before argument 1, although a variable argument list can only
    // be read forwards. The values therefore have to be collected in index order before any text
    // is laid out.
    EXPECT_EQ(formatted("%2$s %1$d %2$s", 7, "x"), printed("%2$s %1$d %2$s", 7, "x"));
    // The first argument is the precision, the second a long long, the third a double. Their types
    // are spread over the format in another order, so the whole format must be scanned before the
    // first argument is read.
    EXPECT_EQ(formatted("%3$.*1$f %2$lld", 2, 9LL, 3.14159), printed("%3$.*1$f %2$lld", 2, 9LL, 3.14159));
    // Two conversions may share an index when both read it as a pointer; this is not the conflict
    // that the next test expects to be refused.
    EXPECT_EQ(formatted("%1$@ %1$p", static_cast<const px::Object*>(nullptr)), "(null) 0x0");
    EXPECT_EQ(formatted("cost: $%d", 5), "cost: $5"); // a '$' of text does not number the format
}

TEST(StringFormat, BrokenNumberingIsWrittenOutAndReadsNothingAmiss)
{
    // Only what the format names unambiguously is read: up to a gap in the
    // numbering, and never an index that two conversions read differently.
    // The rest is written out as it stands.
    const struct {
        const char* name;
        const char* format;
        const char* expected;
    } rows[] = {
        { "gap", "%1$d %3$d", "1 %3$d" },
        { "mixed with unnumbered", "%1$d %d", "1 %d" },
        { "unnumbered width", "%1$*d", "%1$*d" },
        { "conflicting types", "%1$d %1$s", "%1$d %1$s" },
        { "index zero", "%0$d", "%0$d" },
        { "index too large", "%1$d %300$d", "1 %300$d" },
    };
    // Every row gets the same ints 1, 2 and 3. In the gap row nothing names argument 2, so its
    // type is unknown and argument 3 behind it cannot be reached: "%3$d" stays as text although a
    // value was passed. With conflicting types even the first conversion is left unread.
    for (const auto& row : rows)
        EXPECT_EQ(formatted(row.format, 1, 2, 3), row.expected) << row.name;
}

TEST(StringFormat, UTF16Conversions)
{
    // U+1F600 is the surrogate pair D83D DE00.
    const std::u16string grin = u"\U0001F600";
    // The arguments differ in type from row to row, so the formatting is done while the table is
    // built and the rows hold finished results. The emoji is two units: in a width of 4 it gets
    // two spaces, and a precision of 2 after "a" would end between its halves, so the whole pair
    // goes. A surrogate code given to %lc is not a character and becomes U+FFFD, whereas %C writes
    // units, and two halves in a row form the pair.
    const struct {
        const char* name;
        std::u16string actual;
        std::u16string expected;
    } rows[] = {
        { "%C pair", formatted16("%C%C", 0xD83D, 0xDE00), grin },
        { "%C Latin", formatted16("%C", u'\u00e9'), u"\u00e9" },
        { "%C width", formatted16("%3C", u'x'), u"  x" },
        { "%S", formatted16("[%S]", u"a\U0001F600b"), u"[a\U0001F600b]" },
        { "%S width counts units", formatted16("[%4S]", u"\U0001F600"), u"[  \U0001F600]" },
        { "%S precision keeps pairs whole", formatted16("[%.2S]", u"a\U0001F600"), u"[a]" },
        { "%S null", formatted16("%S", static_cast<const char16_t*>(nullptr)), u"(null)" },
        { "%lc", formatted16("%lc", wint_t(0x1F600)), grin },
        { "%lc invalid", formatted16("%lc", wint_t(0xD800)), u"\ufffd" },
        { "%ls", formatted16("%ls", L"\U0001F600z"), grin + u"z" },
        { "%@ precision keeps pairs whole", formatted16("[%.1@]", String::withUTF16(grin).get()), u"[]" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.name;
}

TEST(StringFormat, CStringsAreUTF8)
{
    const struct {
        const char* name;
        std::u16string actual;
        std::u16string expected;
    } rows[] = {
        { "non-ASCII", formatted16("%s", "gr\u00fc\u00dfe \U0001F600"), u"gr\u00fc\u00dfe \U0001F600" },
        { "width counts characters", formatted16("[%6s]", "\u00e9t\u00e9"), u"[   \u00e9t\u00e9]" },
        { "precision counts bytes", formatted16("[%.3s]", "\u00e9t\u00e9"), u"[\u00e9t]" },
        { "cut sequence is dropped", formatted16("[%.2s]", "a\u00e9"), u"[a]" },
        { "invalid bytes",
            formatted16("[%s]",
                "a\xff"
                "b"),
            u"[a\ufffdb]" },
        { "null", formatted16("[%s]", static_cast<const char*>(nullptr)), u"[(null)]" },
        { "null with width", formatted16("[%8s]", static_cast<const char*>(nullptr)), u"[  (null)]" },
        { "byte above 0x7f as %c", formatted16("[%c]", 0xe9), u"[\ufffd]" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.name;
}

TEST(StringFormat, PercentAndMalformedConversions)
{
    // A conversion that does not parse is written as it stands and takes no
    // argument: the %d after it still reads the first one.
    const struct {
        // 2147483648 is one more than INT_MAX, so that width does not parse and the conversion
        // stays as text. "%-5%" does parse, and its flag and width have no effect: a single
        // percent sign comes out.
        const char* format;
        const char* expected;
    } rows[] = {
        { "100%% %d", "100% 7" },
        { "%d %", "7 %" },
        { "%", "%" },
        { "%y %d", "%y 7" },
        { "%5.2y %d", "%5.2y 7" },
        { "%*y %d", "%*y 7" },
        { "%.*k %d", "%.*k 7" },
        { "%l", "%l" },
        { "%\u00e9 %d", "%\u00e9 7" },
        { "%d %2147483648d", "7 %2147483648d" },
        { "%-5%|%d", "%|7" },
    };
    // The single argument 7 shows what was consumed. In "%*y %d" the star must not take it, or the
    // %d would have nothing left to read.
    for (const auto& row : rows)
        EXPECT_EQ(formatted(row.format, 7), row.expected) << "format " << row.format;
}

TEST(StringFormat, CountConversionIsReadButNeverWritten)
{
    // A count of characters cannot be negative, so -1 reveals any write: after "ab", a C library
    // that honours %n would store 2 here.
    int count = -1;
    // The pointer still has to be taken from the argument list, otherwise %d would read it in
    // place of the 5.
    EXPECT_EQ(formatted("ab%nc%d", &count, 5), "abc5");
    EXPECT_EQ(count, -1);
    long long longCount = -1;
    EXPECT_EQ(formatted("%lln%s", &longCount, "z"), "z");
    EXPECT_EQ(longCount, -1);
}

TEST(StringFormat, Pointers)
{
    // The platform's form: "0x" and lowercase hexadecimal digits, "0x0" for
    // null (where glibc would print "(nil)").
    void* address = reinterpret_cast<void*>(uintptr_t(0xbeef12));
    EXPECT_EQ(formatted("%p", address), printed("%p", address));
    EXPECT_EQ(formatted("[%12p]", address), printed("[%12p]", address));
    EXPECT_EQ(formatted("[%-12p]", address), printed("[%-12p]", address));
    EXPECT_EQ(formatted("%p", static_cast<void*>(nullptr)), "0x0");
    EXPECT_EQ(formatted("[%5p]", static_cast<void*>(nullptr)), "[  0x0]");
    // The zeros go between the prefix and the digits: "0xbeef12" has eight characters, so a width
    // of 10 adds two. The text is written out because C does not define the '0' flag for %p.
    EXPECT_EQ(formatted("%010p", address), "0x00beef12");
}

TEST(StringFormat, LongResults)
{
    // Beyond the on-stack buffer (512 units) in every way a result can grow.
    std::string long1(3000, 'q');
    // These four rows grow the result through a long argument, left padding, right padding and a
    // long precision.
    EXPECT_EQ(formatted("<%s>", long1.c_str()), "<" + long1 + ">");
    EXPECT_EQ(formatted("%2000d", 5), printed("%2000d", 5));
    EXPECT_EQ(formatted("%-1500s|", "ab"), printed("%-1500s|", "ab"));
    EXPECT_EQ(formatted("%.1000f", 1.0 / 3), printed("%.1000f", 1.0 / 3));

    Ref<String> prefix = String::withUTF8(std::string(600, 'p'));
    EXPECT_EQ(formatted("%@%1200s", prefix.get(), "x"), std::string(600, 'p') + printed("%1200s", "x"));

    // Many conversions, none long, that together outgrow the buffer.
    std::string piece(40, 'r');
    // Twenty pieces of 40 characters and a comma make 820 units, so the 512 are passed between
    // conversions and what was already written must survive the move.
    std::string repeated = formattedRepeated(piece.c_str(), std::make_index_sequence<20>());
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += piece + ",";
    EXPECT_EQ(repeated, expected);
}

// Text around the conversions is decoded as UTF-8 and may hold characters of any length. In the
// first refused format the byte C3 opens a two-byte sequence, but "(" cannot continue it.
TEST(StringFormat, UTF8FormatText)
{
    EXPECT_EQ(formatted16("Gr\u00fc\u00dfe, %s! \U0001F600 %d\u20ac", "Welt", 3),
        u"Gr\u00fc\u00dfe, Welt! \U0001F600 3\u20ac");
    // Invalid UTF-8 in the format itself gives nothing, as creation from
    // UTF-8 does.
    EXPECT_FALSE(String::withFormat("ab\xc3(%d", 1));
    EXPECT_FALSE(String::withFormat("%d\xed\xa0\x80", 1)); // an encoded surrogate
}

TEST(StringFormat, StringFormatText)
{
    Ref<String> format = String::withUTF16(u"\U0001F600 %@-%d %%");
    Ref<String> result = String::withFormat(format.get(), String::withUTF8("x").get(), 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->view(), u"\U0001F600 x-5 %");
}

TEST(StringFormat, NullFormatGivesNull)
{
    // The casts choose between the C string and the String overload; a bare nullptr would fit
    // both.
    EXPECT_FALSE(String::withFormat(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(String::withFormat(static_cast<const String*>(nullptr)));
    Ref<String> target = String::mutableWithUTF8("keep");
    target->appendFormat(static_cast<const char*>(nullptr));
    EXPECT_EQ(target->utf8(), "keep");
}

TEST(StringFormat, OversizedFieldsGiveNull)
{
    // A stray value as a width must not build a string of gigabytes.
    EXPECT_FALSE(String::withFormat("%*d", 1 << 30, 1));
    // For a number the precision is a count of digits to produce, here more than a thousand
    // million. LongResults needs fields of 2000, so the limit has to lie above that and below the
    // 99999999 of the next line.
    EXPECT_FALSE(String::withFormat("%.*f", 1 << 30, 1.0));
    EXPECT_FALSE(String::withFormat("%99999999s", "x"));
    // For %s the precision is only an upper bound on what is read, so even INT_MAX asks for no
    // more than the text itself.
    EXPECT_TRUE(String::withFormat("%.*s", INT_MAX, "bounded only by the NUL"));
}

TEST(StringFormat, AppendFormat)
{
    Ref<String> text = String::mutableWithUTF8("ab");
    // The target's old content has to be read before the target changes: "ab" followed by "ab|1"
    // gives "abab|1".
    text->appendFormat("%@|%d", text.get(), 1); // the string itself as an argument
    EXPECT_EQ(text->utf8(), "abab|1");
    text->appendFormat(PX_STR("-%s"), "z");
    EXPECT_EQ(text->utf8(), "abab|1-z");

    Ref<String> immutable = String::withUTF8("fixed");
    // Caught by hand rather than with EXPECT_THROW, so that the name of the exception can be
    // checked too.
    try {
        immutable->appendFormat("%d", 1);
        ADD_FAILURE() << "appending to an immutable string did not raise";
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(px::NSInvalidArgumentException));
    }
    EXPECT_EQ(immutable->utf8(), "fixed");
}

TEST(StringFormat, NumbersIgnoreTheThreadLocale)
{
    // The platform formats without a locale: '.' is the decimal point even
    // when the thread's C locale says ','.
    locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    // newlocale() returns null when the system lacks the locale. Skipping here is harmless because
    // the thread's locale has not been switched yet.
    if (!german)
        GTEST_SKIP() << "no de_DE.UTF-8 locale installed";
    locale_t previous = uselocale(german);
    // The result is kept and compared only after the locale is restored. The apostrophe flag must
    // not group the digits either, since without a locale there is no separator.
    std::string text = formatted("%.1f %'d", 1.5, 1234567);
    // The order matters: a locale object must not be freed while it is still the thread's current
    // one.
    uselocale(previous);
    freelocale(german);
    EXPECT_EQ(text, "1.5 1234567");
}

} // namespace
