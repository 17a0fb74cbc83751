/*
 * Builds log events from messages, pretty-function texts and exceptions, then compares what they
 * hold, describe and give by key with values written out by hand. The static normaliser is tried
 * first on its own through a table of names, and later tests see the same shortening through
 * functionName(), the description and valueForKey(). A small subclass replaces the normalising
 * step to show that events call it virtually and skip it for an absent name. The last test runs
 * predicates over an event, which needs the keyed access checked just before it.
 */
#include <PXCore/logging/APXLogEvent.h>

#include <PXCore/foundation/Date.h>
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/Predicate.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

px::Ref<px::String> text(const char* utf8) { return px::String::withUTF8(utf8); }

// A null string becomes visible text, so a missing value fails a comparison with a readable
// message instead of being dereferenced.
std::string utf8(const px::String* string) { return string ? string->utf8() : std::string("<null>"); }

// Normalisation of what compilers give as the pretty-function text. Expected
// values follow the cut and template rules step by step; the GCC rows are
// what g++ prints for a template member (the "[with …]" suffix holds the
// first "]").
TEST(APXLogEventTest, FunctionNameNormalisation)
{
    // The removal of template arguments has to come before the search for the last space. For
    // "void std::vector<std::pair<int, int>>::push()" the cut at '(' leaves "void
    // std::vector<std::pair<int, int>>::push", removing first '<' to first '>' leaves "void
    // std::vector>::push", and the text after the last space is the expected "std::vector>::push".
    // Searching for the space first would stop inside "int, int" and give "int>>::push".
    struct Case {
        const char* name;
        const char* input;
        const char* expected;
    } cases[] = {
        { "C++ member with parameters", "void ns::Klass::run(int)", "ns::Klass::run" },
        { "template arguments in the qualified name", "int ns::Box<int>::size() const", "ns::Box::size" },
        { "a '<' without a '>' after it stays", "bool operator<(const A&, const A&)", "operator<" },
        { "'>' before '<' stops the removal", "bool ns::operator><int>()", "ns::operator><int>" },
        { "nested templates: first '<' to first '>' only", "void std::vector<std::pair<int, int>>::push()",
            "std::vector>::push" },
        { "g++ template member with [with T = …]", "unsigned int Klass<T>::get(int) [with T = int]", "Klass::get" },
        { "C function without return type", "main()", "main" },
        { "plain C function name", "plainFunction", "plainFunction" },
        { "bracketed instance method", "-[Klass run:]", "-[Klass run:]" },
        { "bracketed class method", "+[Klass make]", "+[Klass make]" },
        { "category method keeps its parentheses", "-[Klass(Cat) run:]", "-[Klass(Cat) run:]" },
        { "text before '-[' and '(' after ']'", "void -[Klass run:](int)", "-[Klass run:]" },
        { "category with '(' after ']': last '(' is the cut", "-[Klass(Cat) run:](int)", "-[Klass(Cat) run:]" },
        { "class method found after text", "static +[Klass make](void)", "+[Klass make]" },
        { "all '(' inside brackets and a '<': last '(' cut, templates removed", "-[K<P>(Cat) run:]", "-[K" },
        { "empty name", "", "" },
        { "only a parenthesis", "(", "" },
    };
    for (const Case& row : cases) {
        px::Ref<px::String> normalized = APXLogEvent::functionNameForFunctionName(text(row.input).get());
        EXPECT_EQ(utf8(normalized.get()), row.expected) << row.name << ": " << row.input;
    }
    EXPECT_EQ(APXLogEvent::functionNameForFunctionName(nullptr), nullptr);
}

TEST(APXLogEventTest, PositionsCountUTF16UnitsOutsideASCII)
{
    // "𝄞" is two UTF-16 units; the cut and the space search must not split it.
    px::Ref<px::String> normalized = APXLogEvent::functionNameForFunctionName(text("void ns::𝄞é::run(int)").get());
    // '(' stands at UTF-16 index 17 here: 5 units for "void ", 4 for "ns::", 2 for the surrogate
    // pair, 1 for "é" and 5 for "::run". In UTF-8 bytes the same position is 20, so mixing the two
    // counts would cut in the wrong place.
    EXPECT_EQ(utf8(normalized.get()), "ns::𝄞é::run");
}

TEST(APXLogEventTest, EventKeepsWhatItWasGiven)
{
    // The event shares this mutable object, so a later change by the caller would show in the
    // event as well.
    px::Ref<px::String> message = px::String::mutableWithUTF8("hello");
    // The event's date must fall between two clock readings. The comparisons include equality
    // because a reading may give the same time as the event.
    px::Ref<px::Date> before = px::Date::now();
    px::Ref<APXLogEvent> event
        = APXLogEvent::eventWithMessage(message.get(), text("void ns::K::f(int)").get(), UINT32_MAX);
    px::Ref<px::Date> after = px::Date::now();
    ASSERT_TRUE(event);

    EXPECT_EQ(utf8(event->functionName()), "ns::K::f");
    EXPECT_EQ(event->indentLevel(), UINT32_MAX);
    // Retained, not copied: the very string the caller gave.
    EXPECT_EQ(event->message(), message.get());
    ASSERT_TRUE(event->date());
    EXPECT_GE(event->date()->timeIntervalSinceReferenceDate(), before->timeIntervalSinceReferenceDate());
    EXPECT_LE(event->date()->timeIntervalSinceReferenceDate(), after->timeIntervalSinceReferenceDate());
}

TEST(APXLogEventTest, AbsentPartsStayAbsent)
{
    px::Ref<APXLogEvent> withMessage = APXLogEvent::eventWithMessage(text("only a message").get());
    ASSERT_TRUE(withMessage);
    EXPECT_EQ(withMessage->functionName(), nullptr);
    EXPECT_EQ(withMessage->indentLevel(), 0u);
    EXPECT_EQ(utf8(withMessage->message()), "only a message");

    px::Ref<APXLogEvent> empty = APXLogEvent::eventWithMessage(nullptr, nullptr, 3);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message(), nullptr);
    EXPECT_EQ(empty->functionName(), nullptr);
    EXPECT_EQ(empty->indentLevel(), 3u);
}

TEST(APXLogEventTest, ExceptionEvent)
{
    px::Exception exception(px::NSInternalInconsistencyException, "x went wrong");
    px::Ref<APXLogEvent> event = APXLogEvent::eventWithException(exception);
    ASSERT_TRUE(event);
    // The message is put together as "Exception: ", the exception's name, " -- " and its reason;
    // the name goes here and not into functionName().
    EXPECT_EQ(utf8(event->message()), "Exception: NSInternalInconsistencyException -- x went wrong");
    EXPECT_EQ(event->functionName(), nullptr);
    EXPECT_EQ(event->indentLevel(), 0u);
}

// A subclass that replaces the normalisation: its events must use it, and an
// absent name must not reach it.
class UppercasingLogEvent : public APXLogEvent {
public:
    static px::Ref<UppercasingLogEvent> make(const px::String* message, const px::String* functionName)
    {
        // Two steps are needed: adopt() takes over the reference that new created, and
        // initialize() runs on the finished object. A virtual call made from the base constructor
        // would reach the base version instead of the override below.
        px::Ref<UppercasingLogEvent> event = px::adopt(new UppercasingLogEvent);
        event->initialize(message, functionName, 0);
        return event;
    }
    int calls = 0;

protected:
    px::Ref<px::String> normalizedFunctionName(const px::String* functionName) const override
    {
        // The cast lets a const method count its calls. It is well defined because make() creates
        // the object as non-const.
        ++const_cast<UppercasingLogEvent*>(this)->calls;
        return functionName->uppercaseString();
    }
};

TEST(APXLogEventTest, SubclassReplacesNormalisation)
{
    px::Ref<UppercasingLogEvent> event = UppercasingLogEvent::make(text("m").get(), text("void f(int)").get());
    // The return type and parameter list survive, which shows the standard cut ran neither before
    // nor after the override.
    EXPECT_EQ(utf8(event->functionName()), "VOID F(INT)");
    EXPECT_EQ(event->calls, 1);

    px::Ref<UppercasingLogEvent> unnamed = UppercasingLogEvent::make(text("m").get(), nullptr);
    EXPECT_EQ(unnamed->functionName(), nullptr);
    // A count of 0 proves the null name was handled before the virtual call.
    EXPECT_EQ(unnamed->calls, 0);
}

// The description format, with the root description and the date's
// description filled in by hand; the level prints as a signed decimal.
TEST(APXLogEventTest, Description)
{
    // The tail leaves out the address and the date, which differ from run to run and are added in
    // the loop.
    struct Case {
        const char* name;
        const char* message;
        const char* functionName;
        uint32_t indentLevel;
        const char* expectedTail;
    } cases[] = {
        { "all fields", "hello", "Foo", 4, " { functionName=Foo, indentLevel=4, message=\"hello\", date=" },
        { "level above INT32_MAX prints negative", "hello", "Foo", UINT32_MAX,
            " { functionName=Foo, indentLevel=-1, message=\"hello\", date=" },
        { "absent function name and message", nullptr, nullptr, 0,
            " { functionName=(null), indentLevel=0, message=\"(null)\", date=" },
        { "quotes inside the message are not escaped", "say \"hi\"\nbye", "void f()", 1,
            " { functionName=f, indentLevel=1, message=\"say \"hi\"\nbye\", date=" },
    };
    for (const Case& row : cases) {
        px::Ref<px::String> message = row.message ? text(row.message) : nullptr;
        px::Ref<px::String> functionName = row.functionName ? text(row.functionName) : nullptr;
        px::Ref<APXLogEvent> event = APXLogEvent::eventWithMessage(message.get(), functionName.get(), row.indentLevel);
        char root[64];
        // With "0x" and 16 hex digits the text takes 33 characters plus the terminator, so 64
        // bytes are enough.
        std::snprintf(root, sizeof root, "<APXLogEvent: %p>", static_cast<const void*>(event.get()));
        std::string expected = std::string(root) + row.expectedTail + event->date()->description()->utf8() + " }";
        EXPECT_EQ(utf8(event->description().get()), expected) << row.name;
    }
}

TEST(APXLogEventTest, PropertiesReadableByKey)
{
    px::Ref<APXLogEvent> event
        = APXLogEvent::eventWithMessage(text("disk full").get(), text("void Spool::write()").get(), 7);
    EXPECT_EQ(utf8(px::dynamicRefCast<px::String>(event->valueForKey(PX_STR("functionName"))).get()), "Spool::write");
    EXPECT_EQ(event->valueForKey(PX_STR("message")).get(), event->message());
    EXPECT_EQ(event->valueForKey(PX_STR("date")).get(), event->date());
    px::Ref<px::Number> level = px::dynamicRefCast<px::Number>(event->valueForKey(PX_STR("indentLevel")));
    ASSERT_TRUE(level);
    EXPECT_EQ(level->intValue(), 7);

    px::Ref<APXLogEvent> unnamed = APXLogEvent::eventWithMessage(text("x").get());
    // A known key with no value gives null, while the unknown key below raises.
    EXPECT_EQ(unnamed->valueForKey(PX_STR("functionName")), nullptr);

    try {
        (void)event->valueForKey(PX_STR("level"));
        // Reached only when no exception was thrown; without it the test would pass in silence.
        ADD_FAILURE() << "an unknown key must raise";
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(px::NSUndefinedKeyException));
    }
}

// What logger filters rely on: predicates read the four keys of an event.
TEST(APXLogEventTest, PredicatesTestEvents)
{
    px::Ref<APXLogEvent> event
        = APXLogEvent::eventWithMessage(text("disk full").get(), text("void Spool::write()").get(), 7);
    // Level 7 lies inside the open range 5 to 8, and the stored name is the shortened
    // "Spool::write", so a filter must compare with that and not with the full signature.
    struct Case {
        const char* format;
        bool expected;
    } cases[] = {
        { "functionName == 'Spool::write'", true },
        { "functionName BEGINSWITH 'Other'", false },
        { "indentLevel > 5 AND indentLevel < 8", true },
        { "message CONTAINS 'full'", true },
        { "message CONTAINS 'empty'", false },
        { "date != nil", true },
    };
    for (const Case& row : cases) {
        px::Ref<px::Predicate> predicate = px::Predicate::predicateWithFormat(row.format);
        ASSERT_TRUE(predicate) << row.format;
        EXPECT_EQ(predicate->evaluateWithObject(event.get()), row.expected) << row.format;
    }
}

} // namespace
