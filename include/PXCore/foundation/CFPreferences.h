// The C face of preferences: the platform's CFPreferences calls over a store
// kept in memory for the life of the process. Nothing is read from or written
// to disk; a value set here is seen by this process only.
//
// Preferences live in domains named by an application, a user and a host,
// each either a name or one of the constants below. Domains are told apart
// by the text of their three names, so kCFPreferencesCurrentUser and the
// current user's login name name two different domains.
//
// Values are property-list objects. A mutable string, data, array, dictionary
// or set is stored as an immutable copy (its elements are shared), any other
// value is retained. Copy results are +1 (the caller CFReleases them). Null
// arguments where a name or key is needed make a call do nothing (Set) or
// return null (Copy). Every call is safe from any thread.
#pragma once

#include <PXCore/foundation/CFBase.h>
#include <PXCore/foundation/CFPropertyList.h>
#include <PXCore/foundation/CFString.h>

extern "C" {

// Immortal strings whose texts are their own names, as on the platform.
extern const CFStringRef kCFPreferencesAnyApplication;
extern const CFStringRef kCFPreferencesCurrentApplication;
extern const CFStringRef kCFPreferencesAnyHost;
extern const CFStringRef kCFPreferencesCurrentHost;
extern const CFStringRef kCFPreferencesAnyUser;
extern const CFStringRef kCFPreferencesCurrentUser;

// Sets `key` in the one domain (application, user, host); a null value
// removes it.
void CFPreferencesSetValue(
    CFStringRef key, CFPropertyListRef value, CFStringRef applicationID, CFStringRef userName, CFStringRef hostName);
// The value of `key` in exactly that domain, or null.
CFPropertyListRef CFPreferencesCopyValue(
    CFStringRef key, CFStringRef applicationID, CFStringRef userName, CFStringRef hostName);

// Sets `key` for the application, the current user and any host; a null
// value removes it.
void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// The first value of `key` found in the application's search list: for the
// current user, then for any user, each first for the application and then
// for any application, and within those first for the current host, then
// for any host:
//   (application, current user, current host), (application, current user, any host),
//   (any application, current user, current host), (any application, current user, any host),
//   (application, any user, current host), (application, any user, any host),
//   (any application, any user, current host), (any application, any user, any host).
// Null when no domain holds the key.
CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);

// Nothing to write: answers true for any application ID but null.
Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

} // extern "C"
