// Path operations on the text of px::String.
#include <PXCore/foundation/String.h>

#if __has_include(<PXCore/foundation/Array.h>)
#include <PXCore/foundation/Array.h>
#define PXCORE_HAVE_ARRAY 1
#endif


namespace px {

Ref<String> String::lastPathComponent() const { return nullptr; }
Ref<String> String::pathExtension() const { return nullptr; }
Ref<String> String::stringByDeletingLastPathComponent() const { return nullptr; }
Ref<String> String::stringByDeletingPathExtension() const { return nullptr; }
Ref<String> String::stringByAppendingPathComponent(const String*) const { return nullptr; }
Ref<String> String::stringByAppendingPathExtension(const String*) const { return nullptr; }
#if PXCORE_HAVE_ARRAY
Ref<Array> String::pathComponents() const { return nullptr; }
#endif
Ref<String> String::stringByStandardizingPath() const { return nullptr; }
Ref<String> String::stringByExpandingTildeInPath() const { return nullptr; }
bool String::isAbsolutePath() const { return false; }

} // namespace px
