#include <PXCore/foundation/String.h>
#include <PXCore/foundation/ValueTransformer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using px::Object;
using px::Ref;
using px::String;
using px::ValueTransformer;

// Makes the upper-case form of a string; nothing from anything else.
class UppercaseTransformer : public ValueTransformer {
public:
    explicit UppercaseTransformer(std::atomic<int>* destructions = nullptr)
        : m_destructions(destructions)
    {
    }
    ~UppercaseTransformer() override
    {
        if (m_destructions)
            ++*m_destructions;
    }
    const std::type_info& transformedValueClass() const override { return typeid(String); }
    Ref<Object> transformedValue(Object* value) const override
    {
        auto* string = dynamic_cast<String*>(value);
        return string ? string->uppercaseString() : nullptr;
    }

private:
    std::atomic<int>* m_destructions;
};

TEST(ValueTransformerTest, BaseClassPassesValuesThroughAndHasNoReverse)
{
    Ref<ValueTransformer> transformer = px::make<ValueTransformer>();
    Ref<String> value = String::withUTF8("unchanged");
    EXPECT_EQ(transformer->transformedValue(value.get()).get(), value.get());
    EXPECT_EQ(transformer->transformedValue(nullptr).get(), nullptr);
    EXPECT_TRUE(transformer->transformedValueClass() == typeid(Object));
    EXPECT_FALSE(transformer->allowsReverseTransformation());
    EXPECT_EQ(transformer->reverseTransformedValue(value.get()).get(), nullptr);
}

TEST(ValueTransformerTest, SubclassTransformsWhatItKnows)
{
    Ref<UppercaseTransformer> transformer = px::make<UppercaseTransformer>();
    Ref<Object> result = transformer->transformedValue(PX_STR("stra\u00dfe"));
    auto* text = dynamic_cast<String*>(result.get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->utf8(), "STRASSE");
    EXPECT_EQ(transformer->transformedValue(transformer.get()).get(), nullptr);
    EXPECT_TRUE(transformer->transformedValueClass() == typeid(String));
}

TEST(ValueTransformerTest, RegistryFindsByNameContentsAndLaterRegistrationReplaces)
{
    std::atomic<int> destructions = 0;
    const char* name = "test.registry.replace";
    {
        Ref<UppercaseTransformer> first = px::make<UppercaseTransformer>(&destructions);
        Ref<UppercaseTransformer> second = px::make<UppercaseTransformer>(&destructions);
        // Registered under a mutable name, found under an equal constant one.
        Ref<String> mutableName = String::mutableWithUTF8(name);
        ValueTransformer::setValueTransformer(first.get(), mutableName.get());
        mutableName->appendUTF8(".edited");
        EXPECT_EQ(ValueTransformer::valueTransformerForName(String::withUTF8(name).get()).get(), first.get());
        EXPECT_EQ(ValueTransformer::valueTransformerForName(mutableName.get()).get(), nullptr);

        ValueTransformer::setValueTransformer(second.get(), String::withUTF8(name).get());
        EXPECT_EQ(ValueTransformer::valueTransformerForName(String::withUTF8(name).get()).get(), second.get());
        // The registry let go of the first one.
        EXPECT_EQ(first->retainCount(), 1u);
    }
    // The second one is still held by the registry.
    EXPECT_EQ(destructions, 1);
    ValueTransformer::setValueTransformer(nullptr, String::withUTF8(name).get());
    EXPECT_EQ(ValueTransformer::valueTransformerForName(String::withUTF8(name).get()).get(), nullptr);
    EXPECT_EQ(destructions, 2);
}

TEST(ValueTransformerTest, RegistryIgnoresNullNames)
{
    Ref<UppercaseTransformer> transformer = px::make<UppercaseTransformer>();
    ValueTransformer::setValueTransformer(transformer.get(), nullptr);
    EXPECT_EQ(transformer->retainCount(), 1u);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(nullptr).get(), nullptr);
    EXPECT_EQ(ValueTransformer::valueTransformerForName(PX_STR("test.registry.never registered")).get(), nullptr);
    // Removing a name that was never registered does nothing.
    ValueTransformer::setValueTransformer(nullptr, PX_STR("test.registry.never registered"));
}

TEST(ValueTransformerTest, RegistryServesManyThreadsWhileRegistrationsChange)
{
    // Writers keep replacing the transformers under a few names while readers
    // look them up and use them; a transformer found must stay usable even
    // when it is replaced at once.
    constexpr int names = 3;
    constexpr int writers = 2;
    constexpr int readers = 4;
    constexpr int rounds = 500;
    auto nameAt = [](int index) { return String::withFormat("test.registry.concurrent.%d", index); };
    std::atomic<int> destructions = 0;
    std::atomic<int> made = 0;
    std::atomic<int> wrongResults = 0;
    std::vector<std::thread> threads;
    for (int writer = 0; writer < writers; ++writer) {
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                Ref<UppercaseTransformer> transformer = px::make<UppercaseTransformer>(&destructions);
                ++made;
                ValueTransformer::setValueTransformer(transformer.get(), nameAt(round % names).get());
            }
        });
    }
    for (int reader = 0; reader < readers; ++reader) {
        threads.emplace_back([&] {
            for (int round = 0; round < rounds; ++round) {
                Ref<ValueTransformer> found = ValueTransformer::valueTransformerForName(nameAt(round % names).get());
                if (!found)
                    continue;
                Ref<Object> result = found->transformedValue(PX_STR("abc"));
                auto* text = dynamic_cast<String*>(result.get());
                if (!text || text->utf8() != "ABC")
                    ++wrongResults;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrongResults, 0);
    for (int index = 0; index < names; ++index) {
        EXPECT_TRUE(ValueTransformer::valueTransformerForName(nameAt(index).get())) << index;
        ValueTransformer::setValueTransformer(nullptr, nameAt(index).get());
    }
    // Every transformer made was released once it was replaced or removed.
    EXPECT_EQ(destructions, made);
}

} // namespace
