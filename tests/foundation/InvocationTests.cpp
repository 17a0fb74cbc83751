/*
 * Checks that a selector made from a member function can be asked whether an object has that
 * member, and can be called through an Invocation that holds a target and arguments. The targets
 * are small Object subclasses that write down what reached them, so a test builds an invocation,
 * sets arguments from index 2 on, invokes it and then reads the target's fields. The selectors are
 * shared constants, while targets and invocations are made inside the tests, so no call log
 * carries over. Refusals come back as false, and an exception raised by the member leaves through
 * invoke().
 */
#include <PXCore/foundation/Exception.h>
#include <PXCore/foundation/Invocation.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using px::Invocation;
using px::Object;
using px::Ref;
using px::Selector;

// Records every call made on it, in order.
class Recorder : public Object {
public:
    void ping() { m_calls.push_back("ping"); }
    void take(Object* argument)
    {
        m_calls.push_back("take");
        m_lastObject = argument;
    }
    // The parameter is narrower than Object, which lets a test offer an argument that is an Object
    // and still must be refused.
    void takeRecorder(Recorder* argument)
    {
        m_calls.push_back("takeRecorder");
        m_lastObject = argument;
    }
    void takeObjectAndNumber(Object* argument, int number)
    {
        m_calls.push_back("takeObjectAndNumber");
        m_lastObject = argument;
        m_lastNumber = number;
    }
    // No test reads the 42. The log entry alone shows that a const member with a result can be
    // invoked.
    int answer() const
    {
        m_calls.push_back("answer");
        return 42;
    }
    void fail() { px::Exception::raise(px::NSInvalidArgumentException, "failing on purpose"); }

    // Mutable because answer() is const and still has to log its call.
    mutable std::vector<std::string> m_calls;
    // Not owned: it stays valid only while the test holds its own Ref to the object. It starts as
    // null, so a test that expects null must first point it elsewhere.
    Object* m_lastObject = nullptr;
    int m_lastNumber = 0;
};

// Adds nothing of its own, so that objects can have a dynamic type other than the class the
// selectors were made from.
class DerivedRecorder : public Recorder { };

// Has a member of the same name as Recorder's, but is not a Recorder: a
// selector made from Recorder::ping must not reach it.
class Stranger : public Object {
public:
    void ping() { m_pinged = true; }
    bool m_pinged = false;
};

// The text is what name() returns. Which objects respond follows from the member pointer, since a
// Stranger also has a ping and is turned down.
const Selector pingSelector = Selector::make<&Recorder::ping>("ping");
const Selector takeSelector = Selector::make<&Recorder::take>("take:");
const Selector takeRecorderSelector = Selector::make<&Recorder::takeRecorder>("takeRecorder:");
const Selector takeTwoSelector = Selector::make<&Recorder::takeObjectAndNumber>("takeObject:andNumber:");
const Selector answerSelector = Selector::make<&Recorder::answer>("answer");

TEST(SelectorTest, CountsArgumentsAsThePlatformDoes)
{
    // The receiver and the selector are arguments 0 and 1.
    struct CountCase {
        const char* name;
        Selector selector;
        // Two more than the member's own parameters, so takeObjectAndNumber gives 2 + 2 = 4. A
        // null selector gives 0, not 2, because it has no call to describe.
        unsigned expected;
    } cases[] = {
        { "no argument", pingSelector, 2 },
        { "no argument, const member", answerSelector, 2 },
        { "one argument", takeSelector, 3 },
        { "two arguments", takeTwoSelector, 4 },
        { "null selector", Selector(), 0 },
    };
    for (const CountCase& row : cases) {
        EXPECT_EQ(row.selector.numberOfArguments(), row.expected) << row.name;
        // A null target does not stop the creation of an invocation. Only the null selector does,
        // and its row must not dereference the empty Ref.
        Ref<Invocation> invocation = Invocation::invocationWithTarget(nullptr, row.selector);
        if (row.selector)
            EXPECT_EQ(invocation->numberOfArguments(), row.expected) << row.name;
        else
            EXPECT_FALSE(invocation) << row.name;
    }
    EXPECT_STREQ(takeTwoSelector.name(), "takeObject:andNumber:");
    EXPECT_STREQ(Selector().name(), "");
}

TEST(SelectorTest, TargetImplementsSelectorWhenItsDynamicTypeHasTheMember)
{
    Ref<Recorder> recorder = px::make<Recorder>();
    Ref<DerivedRecorder> derived = px::make<DerivedRecorder>();
    Ref<Stranger> stranger = px::make<Stranger>();
    // Through the base pointer, nothing but the dynamic type can tell that this is a Recorder.
    Object* derivedAsObject = derived.get();
    EXPECT_TRUE(pingSelector.respondsTo(recorder.get()));
    EXPECT_TRUE(pingSelector.respondsTo(derivedAsObject));
    EXPECT_FALSE(pingSelector.respondsTo(stranger.get()));
    EXPECT_FALSE(pingSelector.respondsTo(nullptr));
    EXPECT_FALSE(Selector().respondsTo(recorder.get()));
}

TEST(InvocationTest, InvokesTheMemberWithTheArgumentsSet)
{
    Ref<DerivedRecorder> target = px::make<DerivedRecorder>();
    Ref<Recorder> argument = px::make<Recorder>();

    Ref<Invocation> none = Invocation::invocationWithTarget(target.get(), pingSelector);
    EXPECT_TRUE(none->invoke());

    Ref<Invocation> one = Invocation::invocationWithTarget(target.get(), takeSelector);
    // This form takes the object pointer itself. The assertion stops the test here, because
    // invoking without the argument would make the next checks misleading.
    ASSERT_TRUE(one->setArgument(argument.get(), 2));
    EXPECT_TRUE(one->invoke());
    EXPECT_EQ(target->m_lastObject, argument.get());

    // The platform's form: the bytes of each argument, from where they lie.
    Ref<Invocation> two = Invocation::invocationWithTarget(target.get(), takeTwoSelector);
    // The bytes to pass are those of the pointer, so it needs a variable of the parameter's type
    // whose address can be taken.
    Object* objectArgument = target.get();
    int number = -7;
    ASSERT_TRUE(two->setArgument(&objectArgument, 2));
    ASSERT_TRUE(two->setArgument(&number, 3));
    EXPECT_TRUE(two->invoke());
    EXPECT_EQ(target->m_lastObject, target.get());
    EXPECT_EQ(target->m_lastNumber, -7);

    Ref<Invocation> constMember = Invocation::invocationWithTarget(target.get(), answerSelector);
    EXPECT_TRUE(constMember->invoke());

    // Comparing the whole log also catches a call made twice or out of order.
    EXPECT_EQ(target->m_calls, (std::vector<std::string> { "ping", "take", "takeObjectAndNumber", "answer" }));
}

TEST(InvocationTest, UnsetArgumentsAreZeroAndCanBeReset)
{
    Ref<Recorder> target = px::make<Recorder>();
    // Starts as non-null, so that finding null after the call proves that take() ran and received
    // zero.
    target->m_lastObject = target.get();
    Ref<Invocation> invocation = Invocation::invocationWithTarget(target.get(), takeSelector);
    EXPECT_TRUE(invocation->invoke());
    EXPECT_EQ(target->m_lastObject, nullptr);

    ASSERT_TRUE(invocation->setArgument(target.get(), 2));
    ASSERT_TRUE(invocation->setArgument(nullptr, 2));
    EXPECT_TRUE(invocation->invoke());
    EXPECT_EQ(target->m_lastObject, nullptr);
}

TEST(InvocationTest, TargetWithoutTheMemberIsNeverCalled)
{
    Ref<Stranger> stranger = px::make<Stranger>();
    // Creation succeeds although the target lacks the member; the mismatch shows up when invoke()
    // returns false.
    Ref<Invocation> invocation = Invocation::invocationWithTarget(stranger.get(), pingSelector);
    EXPECT_FALSE(invocation->invoke());
    EXPECT_FALSE(stranger->m_pinged);

    invocation->setTarget(nullptr);
    EXPECT_FALSE(invocation->invoke());

    Ref<Recorder> recorder = px::make<Recorder>();
    // The same invocation becomes usable once its target fits the selector, so the earlier
    // failures left no lasting mark on it.
    invocation->setTarget(recorder.get());
    EXPECT_EQ(invocation->target(), recorder.get());
    EXPECT_TRUE(invocation->invoke());
    EXPECT_EQ(recorder->m_calls, std::vector<std::string> { "ping" });
}

TEST(InvocationTest, RefusesArgumentsAtIndexesTheMemberDoesNotHave)
{
    Ref<Recorder> target = px::make<Recorder>();
    Ref<Invocation> none = Invocation::invocationWithTarget(target.get(), pingSelector);
    Ref<Invocation> one = Invocation::invocationWithTarget(target.get(), takeSelector);
    int value = 1;
    // Indexes 0 and 1 are the receiver and the selector.
    struct IndexCase {
        const char* name;
        Invocation* invocation;
        unsigned index;
    } cases[] = {
        { "receiver slot", one.get(), 0 },
        { "selector slot", one.get(), 1 },
        { "past the one argument", one.get(), 3 },
        { "no arguments at all", none.get(), 2 },
    };
    for (const IndexCase& row : cases) {
        // Object, raw bytes and null are tried separately, because a null that is accepted at
        // index 2 must still be refused at an index without a parameter.
        EXPECT_FALSE(row.invocation->setArgument(target.get(), row.index)) << row.name;
        EXPECT_FALSE(row.invocation->setArgument(&value, row.index)) << row.name;
        EXPECT_FALSE(row.invocation->setArgument(nullptr, row.index)) << row.name;
    }
    // Index 2 exists here, but a null address offers no bytes to read. This differs from a plain
    // nullptr, which sets the object argument itself to null.
    EXPECT_FALSE(one->setArgument(static_cast<const void*>(nullptr), 2));
}

TEST(InvocationTest, ObjectArgumentMustBeOfTheParameterClass)
{
    Ref<Recorder> target = px::make<Recorder>();
    Ref<Stranger> stranger = px::make<Stranger>();
    Ref<DerivedRecorder> derived = px::make<DerivedRecorder>();
    Ref<Invocation> invocation = Invocation::invocationWithTarget(target.get(), takeRecorderSelector);

    ASSERT_TRUE(invocation->setArgument(derived.get(), 2));
    EXPECT_FALSE(invocation->setArgument(stranger.get(), 2));
    // The refused argument left the earlier one in place.
    EXPECT_TRUE(invocation->invoke());
    EXPECT_EQ(target->m_lastObject, derived.get());

    // An object cannot stand for a number.
    Ref<Invocation> two = Invocation::invocationWithTarget(target.get(), takeTwoSelector);
    // Index 3 is in range, so the refusal comes from the kind of the parameter, an int.
    EXPECT_FALSE(two->setArgument(target.get(), 3));
}

TEST(InvocationTest, RetainsNeitherTargetNorArguments)
{
    Ref<Recorder> target = px::make<Recorder>();
    Ref<Recorder> argument = px::make<Recorder>();
    Ref<Invocation> invocation = Invocation::invocationWithTarget(target.get(), takeSelector);
    ASSERT_TRUE(invocation->setArgument(argument.get(), 2));
    // The single count is the test's own Ref. Whoever builds an invocation must therefore keep
    // target and argument alive until the last invoke().
    EXPECT_EQ(target->retainCount(), 1u);
    EXPECT_EQ(argument->retainCount(), 1u);
}

TEST(InvocationTest, ExceptionsOfTheMemberPassOn)
{
    Ref<Recorder> target = px::make<Recorder>();
    Ref<Invocation> invocation
        = Invocation::invocationWithTarget(target.get(), Selector::make<&Recorder::fail>("fail"));
    try {
        invocation->invoke();
        ADD_FAILURE() << "invoke() did not pass the exception on";
    } catch (const px::Exception& exception) {
        EXPECT_TRUE(exception.isNamed(px::NSInvalidArgumentException));
    }
}

} // namespace
