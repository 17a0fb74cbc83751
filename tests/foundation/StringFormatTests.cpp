#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

namespace {

TEST(StringFormat, NullFormatGivesNull)
{
    EXPECT_FALSE(px::String::withFormat(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(px::String::withFormat(static_cast<const px::String*>(nullptr)));
}

} // namespace
