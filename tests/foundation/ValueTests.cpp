#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>
#include <PXCore/foundation/Value.h>

#include <gtest/gtest.h>

namespace {

using px::Ref;
using px::Value;

TEST(ValueTest, PointersKeyADictionaryByAddressWithoutRetaining)
{
    Ref<px::String> handle = px::String::withUTF8("handle");
    Ref<px::Dictionary> registry = px::Dictionary::mutableDictionary();
    registry->setObject(px::String::withUTF8("watcher").get(), Value::valueWithPointer(handle.get()).get());
    EXPECT_EQ(CFGetRetainCount(handle.get()), 1);
    EXPECT_NE(registry->objectForKey(Value::valueWithPointer(handle.get()).get()), nullptr);
    // An equal string at another address is another key.
    Ref<px::String> twin = px::String::withUTF8("handle");
    EXPECT_EQ(registry->objectForKey(Value::valueWithPointer(twin.get()).get()), nullptr);
}

TEST(ValueTest, KindAndContentDecideEquality)
{
    int object = 0;
    Ref<Value> pointer = Value::valueWithPointer(&object);
    Ref<Value> handle = Value::valueWithUnsignedLongLong(reinterpret_cast<uintptr_t>(&object));
    EXPECT_EQ(pointer->pointerValue(), &object);
    EXPECT_STREQ(pointer->objCType(), "^v");
    EXPECT_STREQ(handle->objCType(), "Q");
    EXPECT_EQ(handle->pointerValue(), nullptr);
    // The same bits as a pointer and as a "Q" value are different values.
    EXPECT_FALSE(pointer->isEqual(handle.get()));
    EXPECT_TRUE(handle->isEqual(Value::valueWithUnsignedLongLong(handle->unsignedLongLongValue()).get()));
    EXPECT_FALSE(handle->isEqual(px::Number::numberWithUnsignedLongLong(handle->unsignedLongLongValue()).get()));
    EXPECT_EQ(Value::valueWithUnsignedLongLong(UINT64_MAX)->description()->utf8(), "18446744073709551615");
    EXPECT_EQ(Value::valueWithPointer(reinterpret_cast<void*>(0x1000))->description()->utf8(), "<0x1000>");
}

} // namespace
