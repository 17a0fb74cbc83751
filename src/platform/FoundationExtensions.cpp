#include <PXCore/platform/FoundationExtensions.h>

namespace pellix_NSStringContent {

bool pellix_containsWhitespace(const px::String*) { return false; }

} // namespace pellix_NSStringContent

namespace pellix_NSStringCreation {

px::Ref<px::String> pellix_hexadecimalStringWithData(const px::Data*) { return nullptr; }

} // namespace pellix_NSStringCreation

namespace pellix_NSDataCreation {

px::Ref<px::Data> pellix_dataWithHexadecimalRepresentation(const px::String*) { return nullptr; }

} // namespace pellix_NSDataCreation

namespace pellix_NSArrayCreation {

bool pellix_containsAllObjectsIdenticalTo(const px::Array*, const px::Object*) { return false; }

} // namespace pellix_NSArrayCreation
