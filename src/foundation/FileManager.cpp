#include <PXCore/foundation/FileManager.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

namespace px {

namespace FileAttribute {
String* posixPermissions() { return PX_STR("NSFilePosixPermissions"); }
String* size() { return PX_STR("NSFileSize"); }
String* type() { return PX_STR("NSFileType"); }
String* modificationDate() { return PX_STR("NSFileModificationDate"); }
} // namespace FileAttribute

namespace FileType {
String* regular() { return PX_STR("NSFileTypeRegular"); }
String* directory() { return PX_STR("NSFileTypeDirectory"); }
String* symbolicLink() { return PX_STR("NSFileTypeSymbolicLink"); }
String* socket() { return PX_STR("NSFileTypeSocket"); }
String* characterSpecial() { return PX_STR("NSFileTypeCharacterSpecial"); }
String* blockSpecial() { return PX_STR("NSFileTypeBlockSpecial"); }
String* unknown() { return PX_STR("NSFileTypeUnknown"); }
} // namespace FileType

FileManager* FileManager::defaultManager() { return nullptr; }
std::optional<std::string> FileManager::fileSystemRepresentation(const String*) { return std::nullopt; }
bool FileManager::fileExistsAtPath(const String*) const { return false; }
bool FileManager::fileExistsAtPath(const String*, bool*) const { return false; }
bool FileManager::isDirectoryAtPath(const String*) const { return false; }
bool FileManager::createFileAtPath(const String*, const Data*, const Dictionary*) const { return false; }
bool FileManager::createDirectoryAtPath(const String*, bool, const Dictionary*) const { return false; }
Ref<Dictionary> FileManager::attributesOfItemAtPath(const String*) const { return nullptr; }
bool FileManager::setAttributes(const Dictionary*, const String*) const { return false; }
bool FileManager::removeItemAtPath(const String*) const { return false; }
Ref<Array> FileManager::contentsOfDirectoryAtPath(const String*) const { return nullptr; }
Ref<String> FileManager::currentDirectoryPath() const { return nullptr; }
const char* FileManager::className() const { return "FileManager"; }

Ref<Data> dataWithContentsOfFile(const String*) { return nullptr; }
bool writeDataToFile(const Data*, const String*, bool) { return false; }

} // namespace px
