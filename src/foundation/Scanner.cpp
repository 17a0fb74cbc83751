#include <PXCore/foundation/Scanner.h>

#include <PXCore/foundation/CharacterSet.h>
#include <PXCore/foundation/String.h>

namespace px {

Scanner::Scanner(const String* string) : m_string(const_cast<String*>(string)) {}
Scanner::~Scanner() = default;
Ref<Scanner> Scanner::scannerWithString(const String*) { return nullptr; }
void Scanner::setCharactersToBeSkipped(const CharacterSet*) {}
void Scanner::setScanLocation(Index) {}
bool Scanner::isAtEnd() const { return true; }
bool Scanner::scanString(const String*, Ref<String>*) { return false; }
bool Scanner::scanCharactersFromSet(const CharacterSet*, Ref<String>*) { return false; }
bool Scanner::scanUpToString(const String*, Ref<String>*) { return false; }
bool Scanner::scanUpToCharactersFromSet(const CharacterSet*, Ref<String>*) { return false; }
bool Scanner::scanInt(int*) { return false; }
bool Scanner::scanInteger(Index*) { return false; }
bool Scanner::scanLongLong(long long*) { return false; }
bool Scanner::scanHexInt(unsigned*) { return false; }
bool Scanner::scanHexLongLong(unsigned long long*) { return false; }
bool Scanner::scanDouble(double*) { return false; }
Index Scanner::skippedLocation() const { return m_location; }
const char* Scanner::className() const { return "Scanner"; }

} // namespace px
