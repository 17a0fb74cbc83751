/*
 * Holds the two shared truth-value objects, gives them their text, hash and type, and offers them
 * to C code as CF constants.
 */
#include <PXCore/foundation/Boolean.h>

#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {
// constinit rules out construction at run time, so static initializers in other files can already
// use both objects.
constinit Boolean Boolean::s_true(true);
constinit Boolean Boolean::s_false(false);

Ref<String> Boolean::description() const { return String::withUTF8(m_value ? "1" : "0"); }

// There are only the two constants, so identity is equality.
bool Boolean::isEqual(const Object* other) const { return other == this; }

HashCode Boolean::hash() const { return m_value ? 1 : 0; }

const char* Boolean::className() const { return "Boolean"; }

TypeID Boolean::typeID() const { return TypeIDs::Boolean; }

TypeID Boolean::staticTypeID() { return TypeIDs::Boolean; }

} // namespace px

extern "C" {

const CFBooleanRef kCFBooleanTrue = px::Boolean::trueValue();
const CFBooleanRef kCFBooleanFalse = px::Boolean::falseValue();

// A null reference reads as false instead of being dereferenced.
Boolean CFBooleanGetValue(CFBooleanRef boolean) { return boolean && boolean->value(); }

CFTypeID CFBooleanGetTypeID(void) { return px::TypeIDs::Boolean; }

} // extern "C"
