/*
 * Checks how a version string turns into a numeric platform code, how feature questions compare
 * that code with thresholds, how the code is cached, and how the version is read from a property
 * list. The conversion drops the dots, brings what is left to four characters and reads them as
 * hexadecimal, with 0x1050 as the fallback for other lengths. The feature tests put codes straight
 * into the process-wide cache, so their fixture clears it around each test. The cache tests use
 * local caches, and the file tests write into a temporary directory, so neither group touches that
 * shared state.
 */
#include <PXCore/platform/APXSystemInfo.h>

#include <PXCore/foundation/ProcessInfo.h>

#include "platform/SystemVersion.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// ---- platformForVersionString ---------------------------------------------------------

TEST(APXSystemInfo, PlatformForVersionString)
{
    struct Case {
        const char* row;
        const char16_t* version; // null: no string at all
        uint32_t code;
    };
    // With the dots gone, three characters get a 0 appended, four stand as they are, and five keep
    // the first three and end in 9. So 10.6 becomes "106", then "1060", then 0x1060, while 10.4.11
    // becomes "10411", then "1049", then 0x1049. Two characters or fewer, and six or more, give
    // 0x1050.
    const Case cases[] = {
        // The releases the code was defined by.
        { "10.4", u"10.4", 0x1040 },
        { "10.4.11: two-digit patch becomes 9", u"10.4.11", 0x1049 },
        { "10.5", u"10.5", 0x1050 },
        { "10.5.8", u"10.5.8", 0x1058 },
        { "10.6", u"10.6", 0x1060 },
        { "10.6.2", u"10.6.2", 0x1062 },
        { "10.6.3", u"10.6.3", 0x1063 },
        { "10: two characters", u"10", 0x1050 },
        { "empty", u"", 0x1050 },
        { "absent", nullptr, 0x1050 },
        // Two-digit patch versions, whatever their value.
        { "10.5.10", u"10.5.10", 0x1059 },
        { "10.6.99", u"10.6.99", 0x1069 },
        // Later releases read digit by digit: a two-digit minor version
        // leaves five characters, so 10.10 and 10.15.7 come out below 10.5.
        { "10.10: four characters, read as they stand", u"10.10", 0x1010 },
        { "10.15.7: five characters", u"10.15.7", 0x1019 },
        { "11.0", u"11.0", 0x1100 },
        { "12.7.1", u"12.7.1", 0x1271 },
        // Missing and misplaced parts: every dot goes, wherever it is.
        { "10.: dot at the end", u"10.", 0x1050 },
        { "10.6.: empty patch", u"10.6.", 0x1060 },
        { "10..6: empty part", u"10..6", 0x1060 },
        { ".10.6: leading dot", u".10.6", 0x1060 },
        { "1.0.6: dots in other places", u"1.0.6", 0x1060 },
        { "dots only", u"...", 0x1050 },
        { "10.4.11.1: six characters", u"10.4.11.1", 0x1050 },
        { "10.4.1.1.1: seven characters", u"10.4.1.1.1", 0x1050 },
        // Junk: strtol with base 16 reads up to the first non-digit.
        { "hexadecimal letters are digits", u"ab.c.d", 0xABCD },
        { "10X5: stops at X", u"10X5", 0x10 },
        { "10.a: three characters get a 0", u"10.a", 0x10A0 },
        { "a non-ASCII character ends the number", u"10.\u00E9", 0x10 },
        { "no digit at all", u"Xnu.", 0 },
        { "strtol reads 0x as the base prefix", u"0x10", 0x10 },
        { "zero", u"00.0.0", 0 },
    };
    for (const Case& row : cases) {
        // A row without a version passes a null pointer, which must give the same fallback as an
        // empty string.
        px::Ref<px::String> version = row.version ? px::String::withUTF16(row.version) : nullptr;
        EXPECT_EQ(APXSystemInfo::platformForVersionString(version.get()), row.code)
            << row.row << " gave 0x" << std::hex << APXSystemInfo::platformForVersionString(version.get());
    }
}

TEST(APXSystemInfo, PlatformForVersionStringLeavesTheStringAlone)
{
    // The string is mutable on purpose: dropping the dots in place would leave "10411" behind, and
    // the second check would show it.
    px::Ref<px::String> version = px::String::mutableWithUTF8("10.4.11");
    EXPECT_EQ(APXSystemInfo::platformForVersionString(version.get()), 0x1049u);
    EXPECT_EQ(version->utf8(), "10.4.11");
}

// ---- The feature questions ------------------------------------------------------------

// Stands in for the running system's code while a test runs, and empties
// the process-wide cache before and after, so that other tests see the code
// of the machine again.
class SystemInfoWithCode : public ::testing::Test {
protected:
    void SetUp() override { pxplatform::runningSystemPlatform().set(0); }
    void TearDown() override { pxplatform::runningSystemPlatform().set(0); }
    // The code has to be nonzero, because 0 means an empty cache and platform() would then answer
    // for the real machine.
    void useCode(uint32_t code) { pxplatform::runningSystemPlatform().set(code); }
};

TEST_F(SystemInfoWithCode, FeatureThresholds)
{
    // Duplex and mirror flip from 10.6 (above 0x105F), Bluetooth status from
    // 10.6.3 (above 0x1062); the comparisons are unsigned.
    struct Case {
        const char* row;
        uint32_t code;
        bool duplex;
        bool mirrorFlip;
        bool bluetoothStatus;
    };
    // Both sides of each threshold are covered: 0x105F fails the duplex test and 0x1060 passes it,
    // 0x1062 fails the Bluetooth test and 0x1063 passes it. 10.15.7 reads as 0x1019, which is
    // below 0x105F, so it has no feature at all. Read as a signed number, 0x80000000 would be
    // negative and fail every comparison.
    const Case cases[] = {
        { "10.4.11", APXSystemInfo::platformForVersionString(PX_STR("10.4.11")), false, false, false },
        { "10.5: the fallback", 0x1050, false, false, false },
        { "10.5.8", APXSystemInfo::platformForVersionString(PX_STR("10.5.8")), false, false, false },
        { "0x105F: the last code without duplex", 0x105F, false, false, false },
        { "10.6", APXSystemInfo::platformForVersionString(PX_STR("10.6")), true, true, false },
        { "10.6.2", APXSystemInfo::platformForVersionString(PX_STR("10.6.2")), true, true, false },
        { "10.6.3", APXSystemInfo::platformForVersionString(PX_STR("10.6.3")), true, true, true },
        { "11.0", APXSystemInfo::platformForVersionString(PX_STR("11.0")), true, true, true },
        { "10.15.7 reads below 10.5", APXSystemInfo::platformForVersionString(PX_STR("10.15.7")), false, false, false },
        { "top bit set: large, not negative", 0x80000000u, true, true, true },
    };
    for (const Case& row : cases) {
        useCode(row.code);
        // Stops the test if the code just set is not the one in use, since the three answers below
        // would then belong to some other version.
        ASSERT_EQ(APXSystemInfo::platform(), row.code) << row.row;
        EXPECT_EQ(APXSystemInfo::isSystemDuplexSupported(), row.duplex) << row.row;
        EXPECT_EQ(APXSystemInfo::isSystemMirrorFlipSupported(), row.mirrorFlip) << row.row;
        EXPECT_EQ(APXSystemInfo::isStatusRetrievingForBluetoothConnectionSupported(), row.bluetoothStatus) << row.row;
    }
}

TEST_F(SystemInfoWithCode, RunningSystem)
{
    px::Ref<px::String> path
        = px::ProcessInfo::systemCoreServicesDirectory()->stringByAppendingPathComponent(PX_STR("SystemVersion.plist"));
    // The expected result depends on the machine running the test, so the branch is chosen by
    // whether the version file can be read. SetUp has emptied the cache, which makes platform()
    // work out its code afresh in either branch.
    if (::access(path->utf8().c_str(), R_OK) == 0) {
        // A machine with a version file: its code is the code of its version.
        px::Ref<px::String> version = APXSystemInfo::versionString();
        // Must stop here on null: converting a null version gives 0x1050, so the comparison below
        // could hold although no version was read.
        ASSERT_TRUE(version) << path->utf8();
        EXPECT_EQ(APXSystemInfo::platform(), APXSystemInfo::platformForVersionString(version.get()));
        return;
    }
    // Without one there is no version, and the fallback 10.5.0 supports
    // none of the features.
    EXPECT_FALSE(APXSystemInfo::versionString());
    EXPECT_EQ(APXSystemInfo::platform(), 0x1050u);
    EXPECT_FALSE(APXSystemInfo::isSystemDuplexSupported());
    EXPECT_FALSE(APXSystemInfo::isSystemMirrorFlipSupported());
    EXPECT_FALSE(APXSystemInfo::isStatusRetrievingForBluetoothConnectionSupported());
}

// ---- The kept code --------------------------------------------------------------------

TEST(PlatformCodeCache, ComputesOnceAndKeeps)
{
    pxplatform::PlatformCodeCache cache;
    int computations = 0;
    // The counter is captured by reference, so it tells how often the cache really called the
    // function and not just what it returned.
    auto compute = [&] {
        ++computations;
        return uint32_t { 0x1063 };
    };
    EXPECT_EQ(cache.get(compute), 0x1063u);
    EXPECT_EQ(cache.get(compute), 0x1063u);
    EXPECT_EQ(cache.get(compute), 0x1063u);
    EXPECT_EQ(computations, 1);
}

TEST(PlatformCodeCache, ZeroIsNotKept)
{
    // A version that reads as zero ("00.0.0") leaves the cache empty, so the
    // next call reads again and can find a real version.
    pxplatform::PlatformCodeCache cache;
    // Two zeros, then a real code. Only the first three calls of get may compute; the fourth has
    // to come from the cache, as there is no fourth answer to hand out.
    std::vector<uint32_t> answers = { 0, 0, 0x1058 };
    size_t computations = 0;
    auto compute = [&] { return answers[computations++]; };
    EXPECT_EQ(cache.get(compute), 0u);
    EXPECT_EQ(cache.get(compute), 0u);
    EXPECT_EQ(cache.get(compute), 0x1058u);
    EXPECT_EQ(cache.get(compute), 0x1058u);
    EXPECT_EQ(computations, 3u);
}

TEST(PlatformCodeCache, ThreadsAskingFirstAllGetTheCode)
{
    pxplatform::PlatformCodeCache cache;
    // Atomic because several threads may run the computation at the same moment.
    std::atomic<int> computations { 0 };
    std::atomic<bool> go { false };
    // Sized before any thread starts, so the vector never reallocates and each thread writes only
    // its own element, which needs no lock.
    std::vector<uint32_t> seen(8);
    std::vector<std::thread> threads;
    for (size_t index = 0; index < seen.size(); ++index) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, index] {
            // Holds every thread back until all have been created, so that their first calls of
            // get fall as close together as possible.
            while (!go.load())
                std::this_thread::yield();
            seen[index] = cache.get([&] {
                computations.fetch_add(1);
                return uint32_t { 0x1062 };
            });
        });
    }
    go.store(true);
    // Joining comes before reading the results: it ends all writes to them and makes them visible
    // to this thread.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t index = 0; index < seen.size(); ++index)
        EXPECT_EQ(seen[index], 0x1062u) << "thread " << index;
    // The exact count depends on timing. One thread may fill the cache for all, or up to all eight
    // may find it empty and compute; both are allowed, as long as each gets the same code.
    EXPECT_GE(computations.load(), 1);
    EXPECT_LE(computations.load(), static_cast<int>(seen.size()));
    int afterwards = computations.load();
    // This function would answer 1, so getting 0x1062 proves that the kept code was used.
    EXPECT_EQ(cache.get([] { return uint32_t { 1 }; }), 0x1062u);
    EXPECT_EQ(computations.load(), afterwards);
}

// ---- The system version file ------------------------------------------------------------

class SystemVersionFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a directory
    // that was not created.
    void SetUp() override { ASSERT_TRUE(m_directory.isValid()); }

    // Writes `contents` as the system version file and reads it back.
    px::Ref<px::String> productVersionOf(const std::string& contents)
    {
        // The name is the same on each call, and truncation drops the former contents, so one test
        // can try many files in turn.
        std::string path = m_directory.path("SystemVersion.plist");
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // the file is read below.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        return pxplatform::productVersionInFile(px::String::withUTF8(path).get());
    }

    pxtest::TemporaryDirectory m_directory { "platform" };
};

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
        + body + "\n</plist>\n";
}

TEST_F(SystemVersionFile, ProductVersionOnlyWhenItIsAString)
{
    // The layout of a real system version file.
    px::Ref<px::String> version = productVersionOf(plist("<dict>\n"
                                                         "  <key>ProductBuildVersion</key><string>10D573</string>\n"
                                                         "  <key>ProductName</key><string>Mac OS X</string>\n"
                                                         "  <key>ProductVersion</key><string>10.6.3</string>\n"
                                                         "</dict>"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->utf8(), "10.6.3");

    struct Case {
        const char* row;
        std::string contents;
    };
    // Each row breaks one condition: the value's type, the key, the root's type, or the file
    // format. The first has the right key but holds a real number, which must not be turned into
    // text.
    const Case cases[] = {
        { "version as a number", plist("<dict><key>ProductVersion</key><real>10.6</real></dict>") },
        { "no version key", plist("<dict><key>ProductName</key><string>Mac OS X</string></dict>") },
        { "root is an array", plist("<array><string>10.6.3</string></array>") },
        { "not a property list", "ProductVersion=10.6.3\n" },
        { "empty file", "" },
    };
    for (const Case& row : cases)
        EXPECT_FALSE(productVersionOf(row.contents)) << row.row;
}

TEST_F(SystemVersionFile, MissingFileOrPath)
{
    // A path that cannot be read as a file, or no path at all, gives null just as a file without a
    // version does.
    EXPECT_FALSE(pxplatform::productVersionInFile(m_directory.string("absent.plist").get()));
    EXPECT_FALSE(pxplatform::productVersionInFile(m_directory.string().get()));
    EXPECT_FALSE(pxplatform::productVersionInFile(nullptr));
}

} // namespace
