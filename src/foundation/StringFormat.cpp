#include <PXCore/foundation/String.h>

namespace px {

Ref<String> String::withFormat(const char*, ...) { return nullptr; }

Ref<String> String::withFormat(const String*, ...) { return nullptr; }

Ref<String> String::withFormatArguments(const String*, va_list) { return nullptr; }

Ref<String> String::withFormatArguments(const char*, va_list) { return nullptr; }

void String::appendFormat(const char*, ...) { }

void String::appendFormat(const String*, ...) { }

} // namespace px
