#include <PXCore/foundation/URL.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

#include "TypeIDs.h"

namespace px {

namespace URLProperty {
String* fileExists() { return PX_STR("kCFURLFileExists"); }
String* fileLength() { return PX_STR("kCFURLFileLength"); }
String* filePOSIXMode() { return PX_STR("kCFURLFilePOSIXMode"); }
String* fileDirectoryContents() { return PX_STR("kCFURLFileDirectoryContents"); }
} // namespace URLProperty

URL::URL(Ref<String> string, std::string text, Ref<URL> base)
    : m_string(std::move(string))
    , m_text(std::move(text))
    , m_base(std::move(base))
{
}

URL::~URL() = default;

Ref<URL> URL::make(std::string, const URL*) { return nullptr; }
Ref<URL> URL::withString(const String*, const URL*) { return nullptr; }
Ref<URL> URL::fileURLWithPath(const String*, bool, URLPathStyle, const URL*) { return nullptr; }
Ref<URL> URL::fileURLWithFileSystemRepresentation(const char*, Index, bool, const URL*) { return nullptr; }
Ref<URL> URL::absoluteURL() const { return nullptr; }
Ref<String> URL::absoluteString() const { return nullptr; }
Ref<String> URL::scheme() const { return nullptr; }
Ref<String> URL::resourceSpecifier() const { return nullptr; }
Ref<String> URL::netLocation() const { return nullptr; }
Ref<String> URL::user() const { return nullptr; }
Ref<String> URL::password() const { return nullptr; }
Ref<String> URL::host() const { return nullptr; }
Index URL::port() const { return -1; }
Ref<String> URL::path() const { return nullptr; }
Ref<String> URL::fileSystemPath(URLPathStyle) const { return nullptr; }
std::optional<std::string> URL::fileSystemRepresentation(bool) const { return std::nullopt; }
Ref<String> URL::lastPathComponent() const { return nullptr; }
Ref<String> URL::pathExtension() const { return nullptr; }
bool URL::hasDirectoryPath() const { return false; }
bool URL::isFileURL() const { return false; }
Ref<URL> URL::appendingPathComponent(const String*, bool) const { return nullptr; }
Ref<URL> URL::deletingLastPathComponent() const { return nullptr; }
Ref<URL> URL::appendingPathExtension(const String*) const { return nullptr; }
Ref<URL> URL::deletingPathExtension() const { return nullptr; }
Ref<String> URL::stringByAddingPercentEscapes(const String*, const String*, const String*, StringEncoding)
{
    return nullptr;
}
Ref<String> URL::stringByReplacingPercentEscapes(const String*, const String*) { return nullptr; }
Ref<Object> URL::resourceProperty(const String*, int32_t*) const { return nullptr; }
bool URL::readResource(Ref<Data>*, Ref<Dictionary>*, const Array*, int32_t*) const { return false; }
bool URL::writeResource(const Data*, const Dictionary*, int32_t*) const { return false; }
bool URL::destroyResource(int32_t*) const { return false; }
Ref<String> URL::description() const { return m_string; }
bool URL::isEqual(const Object* other) const { return other == this; }
HashCode URL::hash() const { return 0; }
const char* URL::className() const { return "URL"; }
TypeID URL::typeID() const { return TypeIDs::URL; }
TypeID URL::staticTypeID() { return TypeIDs::URL; }

} // namespace px
