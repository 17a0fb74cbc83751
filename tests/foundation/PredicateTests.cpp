/*
 * Checks predicates from format text to result: parsing, evaluation against an object, and
 * printing back as text. Most tests hand a table of formats to expectCases, which parses each one
 * and evaluates it against a single object, often the event from sampleEvent. Two kinds of error
 * are kept apart: a format or argument that cannot be used raises NSInvalidArgumentException,
 * mostly while parsing, and an unknown key raises NSUndefinedKeyException during evaluation. The
 * later tests cover substituted arguments, the normal text form, array filtering and one predicate
 * shared by several threads.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Null.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Predicate.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using px::Object;
using px::Predicate;
using px::Ref;
using px::String;

// A log event as logger filters see it: four keys, plus "parent" (always
// nil) and "info" (a dictionary) for key paths. Every other key raises, as
// Object::valueForKey does.
class TestEvent final : public Object {
public:
    // The level is cast to unsigned, so a negative argument would wrap to a huge number; pass zero
    // or more. The number 7 in the info dictionary is held by a temporary that ends with the
    // initializer, so the dictionary has to keep its own reference.
    TestEvent(const char* functionName, const char* message, int indentLevel, double date)
        : m_functionName(String::withUTF8(functionName))
        , m_message(String::withUTF8(message))
        , m_indentLevel(px::Number::numberWithUnsignedInt(static_cast<unsigned>(indentLevel)))
        , m_date(px::Date::dateWithTimeIntervalSinceReferenceDate(date))
        , m_info(px::Dictionary::dictionaryWithEntries({{PX_STR("level"), px::Number::numberWithInt(7).get()}}))
    {
    }

    Ref<Object> valueForKey(const String* key) const override
    {
        if (key->isEqualToString(PX_STR("functionName")))
            return m_functionName;
        if (key->isEqualToString(PX_STR("message")))
            return m_message;
        if (key->isEqualToString(PX_STR("indentLevel")))
            return m_indentLevel;
        if (key->isEqualToString(PX_STR("date")))
            return m_date;
        if (key->isEqualToString(PX_STR("info")))
            return m_info;
        // Null is an answer here, not a missing key. The nil tests depend on that difference:
        // "parent == nil" is true, while a key that is not known raises.
        if (key->isEqualToString(PX_STR("parent")))
            return nullptr;
        // "noSuchKey" in MissingKeysRaiseUndefinedKey ends up here, and the exception it expects
        // comes from this call.
        return Object::valueForKey(key);
    }

private:
    Ref<String> m_functionName;
    Ref<String> m_message;
    // Unsigned on purpose for rows like "indentLevel > -1": a comparison in unsigned 32-bit
    // arithmetic would turn -1 into 4294967295 and make the row false.
    Ref<px::Number> m_indentLevel;
    Ref<px::Date> m_date;
    Ref<px::Dictionary> m_info;
};

Ref<TestEvent> sampleEvent()
{
    // The message carries "ö", "ß", "ä" and "é" so that case folding and accent removal each have
    // something to change. Full folding even changes the length: the five letters of "Größe"
    // become the six of "grösse". Tests spell out results for these exact values, so a change here
    // means going through their tables again.
    return px::make<TestEvent>("PXLogger::logEvent", "Größe: 5 Blätter, café", 2, 1000.0);
}

struct Case {
    const char* format;
    bool expected;
};

// Parsing and evaluation fail in different ways here. A format that does not parse is recorded and
// the loop moves on to the next row. An exception from evaluateWithObject is not caught, so it
// leaves the helper and the remaining rows do not run; cases that are meant to raise need a test
// of their own.
void expectCases(const Object* object, std::initializer_list<Case> cases)
{
    for (const Case& row : cases) {
        // Adds the format to each failure reported in this round of the loop, since the check
        // below prints just two booleans.
        SCOPED_TRACE(row.format);
        Ref<Predicate> predicate;
        try {
            predicate = Predicate::predicateWithFormat(row.format);
        } catch (const px::Exception& exception) {
            ADD_FAILURE() << "does not parse: " << exception.what();
            // No predicate exists after a failed parse, so evaluating it would dereference null.
            continue;
        }
        EXPECT_EQ(predicate->evaluateWithObject(object), row.expected);
    }
}

// ---- Operators and modifiers, against one event ----------------------------------------
// Event: functionName "PXLogger::logEvent", message "Größe: 5 Blätter, café",
// indentLevel 2 (an unsigned 32-bit number), date 1000 s after the reference
// date. Expected values follow from the text by hand.

TEST(PredicateTest, NumberComparisonsCompareByValue)
{
    // The two rows with very large numbers need exact integer comparison across signs. As a signed
    // 64-bit value 18446744073709551615 would be -1 and not greater than 9223372036854775807. As
    // doubles, -9223372036854775808 and -9223372036854775807 round to the same value, so "<" would
    // be false. BETWEEN includes its bounds: 2 lies in {1, 2}.
    expectCases(sampleEvent().get(), {
        {"indentLevel == 2", true},
        {"indentLevel = 2", true},
        {"indentLevel == 2.0", true},
        {"indentLevel == 0x2", true},
        {"indentLevel != 2", false},
        {"indentLevel <> 3", true},
        {"indentLevel < 3", true},
        {"indentLevel < 2", false},
        {"indentLevel < 2.5", true},
        {"indentLevel <= 2", true},
        {"indentLevel =< 1", false},
        {"indentLevel > 1", true},
        {"indentLevel > -1", true},
        {"indentLevel >= 2", true},
        {"indentLevel => 3", false},
        {"indentLevel BETWEEN {1, 2}", true},
        {"indentLevel BETWEEN {2.5, 9}", false},
        {"indentLevel IN {1, 2, 3}", true},
        {"indentLevel IN {}", false},
        // Booleans count as 0 and 1.
        {"TRUE == 1", true},
        {"NO == 0", true},
        {"FALSE < YES", true},
        // A string is never equal to a number, and the two have no order.
        {"indentLevel == '2'", false},
        {"indentLevel != '2'", true},
        {"indentLevel < '3'", false},
        {"18446744073709551615 > 9223372036854775807", true},
        {"-9223372036854775808 < -9223372036854775807", true},
        {"1e3 == 1000", true},
    });
}

TEST(PredicateTest, StringOperatorsAndTheirModifiers)
{
    expectCases(sampleEvent().get(), {
        {"functionName == 'PXLogger::logEvent'", true},
        {"functionName == \"PXLogger::logevent\"", false},
        {"functionName ==[c] 'pxlogger::LOGEVENT'", true},
        {"functionName != 'PX'", true},
        {"functionName < 'Q'", true},
        {"functionName > 'PXA'", true},
        {"'a' <[c] 'B'", true},
        {"'a' < 'B'", false}, // code-unit order: "B" (0x42) before "a" (0x61)
        {"functionName BEGINSWITH 'PX'", true},
        {"functionName BEGINSWITH 'px'", false},
        {"functionName BEGINSWITH[c] 'px'", true},
        {"functionName BEGINSWITH ''", true},
        {"functionName ENDSWITH 'Event'", true},
        {"functionName ENDSWITH[c] 'EVENT'", true},
        {"functionName ENDSWITH 'Logger'", false},
        {"functionName CONTAINS '::'", true},
        {"functionName CONTAINS ':::'", false},
        {"'Logger' IN functionName", true},
        {"'logger' IN[c] functionName", true},
        // Non-ASCII: case folding is full ("ß" is "ss"), [d] drops accents.
        {"message CONTAINS 'Blätter'", true},
        {"message CONTAINS 'blätter'", false},
        {"message CONTAINS[c] 'BLÄTTER'", true},
        {"message CONTAINS 'Blatter'", false},
        {"message CONTAINS[d] 'Blatter'", true},
        {"message CONTAINS[d] 'blatter'", false},
        {"message CONTAINS[cd] 'BLATTER'", true},
        {"message BEGINSWITH[c] 'GRÖSSE'", true},
        {"message BEGINSWITH[cd] 'GROSSE'", true},
        {"message ENDSWITH[d] 'cafe'", true},
        {"message ENDSWITH 'cafe'", false},
        {"message ==[cd] 'GROSSE: 5 BLATTER, CAFE'", true},
        {"message ==[d] 'grosse: 5 blatter, cafe'", false},
        {"message ==[dc] 'grosse: 5 blatter, cafe'", true},
        // A decomposed "é" (e and U+0301) equals the precomposed one only
        // without diacritics.
        {"'cafe\\u0301' == 'café'", false},
        {"'cafe\\u0301' ==[d] 'café'", true},
    });
}

TEST(PredicateTest, LikeAndMatches)
{
    expectCases(sampleEvent().get(), {
        {"functionName LIKE 'PX*'", true},
        {"functionName LIKE 'PX'", false},
        {"functionName LIKE '*::*'", true},
        {"functionName LIKE 'PX?ogger::logEvent'", true},
        {"functionName LIKE 'PX??ogger*'", false},
        {"functionName LIKE 'px*'", false},
        {"functionName LIKE[c] 'px*EVENT'", true},
        {"message LIKE '*caf?'", true},
        {"message LIKE[d] '*cafe'", true},
        {"message LIKE[cd] 'GROSSE*CAFE'", true},
        {"'a*b' LIKE 'a\\\\*b'", true}, // an escaped star is literal
        {"'axb' LIKE 'a\\\\*b'", false},
        {"'' LIKE '*'", true},
        {"'' LIKE '?'", false},
        {"functionName MATCHES 'PX[A-Za-z]+::.*'", true},
        {"functionName MATCHES 'PX'", false}, // the whole string must match
        {"functionName MATCHES 'px.*'", false},
        {"functionName MATCHES[c] 'px.*'", true},
        {"message MATCHES '.*\\\\d Bl.tter.*'", true},
        {"message MATCHES '.*café'", true},
        {"message MATCHES '.*cafe'", false},
        {"message MATCHES[d] '.*cafe'", true},
        {"message MATCHES[cd] 'GROßE.*'", true},
        {"message MATCHES[cd] 'GRÖßE.*'", true},
    });
}

TEST(PredicateTest, ARunawayRegularExpressionCountsAsNoMatch)
{
    // Nested stars against a text that almost matches backtrack
    // exponentially; without a bound on the work this runs for hours.
    std::string format = "'" + std::string(40, 'a') + "' MATCHES '(a*)*b'";
    // The 40 letters can be split into runs in 2^39 ways, and each of them fails for want of a
    // "b". Giving up has to show as false, not as an exception. The format compares two literals,
    // so no object is needed.
    EXPECT_FALSE(Predicate::predicateWithFormat(format.c_str())->evaluateWithObject(nullptr));
}

TEST(PredicateTest, LogicPrecedenceAndConstants)
{
    // The rows on precedence are chosen so that the wrong grouping gives the opposite result.
    // "TRUEPREDICATE OR FALSEPREDICATE AND FALSEPREDICATE" is true as T OR (F AND F) and would be
    // false as (T OR F) AND F. In "! indentLevel == 2" the NOT covers the whole comparison, not
    // just the key in front of "==".
    expectCases(sampleEvent().get(), {
        {"TRUEPREDICATE", true},
        {"FALSEPREDICATE", false},
        {"functionName BEGINSWITH 'PX' AND indentLevel < 3", true},
        {"functionName BEGINSWITH 'PX' && indentLevel < 2", false},
        {"indentLevel == 5 OR indentLevel == 2", true},
        {"indentLevel == 5 || indentLevel == 6", false},
        {"NOT indentLevel == 5", true},
        {"! indentLevel == 2", false},
        {"!(indentLevel == 2)", false},
        // AND binds tighter than OR, NOT tighter than both.
        {"TRUEPREDICATE OR FALSEPREDICATE AND FALSEPREDICATE", true},
        {"(TRUEPREDICATE OR FALSEPREDICATE) AND FALSEPREDICATE", false},
        {"NOT TRUEPREDICATE OR TRUEPREDICATE", true},
        {"NOT (TRUEPREDICATE OR TRUEPREDICATE)", false},
        {"NOT NOT TRUEPREDICATE", true},
        // Keywords ignore case.
        {"functionName beginswith 'PX' and not (indentLevel between {3, 4})", true},
        {"truepredicate Or FalsePredicate", true},
    });
}

TEST(PredicateTest, NilKeyPathsAndDates)
{
    // With nil on one side the equality operators still answer, but an ordering is false in both
    // directions: "parent < 3" and "parent >= 3" both fail. NOT around an ordering is therefore
    // not the same as the opposite operator. The same holds for a date against a plain number,
    // even when the date was built from that number of seconds. A dictionary gives nil for a
    // missing key, so "info.missing" does not raise.
    expectCases(sampleEvent().get(), {
        {"parent == nil", true},
        {"parent == NULL", true},
        {"parent != nil", false},
        {"message != nil", true},
        {"nil == nil", true},
        {"parent < 3", false},
        {"parent >= 3", false},
        {"parent BEGINSWITH 'a'", false},
        {"parent IN {1, nil}", true},
        {"parent.anything == nil", true}, // nil ends the path
        {"SELF.indentLevel == 2", true},
        {"SELF != nil", true},
        {"info.level == 7", true},
        {"info.missing == nil", true},
        {"date == CAST(1000, 'NSDate')", true},
        {"date > CAST(999.5, \"NSDate\")", true},
        {"date < CAST(1000.5, 'NSDate')", true},
        {"date BETWEEN {CAST(0, 'NSDate'), CAST(2000, 'NSDate')}", true},
        {"date == 1000", false}, // a date is not a number
        {"date < 2000", false},
    });
}

TEST(PredicateTest, ReservedWordsAsKeysAndSelfAsValue)
{
    // "IN" is an operator word, so the format has to write it as "#IN" to reach the key. The
    // dictionary is itself the evaluated object, so its entries answer as keys directly and
    // through SELF.
    Ref<px::Dictionary> dictionary = px::Dictionary::dictionaryWithEntries({
        {PX_STR("IN"), px::Number::numberWithInt(5).get()},
        {PX_STR("name"), PX_STR("Zoë")},
    });
    expectCases(dictionary.get(), {
        {"#IN == 5", true},
        {"name ==[cd] 'ZOE'", true},
        {"SELF.name == 'Zoë'", true},
    });
}

// ---- Substitutions ------------------------------------------------------------------

TEST(PredicateTest, ObjectSubstitutionWithANumberOrNone)
{
    // The default-profile selection of custom media: "profileID == %@" with
    // an identifier, or with none, which selects the profiles without one.
    auto profile = [](int identifier) {
        // Zero stands for a profile without a number. The key is left out altogether, so
        // "profileID" reads as nil there and not as 0.
        if (!identifier)
            return px::Dictionary::dictionary();
        return px::Dictionary::dictionaryWithEntries({{PX_STR("profileID"), px::Number::numberWithInt(identifier).get()}});
    };
    // The second and third profiles have equal contents but are separate objects. The pointer
    // comparisons below can therefore tell that both were selected, and in their original order.
    Ref<px::Dictionary> first = profile(5001), second = profile(5002), third = profile(5002), bare = profile(0);
    Ref<px::Array> profiles = px::Array::arrayWithObjects({first.get(), second.get(), third.get(), bare.get()});

    // Made as a long long while the profiles hold ints, so the match depends on comparing numbers
    // by value and not by their stored type.
    Ref<px::Number> wanted = px::Number::numberWithLongLong(5002);
    Ref<px::Array> selected
        = px::filteredArrayUsingPredicate(profiles.get(), Predicate::predicateWithFormat("profileID == %@", wanted.get()).get());
    ASSERT_EQ(selected->count(), 2);
    EXPECT_EQ(selected->objectAtIndex(0), second.get());
    EXPECT_EQ(selected->lastObject(), third.get());

    // The cast gives the null argument the pointer type that "%@" stands for. A null there becomes
    // nil in the predicate, which selects the one profile without the key.
    Ref<px::Array> unnumbered = px::filteredArrayUsingPredicate(profiles.get(),
        Predicate::predicateWithFormat(PX_STR("profileID == %@"), static_cast<Object*>(nullptr)).get());
    ASSERT_EQ(unnumbered->count(), 1);
    EXPECT_EQ(unnumbered->objectAtIndex(0), bare.get());

    Ref<px::Array> none = px::filteredArrayUsingPredicate(profiles.get(),
        Predicate::predicateWithFormat("profileID == %@", px::Number::numberWithInt(9).get()).get());
    EXPECT_EQ(none->count(), 0);
}

TEST(PredicateTest, KeyAndScalarSubstitutions)
{
    Ref<TestEvent> event = sampleEvent();
    // Each predicate is evaluated within the same full expression that builds it, so temporary
    // arguments, such as the set and the array below, are still alive at that point.
    auto holds = [&](Ref<Predicate> predicate) { return predicate->evaluateWithObject(event.get()); };

    EXPECT_TRUE(holds(Predicate::predicateWithFormat("%K == %@", PX_STR("indentLevel"), px::Number::numberWithInt(2).get())));
    // A key path may be split between argument and format: "info" from the argument and ".level"
    // from the text form "info.level". The next check passes the whole path as one argument, so
    // dots in a "%K" string separate keys too.
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("%K.level == 7", PX_STR("info"))));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("%K == 7", PX_STR("info.level"))));
    // In this group each argument has the type its specifier names, as printf would require: int
    // for "%d", long for "%ld", long long for "%lld". Keep the two in step when adding a case.
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel == %d", 2)));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel == %i", 2)));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel == %ld", 2L)));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel == %lld", 2LL)));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel == %u", 2u)));
    // The value has to stay negative on its way through the format. Read as an unsigned char it
    // would be 255, and 2 > 255 is false.
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel > %hhd", static_cast<signed char>(-1))));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel < %f", 2.5)));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("functionName BEGINSWITH %s", "PX")));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("message CONTAINS %s", "Blätter")));
    // A null C string counts as nil, just as a null object does for "%@".
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("parent == %s", static_cast<const char*>(nullptr))));
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("functionName IN %@",
        px::Set::setWithObjects({PX_STR("x"), PX_STR("PXLogger::logEvent")}).get())));
    // An array can supply both bounds of BETWEEN. The level 2 equals the upper bound 2, which is
    // included.
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("indentLevel BETWEEN %@",
        px::Array::arrayWithObjects({px::Number::numberWithInt(1).get(), px::Number::numberWithInt(2).get()}).get())));
    // Several substitutions are read in the order they appear.
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("%K == %d AND %K BEGINSWITH %@", PX_STR("indentLevel"), 2,
        PX_STR("functionName"), PX_STR("PXL"))));
    // Quoted text is never substituted, so no argument is read.
    EXPECT_TRUE(holds(Predicate::predicateWithFormat("'%@' == \"%@\"")));
}

TEST(PredicateTest, ArgumentArraySubstitutions)
{
    // The objects line up with the specifiers from left to right. Null takes the place of nil,
    // because an array element has to be an object; it prints as nil in the description below.
    Ref<px::Array> arguments = px::Array::arrayWithObjects({PX_STR("indentLevel"), px::Number::numberWithInt(2).get(),
        PX_STR("PX"), px::Null::null(), px::Number::numberWithDouble(2.5).get()});
    Ref<Predicate> predicate = Predicate::predicateWithFormatArgumentArray(
        PX_STR("%K == %d AND functionName BEGINSWITH %s AND parent == %@ AND indentLevel < %f"), arguments.get());
    EXPECT_TRUE(predicate->evaluateWithObject(sampleEvent().get()));
    // The description shows the values that were put in and no longer the specifiers, so the text
    // can be parsed again without any arguments.
    EXPECT_EQ(predicate->description()->utf8(),
        "indentLevel == 2 AND functionName BEGINSWITH \"PX\" AND parent == nil AND indentLevel < 2.5");

    // A filter from a configuration file, parsed without arguments: a stray
    // substitution raises instead of reading an argument nobody passed.
    struct Row {
        const char* format;
        Ref<px::Array> arguments;
    };
    // The first two rows run out of arguments: one has no array, the other a single element for
    // two specifiers. The others pass an object of the wrong kind. Nothing is converted, so the
    // string "1" is refused for "%d" just as a number is for "%s" or "%K".
    const Row rows[] = {
        {"functionName == %@", nullptr},
        {"indentLevel == %d AND message == %@", px::Array::arrayWithObjects({px::Number::numberWithInt(1).get()})},
        {"indentLevel == %d", px::Array::arrayWithObjects({PX_STR("1")})},
        {"functionName == %s", px::Array::arrayWithObjects({px::Number::numberWithInt(1).get()})},
        {"%K == 1", px::Array::arrayWithObjects({px::Number::numberWithInt(1).get()})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        try {
            (void)Predicate::predicateWithFormatArgumentArray(String::withUTF8(row.format).get(), row.arguments.get());
            ADD_FAILURE() << "parsed";
        } catch (const px::Exception& exception) {
            EXPECT_TRUE(exception.isNamed(px::NSInvalidArgumentException)) << exception.what();
        }
    }
}

TEST(PredicateTest, ASubstitutedMutableValueIsCopied)
{
    Ref<String> text = String::mutableWithUTF8("PX");
    Ref<Predicate> predicate = Predicate::predicateWithFormat("functionName BEGINSWITH %@", text.get());
    // Changing the text after parsing and before evaluation is the point of the test. A predicate
    // that still referred to the caller's string would now look for "nothing like it" and give
    // false.
    text->setString(PX_STR("nothing like it"));
    EXPECT_TRUE(predicate->evaluateWithObject(sampleEvent().get()));
}

// ---- Errors --------------------------------------------------------------------------

TEST(PredicateTest, FormatsThatDoNotParseRaiseInvalidArgument)
{
    // The innermost comparison is valid and so are parentheses and repeated NOTs, which leaves the
    // nesting of 150 levels as the reason to refuse these formats. A parser that calls itself for
    // each level needs such a limit, or a long filter text could exhaust the stack.
    std::string deepParentheses = std::string(150, '(') + "a == 1" + std::string(150, ')');
    std::string deepNots;
    for (int i = 0; i < 150; ++i)
        deepNots += "NOT ";
    deepNots += "a == 1";
    std::string deepBraces = "a IN " + std::string(150, '{') + std::string(150, '}');
    // Several rows sit right beside a form that is accepted elsewhere. "-1" is a number but "- 1"
    // is not; {1, 2} is a list but "{1,}" is not; braces take constants and not keys, so "{b}"
    // fails. "1e999" is well formed but too large for a double. Literal patterns are checked while
    // parsing, so "(" and "[z-a]" fail here without any evaluation. The rows with "%" pass no
    // argument and have to be refused for the specifier itself.
    const std::string formats[] = {
        "",
        "   ",
        "indentLevel",
        "indentLevel ==",
        "== 2",
        "indentLevel == 2 AND",
        "indentLevel == 2 OR OR indentLevel == 3",
        "(indentLevel == 2",
        "indentLevel == 2)",
        "indentLevel == 2 indentLevel == 3",
        "indentLevel === 2",
        "functionName BEGINSWITH 'PX",
        "functionName BEGINSWITH \"PX\\",
        "a & b",
        "a | b",
        "a ==[x] 1",
        "a ==[] 1",
        "a ==[c 1",
        "a[c] == 1",
        "a == 0x",
        "a == 0xZ",
        "a == 12abc",
        "a == 1e999",
        "a == -",
        "a == - 1",
        "a == '\\u12'",
        "a.b. == 1",
        "a..b == 1",
        "#1 == 1",
        "a == #",
        "a == @",
        "a MATCHES '('",
        "a MATCHES '[z-a]'",
        "a BETWEEN 1",
        "a BETWEEN {1}",
        "a BETWEEN {1, 2, 3}",
        "a == CAST(1, 'NSString')",
        "a == CAST('x', 'NSDate')",
        "a == CAST(1 'NSDate')",
        "a IN {b}",
        "a IN {1,}",
        "a == %",
        "a == %q",
        "a == %lK",
        "a == %Lf",
        "TRUEPREDICATE == 1",
        "a == TRUEPREDICATE",
        deepParentheses,
        deepNots,
        deepBraces,
    };
    for (const std::string& format : formats) {
        SCOPED_TRACE(format);
        try {
            (void)Predicate::predicateWithFormat(format.c_str());
            ADD_FAILURE() << "parsed";
        } catch (const px::Exception& exception) {
            EXPECT_TRUE(exception.isNamed(px::NSInvalidArgumentException));
            // The reason quotes the format it could not parse.
            EXPECT_NE(std::string(exception.what()).find("\"" + format + "\""), std::string::npos) << exception.what();
        }
    }
}

TEST(PredicateTest, BadArgumentsAndNullFormatsRaiseInvalidArgument)
{
    // False means either that nothing was raised or that the px::Exception had another name.
    // Exceptions of other types are not caught and fail the test directly.
    auto raisesInvalidArgument = [](auto&& make) {
        try {
            make();
        } catch (const px::Exception& exception) {
            return exception.isNamed(px::NSInvalidArgumentException);
        }
        return false;
    };
    // A key has to come from a string that forms a valid path. A number, a null and "a..b", with
    // its empty part between the dots, are all refused before any object is involved.
    EXPECT_TRUE(raisesInvalidArgument([] { (void)Predicate::predicateWithFormat("%K == 1", px::Number::numberWithInt(1).get()); }));
    EXPECT_TRUE(raisesInvalidArgument([] { (void)Predicate::predicateWithFormat("%K == 1", static_cast<Object*>(nullptr)); }));
    EXPECT_TRUE(raisesInvalidArgument([] { (void)Predicate::predicateWithFormat("%K == 1", PX_STR("a..b")); }));
    // Invalid UTF-8 is refused both in a substituted C string and, in the next check, in the
    // format itself.
    EXPECT_TRUE(raisesInvalidArgument([] { (void)Predicate::predicateWithFormat("a == %s", "\xff\xfe"); }));
    EXPECT_TRUE(raisesInvalidArgument([] { (void)Predicate::predicateWithFormat("a == 1 \xff"); }));
    // A bare nullptr would fit both overloads, so the casts choose which of the two is tested.
    EXPECT_TRUE(raisesInvalidArgument([] { (void)Predicate::predicateWithFormat(static_cast<const char*>(nullptr)); }));
    EXPECT_TRUE(raisesInvalidArgument([] { (void)Predicate::predicateWithFormat(static_cast<const String*>(nullptr)); }));
    // A pattern read from the object is compiled when the predicate runs.
    EXPECT_TRUE(raisesInvalidArgument([] {
        // The format parses because the pattern is just a key at that stage. Compare the row "a
        // MATCHES '('" in the test above, where the same pattern is a literal and fails without
        // being evaluated.
        Ref<px::Dictionary> object = px::Dictionary::dictionaryWithEntries({{PX_STR("pattern"), PX_STR("(")}});
        (void)Predicate::predicateWithFormat("'x' MATCHES pattern")->evaluateWithObject(object.get());
    }));
}

TEST(PredicateTest, MissingKeysRaiseUndefinedKey)
{
    Ref<TestEvent> event = sampleEvent();
    // In the second row the first comparison is true, so AND has to go on to the unknown key. The
    // last row has the unknown key on the right of the operator, which is looked up like one on
    // the left.
    const char* formats[] = {
        "noSuchKey == 1",
        "indentLevel == 2 AND noSuchKey == 1",
        "indentLevel.value == 2", // numbers have no keys
        "functionName BEGINSWITH noSuchKey",
    };
    for (const char* format : formats) {
        SCOPED_TRACE(format);
        // Parsing stays outside the try block on purpose: the parser has no object to ask, so an
        // unknown key must not be an error yet.
        Ref<Predicate> predicate = Predicate::predicateWithFormat(format);
        try {
            (void)predicate->evaluateWithObject(event.get());
            ADD_FAILURE() << "no exception";
        } catch (const px::Exception& exception) {
            EXPECT_TRUE(exception.isNamed(px::NSUndefinedKeyException)) << exception.what();
        }
    }
    // Evaluation stops at the first child that decides, so a key that is
    // never reached does not raise.
    EXPECT_TRUE(Predicate::predicateWithFormat("indentLevel == 2 OR noSuchKey == 1")->evaluateWithObject(event.get()));
}

// ---- Text form ---------------------------------------------------------------------------

TEST(PredicateTest, DescriptionIsTheNormalFormAndParsesBack)
{
    struct Row {
        Ref<Predicate> predicate;
        const char* description;
    };
    // The normal form writes operators in capitals, turns "=", "=<" and "<>" into "==", "<=" and
    // "!=", orders modifiers as [cd] and uses double quotes. Numbers come out in decimal, so 0x10
    // is 16, and a leading "self." is dropped. An AND inside an OR keeps its parentheses although
    // precedence does not need them. A key that is also an operator word gets "#", since "in ==
    // 1.5" would not parse back as a key.
    const Row rows[] = {
        {Predicate::predicateWithFormat("functionName beginswith[c] 'PX' and indentLevel < 3"),
            "functionName BEGINSWITH[c] \"PX\" AND indentLevel < 3"},
        {Predicate::predicateWithFormat("a = 1 or (b =< 2 and c <> 3)"), "a == 1 OR (b <= 2 AND c != 3)"},
        {Predicate::predicateWithFormat("not (a == 1 || b == 2)"), "NOT (a == 1 OR b == 2)"},
        {Predicate::predicateWithFormat("!a == 1"), "NOT a == 1"},
        {Predicate::predicateWithFormat("a like[dc] 'x*' && b matches[d] 'y+'"), "a LIKE[cd] \"x*\" AND b MATCHES[d] \"y+\""},
        {Predicate::predicateWithFormat("profileID == %@", px::Number::numberWithInt(5002).get()), "profileID == 5002"},
        {Predicate::predicateWithFormat("profileID == %@", static_cast<Object*>(nullptr)), "profileID == nil"},
        {Predicate::predicateWithFormat("SELF in {1, 'x', nil, yes}"), "SELF IN {1, \"x\", nil, TRUE}"},
        {Predicate::predicateWithFormat("self.name == 'say \"hi\"\\n'"), "name == \"say \\\"hi\\\"\\n\""},
        {Predicate::predicateWithFormat("%K == 1.5", PX_STR("in")), "#in == 1.5"},
        {Predicate::predicateWithFormat("date > cast(1000, 'NSDate')"), "date > CAST(1000, \"NSDate\")"},
        {Predicate::predicateWithFormat("a between {-1, 0x10}"), "a BETWEEN {-1, 16}"},
        {Predicate::predicateWithFormat("name == 'Zoë'"), "name == \"Zoë\""},
        {Predicate::predicateWithValue(true), "TRUEPREDICATE"},
        {Predicate::predicateWithFormat("falsepredicate"), "FALSEPREDICATE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        Ref<String> description = row.predicate->description();
        EXPECT_EQ(description->utf8(), row.description);
        // Parsing the description must lead to the same text again. This catches a quote, a
        // backslash or a reserved key that was printed without its escape.
        EXPECT_EQ(Predicate::predicateWithFormat(description.get())->description()->utf8(), row.description);
    }
}

// ---- Arrays and threads --------------------------------------------------------------------

TEST(PredicateTest, FilteredArrayKeepsOrderAndRejectsNull)
{
    Ref<TestEvent> a = px::make<TestEvent>("PXOne", "", 0, 0), b = px::make<TestEvent>("Other", "", 1, 0),
                   c = px::make<TestEvent>("PXTwo", "", 5, 0);
    Ref<px::Array> events = px::Array::arrayWithObjects({a.get(), b.get(), c.get()});
    Ref<Predicate> predicate = Predicate::predicateWithFormat("functionName BEGINSWITH 'PX'");

    // The result holds the same event objects, not copies, so they can be compared by pointer. The
    // rejected event sits between the two that are kept, which also shows that no gap is left.
    Ref<px::Array> kept = px::filteredArrayUsingPredicate(events.get(), predicate.get());
    ASSERT_EQ(kept->count(), 2);
    EXPECT_EQ(kept->objectAtIndex(0), a.get());
    EXPECT_EQ(kept->objectAtIndex(1), c.get());
    EXPECT_FALSE(kept->isMutable());
    // A null array or a null predicate gives a null result; nothing is raised and the array is not
    // passed through unfiltered.
    EXPECT_FALSE(px::filteredArrayUsingPredicate(nullptr, predicate.get()));
    EXPECT_FALSE(px::filteredArrayUsingPredicate(events.get(), nullptr));
}

TEST(PredicateTest, OnePredicateServesSeveralThreadsAtOnce)
{
    // MATCHES keeps one matcher for reuse; threads that find it busy must
    // make their own rather than share it.
    Ref<Predicate> predicate = Predicate::predicateWithFormat(
        "functionName MATCHES[c] 'px[a-z]+::.*' AND message LIKE[cd] '*CAFE' AND indentLevel < 3");
    Ref<TestEvent> event = sampleEvent();
    // Counted in an atomic because the threads may add to it at the same moment; the check itself
    // runs on the main thread after they have finished.
    std::atomic<int> failures {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda captures by reference, so predicate, event and failures must outlive the
        // threads. The joins below ensure that. The four threads make 8000 evaluations in all, to
        // give them a good chance of meeting inside MATCHES.
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (!predicate->evaluateWithObject(event.get()))
                    ++failures;
            }
        });
    }
    // Every thread has to be joined before the vector goes out of scope, because destroying one
    // that is still joinable ends the process. The joins also make the count final before it is
    // read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
