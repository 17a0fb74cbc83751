/*
 * Turns log events into text lines with the two formatters and compares the results with lines
 * written out by hand. The default formatter gives indentation, function name and message, and
 * lines up further message lines under the first colon; the simplified one gives the bare message.
 * Both are reached through the value transformer interface by one helper, which keeps a missing
 * result apart from a result of another type. Values that are no events give nothing, while
 * subclasses of the event are accepted.
 */
#include <PXCore/logging/APXLogEventTransformer.h>

#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>
#include <PXCore/logging/APXLogEvent.h>
#include <PXCore/logging/APXSimplifiedLogEventTransformer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A null argument stays null, so table rows can ask for an absent message or name.
px::Ref<px::String> text(const char* utf8) { return utf8 ? px::String::withUTF8(utf8) : nullptr; }

// The formatter's result as UTF-8; "<null>" when it gave nothing, "<not a
// string>" when it gave something else.
std::string transformed(const px::ValueTransformer& transformer, px::Object* value)
{
    // The reference keeps the result alive while its text is read through the raw pointer below.
    px::Ref<px::Object> result = transformer.transformedValue(value);
    if (!result)
        return "<null>";
    auto* string = dynamic_cast<px::String*>(result.get());
    return string ? string->utf8() : "<not a string>";
}

// Lines of the default formatter. The function names here are already
// normal (normalisation leaves names without "(" unchanged). Expected lines
// are written out from the prefix and continuation rules: N spaces (at least
// one), the name, ": ", and for each further line "\n", as many spaces as the
// prefix is long in UTF-16 units, ": ".
TEST(APXLogEventTransformerTest, DefaultLineFormat)
{
    // At level 2, "  Foo" is 2 + 3 = 5 units long, so the second line starts with 5 spaces before
    // its colon. An absent name prints 6 characters, which at level 3 makes 9, and a surrogate
    // pair at level 1 makes 1 + 2 = 3.
    struct Case {
        const char* name;
        const char* functionName;
        uint32_t indentLevel;
        const char* message;
        const char* expected;
    } cases[] = {
        { "level 0 gives one space", "Foo", 0, "hello", " Foo: hello" },
        { "level 1 gives one space", "Foo", 1, "hello", " Foo: hello" },
        { "level 4", "Foo", 4, "hello", "    Foo: hello" },
        { "level 5", "Foo", 5, "hello", "     Foo: hello" },
        { "two lines, continuation under the colon", "Foo", 2, "a\nb", "  Foo: a\n     : b" },
        { "three lines at level 0", "Foo", 0, "a\nb\nc", " Foo: a\n    : b\n    : c" },
        { "message ending in a line break ends with the separator", "Foo", 0, "a\n", " Foo: a\n    : " },
        { "only a line break", "Foo", 1, "\n", " Foo: \n    : " },
        { "empty message is one empty line", "Foo", 3, "", "   Foo: " },
        { "carriage return is no line break", "Foo", 0, "a\r\nb", " Foo: a\r\n    : b" },
        { "absent function name prints (null)", nullptr, 0, "hello", " (null): hello" },
        { "absent function name, continuation width", nullptr, 3, "x\ny", "   (null): x\n         : y" },
        { "absent message has no lines", "Foo", 2, nullptr, "  Foo: " },
        { "width counts UTF-16 units: one unit each", "Füñ", 1, "a\nb", " Füñ: a\n    : b" },
        { "width counts UTF-16 units: a surrogate pair is two", "𝄞", 1, "a\nb", " 𝄞: a\n   : b" },
    };
    APXLogEventTransformer transformer;
    for (const Case& row : cases) {
        px::Ref<APXLogEvent> event
            = APXLogEvent::eventWithMessage(text(row.message).get(), text(row.functionName).get(), row.indentLevel);
        EXPECT_EQ(transformed(transformer, event.get()), row.expected) << row.name;
    }
}

TEST(APXLogEventTransformerTest, ExceptionEventLine)
{
    px::Exception exception(px::NSInvalidArgumentException, "no such option");
    px::Ref<APXLogEvent> event = APXLogEvent::eventWithException(exception);
    APXLogEventTransformer transformer;
    // The event has no function name and level 0, hence "(null)" after the single space that is
    // the minimum.
    EXPECT_EQ(
        transformed(transformer, event.get()), " (null): Exception: NSInvalidArgumentException -- no such option");
}

TEST(APXLogEventTransformerTest, NormalisedNameInTheLine)
{
    // The event has already shortened the name when the formatter sees it: the cut at '(' drops
    // "() const", "<int>" is removed, and "int " goes with the last-space rule.
    px::Ref<APXLogEvent> event
        = APXLogEvent::eventWithMessage(text("ready").get(), text("int ns::Box<int>::size() const").get(), 2);
    APXLogEventTransformer transformer;
    EXPECT_EQ(transformed(transformer, event.get()), "  ns::Box::size: ready");
}

TEST(APXLogEventTransformerTest, DeepIndentationIsBounded)
{
    // Any 32-bit level is accepted; the indentation stops at 2^20 spaces.
    px::Ref<APXLogEvent> event = APXLogEvent::eventWithMessage(text("m").get(), text("F").get(), UINT32_MAX);
    APXLogEventTransformer transformer;
    std::string line = transformed(transformer, event.get());
    // That is 1048576 spaces and the 4 characters of "F: m", 1048580 bytes together.
    EXPECT_EQ(line.size(), (size_t(1) << 20) + std::string("F: m").size());
    // The length alone doesn't say where the spaces are; this shows they come before the name.
    EXPECT_EQ(line.find_first_not_of(' '), size_t(1) << 20);
}

TEST(APXLogEventTransformerTest, SimplifiedLineIsTheMessage)
{
    struct Case {
        const char* name;
        const char* message;
        const char* expected;
    } cases[] = {
        { "single line", "DEBUG: ready", "DEBUG: ready" },
        { "line breaks kept, no prefix on continuations", "INFO: a\nb\n", "INFO: a\nb\n" },
        { "empty message", "", "" },
        { "absent message gives nothing", nullptr, "<null>" },
    };
    APXSimplifiedLogEventTransformer transformer;
    for (const Case& row : cases) {
        // The name and the level of 9 are set so that either would show up in the line if this
        // formatter used them.
        px::Ref<APXLogEvent> event = APXLogEvent::eventWithMessage(text(row.message).get(), text("Foo").get(), 9);
        EXPECT_EQ(transformed(transformer, event.get()), row.expected) << row.name;
    }
}

TEST(APXLogEventTransformerTest, OnlyEventsAreTransformed)
{
    APXLogEventTransformer standard;
    APXSimplifiedLogEventTransformer simplified;
    // The casts give both list elements one type, which the braced list needs for its element type
    // to be deduced.
    for (const px::ValueTransformer* transformer : { static_cast<const px::ValueTransformer*>(&standard),
             static_cast<const px::ValueTransformer*>(&simplified) }) {
        EXPECT_EQ(transformed(*transformer, nullptr), "<null>");
        EXPECT_EQ(transformed(*transformer, text("a string").get()), "<null>");
        EXPECT_EQ(transformed(*transformer, px::Number::numberWithInt(3).get()), "<null>");
        EXPECT_TRUE(transformer->transformedValueClass() == typeid(px::String));
        EXPECT_FALSE(transformer->allowsReverseTransformation());
        px::Ref<APXLogEvent> event = APXLogEvent::eventWithMessage(text("m").get());
        // Even a real event gives null, in line with allowsReverseTransformation() being false.
        EXPECT_EQ(transformer->reverseTransformedValue(event.get()), nullptr);
    }
    // The two formatters are unrelated classes.
    EXPECT_EQ(
        dynamic_cast<const APXLogEventTransformer*>(static_cast<const px::ValueTransformer*>(&simplified)), nullptr);
}

// A subclass of the event is still an event to both formatters.
class TaggedLogEvent : public APXLogEvent {
public:
    static px::Ref<TaggedLogEvent> make(const px::String* message)
    {
        px::Ref<TaggedLogEvent> event = px::adopt(new TaggedLogEvent);
        // The name has no '(' and so passes through normalisation unchanged, and level 0 still
        // prints one space.
        event->initialize(message, PX_STR("Tagged"), 0);
        return event;
    }
};

TEST(APXLogEventTransformerTest, EventSubclassesAreEvents)
{
    px::Ref<TaggedLogEvent> event = TaggedLogEvent::make(text("m").get());
    EXPECT_EQ(transformed(APXLogEventTransformer(), event.get()), " Tagged: m");
    EXPECT_EQ(transformed(APXSimplifiedLogEventTransformer(), event.get()), "m");
}

} // namespace
