/*
 * Keeps preference values in memory, in one process-wide store reached through C functions. A
 * value is filed under a domain, which is the texts of application, user and host together, and
 * then under its key. Setting turns the value into a form the caller can't edit and files it under
 * a lock; copying looks it up under the same lock and hands the caller a reference of its own. The
 * app-level read tries several domains in turn, from the most specific to the most general.
 */
#include <PXCore/foundation/CFPreferences.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/Lock.h>
#include <PXCore/foundation/Set.h>
#include <PXCore/foundation/String.h>

#include <map>
#include <string>
#include <tuple>

extern "C" {

const CFStringRef kCFPreferencesAnyApplication = CFSTR("kCFPreferencesAnyApplication");
const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");
const CFStringRef kCFPreferencesAnyHost = CFSTR("kCFPreferencesAnyHost");
const CFStringRef kCFPreferencesCurrentHost = CFSTR("kCFPreferencesCurrentHost");
const CFStringRef kCFPreferencesAnyUser = CFSTR("kCFPreferencesAnyUser");
const CFStringRef kCFPreferencesCurrentUser = CFSTR("kCFPreferencesCurrentUser");

} // extern "C"

namespace px {
namespace {

using Domain = std::tuple<std::u16string, std::u16string, std::u16string>;

// An immutable form of a mutable value, so later edits by the caller do not
// change the stored preference.
Ref<Object> storedValue(const Object* value)
{
    if (auto* string = dynamic_cast<const String*>(value))
        return string->copy();
    if (auto* data = dynamic_cast<const Data*>(value))
        return data->copy();
    if (auto* array = dynamic_cast<const Array*>(value))
        return array->copy();
    if (auto* dictionary = dynamic_cast<const Dictionary*>(value))
        return dictionary->copy();
    if (auto* set = dynamic_cast<const Set*>(value))
        return set->copy();
    // Other types are stored as the very object passed in. The cast is needed only because the
    // store holds non-const references.
    return const_cast<Object*>(value);
}

class PreferenceStore {
public:
    // A null value removes the key, and removing an absent key changes no value.
    void set(const Domain& domain, std::u16string_view key, Ref<Object> value)
    {
        Ref<Object> previous;
        Locker locker(m_lock);
        // Creates an empty map for a domain seen for the first time, even on a removal; find()
        // gives null for an empty domain just as for an absent one.
        auto& values = m_domains[domain];
        auto entry = values.find(key);
        if (entry != values.end()) {
            // Released after the lock, as `previous` goes out of scope last.
            previous = std::move(entry->second);
            if (value)
                entry->second = std::move(value);
            else
                values.erase(entry);
        } else if (value) {
            values.emplace(std::u16string(key), std::move(value));
        }
    }

    Ref<Object> find(const Domain& domain, std::u16string_view key)
    {
        Locker locker(m_lock);
        auto values = m_domains.find(domain);
        if (values == m_domains.end())
            return nullptr;
        auto entry = values->second.find(key);
        // The returned reference is made before the lock is released, so a concurrent set() can't
        // free the object in between.
        return entry != values->second.end() ? entry->second : nullptr;
    }

private:
    Lock m_lock;
    // The transparent std::less<> lets a string view be looked up without building a
    // std::u16string first.
    std::map<Domain, std::map<std::u16string, Ref<Object>, std::less<>>> m_domains PX_GUARDED_BY(m_lock);
};

// The first call creates the store, and C++ makes that safe between threads. It is never
// destroyed, so code running at exit can still use it.
PreferenceStore& store()
{
    // Lives until the process ends.
    static PreferenceStore* const instance = new PreferenceStore;
    return *instance;
}

Domain domainNamed(CFStringRef applicationID, CFStringRef userName, CFStringRef hostName)
{
    // The order application, user, host is part of the lookup key. Copying the text makes equal
    // strings name the same domain, whichever objects carry them.
    return { std::u16string(applicationID->view()), std::u16string(userName->view()),
        std::u16string(hostName->view()) };
}

// Gives up the reference without releasing it, so the caller must release the result.
CFPropertyListRef copyResult(Ref<Object> value) { return value.leakRef(); }

} // namespace
} // namespace px

extern "C" {

void CFPreferencesSetValue(
    CFStringRef key, CFPropertyListRef value, CFStringRef applicationID, CFStringRef userName, CFStringRef hostName)
{
    if (!key || !applicationID || !userName || !hostName)
        return;
    try {
        // The copy is made before set() takes the lock. A null value stays null, which set() takes
        // as a removal.
        px::Ref<px::Object> stored = value ? px::storedValue(px::objectFromCF(value)) : nullptr;
        px::store().set(px::domainNamed(applicationID, userName, hostName), key->view(), std::move(stored));
    } catch (...) {
        // The C face lets no exception out; an allocation failure leaves the
        // preference as it was.
    }
}

CFPropertyListRef CFPreferencesCopyValue(
    CFStringRef key, CFStringRef applicationID, CFStringRef userName, CFStringRef hostName)
{
    if (!key || !applicationID || !userName || !hostName)
        return nullptr;
    try {
        return px::copyResult(px::store().find(px::domainNamed(applicationID, userName, hostName), key->view()));
    } catch (...) {
        // A failed lookup therefore looks the same to the caller as a missing preference.
        return nullptr;
    }
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID)
{
    CFPreferencesSetValue(key, value, applicationID, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
}

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID)
{
    if (!key || !applicationID)
        return nullptr;
    const CFStringRef users[] = { kCFPreferencesCurrentUser, kCFPreferencesAnyUser };
    const CFStringRef applications[] = { applicationID, kCFPreferencesAnyApplication };
    const CFStringRef hosts[] = { kCFPreferencesCurrentHost, kCFPreferencesAnyHost };
    // The host varies fastest and the user slowest. A value from CFPreferencesSetAppValue (current
    // user, any host) is thus found on the second lookup, unless a current-host value for that
    // application hides it; any-application values come after both.
    for (CFStringRef user : users) {
        for (CFStringRef application : applications) {
            for (CFStringRef host : hosts) {
                if (CFPropertyListRef value = CFPreferencesCopyValue(key, application, user, host))
                    return value;
            }
        }
    }
    return nullptr;
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) { return applicationID != nullptr; }

} // extern "C"
