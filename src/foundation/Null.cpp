/*
 * Defines the shared null object, its description and type ID, and its C interface.
 */
#include <PXCore/foundation/Null.h>

#include <PXCore/foundation/CFNumber.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {
// Constant initialization makes the object ready before any dynamic initializer runs.
constinit Null Null::s_null;

Ref<String> Null::description() const { return String::withUTF8("<null>"); }

const char* Null::className() const { return "Null"; }

TypeID Null::typeID() const { return TypeIDs::Null; }

TypeID Null::staticTypeID() { return TypeIDs::Null; }

} // namespace px

extern "C" {

const CFNullRef kCFNull = px::Null::null();

CFTypeID CFNullGetTypeID(void) { return px::TypeIDs::Null; }

} // extern "C"
