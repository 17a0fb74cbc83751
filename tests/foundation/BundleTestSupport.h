// What the bundle tests share: where the build put the test bundle, and a
// scope that owns the settings a bundle chooses its localization from (the
// "AppleLanguages" preference and the locale variables) and puts them back.
#pragma once

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/CFPreferences.h>
#include <PXCore/foundation/String.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace bundletest {

// Laid out by the test build: an Info.plist, MacOS/Test and MacOS/Converter
// (real shared objects), Resources/Shared.txt, and en.lproj (old-style
// Localizable.strings) and de.lproj (XML Localizable.strings) each with a
// Greeting.txt.
inline std::string testBundlePath() { return PXCORE_BINARY_DIR "/fixtures/Test.bundle"; }
inline constexpr const char* testBundleIdentifier = "com.zorpellix.PXCore.TestBundle";

inline std::string text(const px::String* string) { return string ? string->utf8() : "<null>"; }

class LocaleScope {
public:
    LocaleScope()
    {
        for (Variable& variable : m_variables) {
            if (const char* value = std::getenv(variable.name))
                variable.saved = value;
            ::unsetenv(variable.name);
        }
        m_savedLanguages = px::adoptCF(px::objectFromCF(CFPreferencesCopyValue(
            key(), kCFPreferencesCurrentApplication, kCFPreferencesAnyUser, kCFPreferencesAnyHost)));
        setPreference(nullptr);
    }

    ~LocaleScope()
    {
        for (Variable& variable : m_variables) {
            if (variable.saved)
                ::setenv(variable.name, variable.saved->c_str(), 1);
            else
                ::unsetenv(variable.name);
        }
        setPreference(m_savedLanguages.get());
    }

    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    // Stores the preference as a filter's environment does: for the current
    // application, any user and any host, in this process only.
    void setAppleLanguages(const std::vector<const char*>& languages)
    {
        px::Ref<px::Array> array = px::Array::mutableArray();
        for (const char* language : languages)
            array->addObject(px::String::withUTF8(language).get());
        setPreference(array.get());
    }
    void clearAppleLanguages() { setPreference(nullptr); }

    // A null value unsets the variable.
    static void setVariable(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    struct Variable {
        const char* name;
        std::optional<std::string> saved;
    };

    static CFStringRef key() { return CFSTR("AppleLanguages"); }
    static void setPreference(const px::Object* value)
    {
        CFPreferencesSetValue(
            key(), value, kCFPreferencesCurrentApplication, kCFPreferencesAnyUser, kCFPreferencesAnyHost);
    }

    Variable m_variables[3] = { { "LC_ALL", {} }, { "LC_MESSAGES", {} }, { "LANG", {} } };
    px::Ref<px::Object> m_savedLanguages;
};

} // namespace bundletest
