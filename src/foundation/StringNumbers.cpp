// Reading numbers from the text of px::String.
#include <PXCore/foundation/String.h>

namespace px {

int String::intValue() const { return 0; }
Index String::integerValue() const { return 0; }
long long String::longLongValue() const { return 0; }
double String::doubleValue() const { return 0; }
float String::floatValue() const { return 0; }
bool String::boolValue() const { return false; }

} // namespace px
