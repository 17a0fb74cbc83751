/*
 * Drives the CFPreferences functions with px strings and arrays and checks which domain a value
 * lands in, which one a search picks, who owns what, and what null arguments do. A value is
 * addressed by key, application, user and host: the plain Set and Copy calls name all of them,
 * while the App variants take only the application and fix or search the rest. The tests share one
 * process-wide store and are kept apart by the text passed to key(), so a new test needs a text
 * that no other uses. Reads of strings go through copiedText(), which also gives back the
 * reference that a Copy call hands out, whereas the ownership test releases by hand. The last test
 * runs the same calls from several threads at once.
 */
#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFPreferences.h>
#include <PXCore/foundation/String.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using px::Ref;
using px::String;

// The store lives as long as the process, so every test uses keys of its own.
Ref<String> key(const std::string& text) { return String::withUTF8("test.preferences." + text); }

// The text of a preference value, "" when there is none or it is no string.
std::string copiedText(CFPropertyListRef value)
{
    // The Copy functions give their caller a reference. Adopting it here means that a nested call
    // such as copiedText(CFPreferencesCopyValue(...)) releases the value once owned goes out of
    // scope, after the text has been copied out.
    Ref<px::Object> owned = px::adoptCF(px::objectFromCF(value));
    // The cast yields null for a null value as well as for an object of another type, so both come
    // back as "". Tests that must prove a key is absent therefore compare the raw pointer with
    // nullptr instead.
    auto* string = dynamic_cast<const String*>(owned.get());
    return string ? string->utf8() : std::string();
}

TEST(PreferencesTest, ConstantsCarryTheirOwnNames)
{
    struct ConstantCase {
        CFStringRef constant;
        const char* text;
    } cases[] = {
        { kCFPreferencesAnyApplication, "kCFPreferencesAnyApplication" },
        { kCFPreferencesCurrentApplication, "kCFPreferencesCurrentApplication" },
        { kCFPreferencesAnyHost, "kCFPreferencesAnyHost" },
        { kCFPreferencesCurrentHost, "kCFPreferencesCurrentHost" },
        { kCFPreferencesAnyUser, "kCFPreferencesAnyUser" },
        { kCFPreferencesCurrentUser, "kCFPreferencesCurrentUser" },
    };
    for (const ConstantCase& row : cases) {
        // Stops the test before the next line dereferences a null constant. The constants are
        // objects that can be read directly, which is why utf8() can be called on them.
        ASSERT_TRUE(row.constant) << row.text;
        EXPECT_EQ(row.constant->utf8(), row.text);
        // The other tests pass these constants around without retaining or releasing them, so
        // their lifetime must not hang on anyone's reference count.
        EXPECT_TRUE(row.constant->isImmortal()) << row.text;
    }
}

// Writes one value under three domain names, then repeats the read with a single name changed each
// time. Since only one name differs per read, a failure points at the name that the store ignores.
TEST(PreferencesTest, ValueIsSetAndCopiedInExactlyItsDomain)
{
    Ref<String> name = key("exact");
    CFPreferencesSetValue(
        name.get(), CFSTR("value"), CFSTR("com.example.app"), kCFPreferencesAnyUser, kCFPreferencesAnyHost);
    // Reads with exactly the names used for writing. CFPreferencesCopyValue does not search other
    // domains, so the refusals that follow are about the store and not about a search order.
    EXPECT_EQ(copiedText(CFPreferencesCopyValue(
                  name.get(), CFSTR("com.example.app"), kCFPreferencesAnyUser, kCFPreferencesAnyHost)),
        "value");
    // Domains are told apart by each of their three names.
    EXPECT_EQ(
        CFPreferencesCopyValue(name.get(), CFSTR("com.example.other"), kCFPreferencesAnyUser, kCFPreferencesAnyHost),
        nullptr);
    // Only the user differs here: the value was set for any user and must not show up for the
    // current one.
    EXPECT_EQ(
        CFPreferencesCopyValue(name.get(), CFSTR("com.example.app"), kCFPreferencesCurrentUser, kCFPreferencesAnyHost),
        nullptr);
    // Only the host differs here, any host against the current host.
    EXPECT_EQ(
        CFPreferencesCopyValue(name.get(), CFSTR("com.example.app"), kCFPreferencesAnyUser, kCFPreferencesCurrentHost),
        nullptr);

    // A null value removes the key.
    CFPreferencesSetValue(name.get(), nullptr, CFSTR("com.example.app"), kCFPreferencesAnyUser, kCFPreferencesAnyHost);
    // The same read that gave "value" above must now find nothing, which proves that the null
    // value removed the entry and was not stored as an empty one.
    EXPECT_EQ(
        CFPreferencesCopyValue(name.get(), CFSTR("com.example.app"), kCFPreferencesAnyUser, kCFPreferencesAnyHost),
        nullptr);
}

// Follows the retain count of one array through the store: 1 when created, 2 once set, 3 while a
// copy is held, 2 after CFRelease and 1 again once the key is removed. A count that is off by one
// at a step shows a leaked or missing reference there.
TEST(PreferencesTest, CopyGivesTheCallerAReference)
{
    Ref<String> name = key("ownership");
    // An immutable array is used on purpose, because the pointer comparison below needs the store
    // to keep this very object. A mutable value is stored as a snapshot instead, as the next test
    // shows.
    Ref<px::Array> value = px::Array::arrayWithObjects({ PX_STR("en-US") });
    CFPreferencesSetAppValue(name.get(), value.get(), CFSTR("com.example.ownership"));
    // Held by the caller and by the store.
    EXPECT_EQ(value->retainCount(), 2u);
    CFPropertyListRef copied = CFPreferencesCopyAppValue(name.get(), CFSTR("com.example.ownership"));
    EXPECT_EQ(copied, value.get());
    EXPECT_EQ(value->retainCount(), 3u);
    // Gives back the reference from CFPreferencesCopyAppValue. Without it the final count would be
    // 2 and not 1.
    CFRelease(copied);
    // A null value removes the key, and with it goes the reference held by the store.
    CFPreferencesSetAppValue(name.get(), nullptr, CFSTR("com.example.ownership"));
    EXPECT_EQ(value->retainCount(), 1u);
}

// Changes a string after it has been set. If the store kept the caller's object, the read would
// give "before and after"; it has to give the text as it was at the time of the call.
TEST(PreferencesTest, MutableValueIsStoredAsItWasWhenSet)
{
    Ref<String> name = key("mutable");
    Ref<String> value = String::mutableWithUTF8("before");
    CFPreferencesSetAppValue(name.get(), value.get(), kCFPreferencesCurrentApplication);
    value->appendUTF8(" and after");
    EXPECT_EQ(copiedText(CFPreferencesCopyAppValue(name.get(), kCFPreferencesCurrentApplication)), "before");
}

// Each row writes labels into some domains under a key of its own and then searches for
// application app. The user outranks the application and the application outranks the host: a
// value for any application, the current user and any host beats one for app, any user and the
// current host.
TEST(PreferencesTest, AppValueIsSearchedFromTheMostSpecificDomain)
{
    // The platform's documented search order: the current user before any
    // user; within each, the application before any application; within
    // each, the current host before any host.
    struct Domain {
        // The label is also the string stored in that domain, so the text that comes back names
        // the domain that won the search.
        const char* label;
        CFStringRef application;
        CFStringRef user;
        CFStringRef host;
    };
    const CFStringRef app = CFSTR("com.example.search");
    const Domain appUserHost { "app/user/host", app, kCFPreferencesCurrentUser, kCFPreferencesCurrentHost };
    const Domain appUserAnyHost { "app/user/anyhost", app, kCFPreferencesCurrentUser, kCFPreferencesAnyHost };
    const Domain anyAppUserHost { "anyapp/user/host", kCFPreferencesAnyApplication, kCFPreferencesCurrentUser,
        kCFPreferencesCurrentHost };
    const Domain anyAppUserAnyHost { "anyapp/user/anyhost", kCFPreferencesAnyApplication, kCFPreferencesCurrentUser,
        kCFPreferencesAnyHost };
    const Domain appAnyUserHost { "app/anyuser/host", app, kCFPreferencesAnyUser, kCFPreferencesCurrentHost };
    const Domain appAnyUserAnyHost { "app/anyuser/anyhost", app, kCFPreferencesAnyUser, kCFPreferencesAnyHost };
    const Domain anyAppAnyUserAnyHost { "anyapp/anyuser/anyhost", kCFPreferencesAnyApplication, kCFPreferencesAnyUser,
        kCFPreferencesAnyHost };
    // This domain matches the search in user and host but not in application, so a search for app
    // must pass over it.
    const Domain otherApp { "otherapp/user/anyhost", CFSTR("com.example.other"), kCFPreferencesCurrentUser,
        kCFPreferencesAnyHost };

    struct SearchCase {
        const char* name;
        // Written in the order listed. The first three rows write the winner last and the fourth
        // writes it first, so neither the first nor the latest write can pass for the search
        // order.
        std::vector<Domain> setIn;
        const char* expected; // the label of the winning domain, "" for none
    } cases[] = {
        { "host before any host", { appUserAnyHost, appUserHost }, "app/user/host" },
        { "application before any application", { anyAppUserHost, appUserAnyHost }, "app/user/anyhost" },
        { "current user before any user", { appAnyUserHost, anyAppUserAnyHost }, "anyapp/user/anyhost" },
        { "any user when the current user has none", { appAnyUserAnyHost, anyAppAnyUserAnyHost },
            "app/anyuser/anyhost" },
        { "any user and any host alone, as a language choice is stored", { appAnyUserAnyHost }, "app/anyuser/anyhost" },
        { "global domain as the last resort", { anyAppAnyUserAnyHost }, "anyapp/anyuser/anyhost" },
        { "another application's value is not seen", { otherApp }, "" },
        { "nothing set", {}, "" },
    };
    for (const SearchCase& row : cases) {
        // The row's name becomes part of the key, so values left in the store by earlier rows
        // cannot win a later search. Two rows with the same name would share their values.
        Ref<String> name = key(std::string("search.") + row.name);
        for (const Domain& domain : row.setIn) {
            CFPreferencesSetValue(
                name.get(), String::withUTF8(domain.label).get(), domain.application, domain.user, domain.host);
        }
        // A search without a result comes back as "" from copiedText(), which is what the last two
        // rows expect.
        EXPECT_EQ(copiedText(CFPreferencesCopyAppValue(name.get(), app)), row.expected) << row.name;
    }
}

// Sets through the App call but reads through the exact one. A read with CFPreferencesCopyAppValue
// would also succeed if the value had gone to another domain on the search path.
TEST(PreferencesTest, SetAppValueWritesTheCurrentUserAndAnyHost)
{
    Ref<String> name = key("set app value");
    CFPreferencesSetAppValue(name.get(), CFSTR("stored"), CFSTR("com.example.setapp"));
    EXPECT_EQ(copiedText(CFPreferencesCopyValue(
                  name.get(), CFSTR("com.example.setapp"), kCFPreferencesCurrentUser, kCFPreferencesAnyHost)),
        "stored");
    EXPECT_TRUE(CFPreferencesAppSynchronize(CFSTR("com.example.setapp")));
}

// Passes null for one argument at a time, first to the setters and then to the getters. The
// setters must leave nothing behind, the getters must give null, and synchronizing a null
// application must report failure.
TEST(PreferencesTest, NullNamesAndKeysDoNothing)
{
    Ref<String> name = key("null arguments");
    CFPreferencesSetValue(
        nullptr, CFSTR("v"), kCFPreferencesCurrentApplication, kCFPreferencesAnyUser, kCFPreferencesAnyHost);
    CFPreferencesSetValue(name.get(), CFSTR("v"), nullptr, kCFPreferencesAnyUser, kCFPreferencesAnyHost);
    CFPreferencesSetValue(name.get(), CFSTR("v"), kCFPreferencesCurrentApplication, nullptr, kCFPreferencesAnyHost);
    CFPreferencesSetValue(name.get(), CFSTR("v"), kCFPreferencesCurrentApplication, kCFPreferencesAnyUser, nullptr);
    CFPreferencesSetAppValue(name.get(), CFSTR("v"), nullptr);
    // The same key went through the setters with a null application, user or host. This search
    // starts from the current application and would find a value that had been filed there under
    // some fallback name.
    EXPECT_EQ(CFPreferencesCopyAppValue(name.get(), kCFPreferencesCurrentApplication), nullptr);
    EXPECT_EQ(CFPreferencesCopyAppValue(nullptr, kCFPreferencesCurrentApplication), nullptr);
    EXPECT_EQ(CFPreferencesCopyAppValue(name.get(), nullptr), nullptr);
    EXPECT_EQ(
        CFPreferencesCopyValue(name.get(), kCFPreferencesCurrentApplication, nullptr, kCFPreferencesAnyHost), nullptr);
    EXPECT_FALSE(CFPreferencesAppSynchronize(nullptr));
}

// Six threads each do 300 rounds on a key of their own and on one common key, which makes 1800
// writes to the common key while others read it.
TEST(PreferencesTest, ManyThreadsSetAndCopyAtOnce)
{
    constexpr int threads = 6;
    constexpr int rounds = 300;
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        // The number is captured by value because the loop variable changes while the workers are
        // already running.
        workers.emplace_back([thread] {
            Ref<String> own = key("threads." + std::to_string(thread));
            Ref<String> shared = key("threads.shared");
            for (int round = 0; round < rounds; ++round) {
                Ref<String> value = String::withFormat("%d", round);
                CFPreferencesSetAppValue(own.get(), value.get(), kCFPreferencesCurrentApplication);
                CFPreferencesSetAppValue(shared.get(), value.get(), kCFPreferencesCurrentApplication);
                // No other thread writes this key, so the read must give exactly the number set in
                // this round.
                EXPECT_EQ(copiedText(CFPreferencesCopyAppValue(own.get(), kCFPreferencesCurrentApplication)),
                    std::to_string(round));
                // Another thread may replace the common value between the set and the copy, so the
                // number itself cannot be predicted. The key is never removed and each stored text
                // holds at least one digit, so an empty result would mean a lost or damaged value.
                EXPECT_FALSE(
                    copiedText(CFPreferencesCopyAppValue(shared.get(), kCFPreferencesCurrentApplication)).empty());
            }
        });
    }
    // Destroying a std::thread that is still joinable ends the program, so each worker is joined
    // before the vector goes away.
    for (auto& worker : workers)
        worker.join();
}

} // namespace
