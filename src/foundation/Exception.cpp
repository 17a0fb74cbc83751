/*
 * Carries a name, a reason and optional user info as a C++ exception, and lets raise() format the
 * reason and throw in one call. A null name or reason is replaced by an empty string at
 * construction, so the later accessors can use both without checking.
 */
#include <PXCore/foundation/Exception.h>

#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/String.h>

namespace px {

// m_what reads m_reason, so it has to be declared after it in the class. Keeping the text here
// lets what() return a pointer that lives as long as the exception.
Exception::Exception(Ref<String> name, Ref<String> reason, Ref<Dictionary> userInfo)
    : m_name(name ? std::move(name) : Ref<String>(String::empty()))
    , m_reason(reason ? std::move(reason) : Ref<String>(String::empty()))
    , m_userInfo(std::move(userInfo))
    , m_what(m_reason->utf8())
{
}

Exception::Exception(const char* name, const char* reason)
    : Exception(String::withUTF8(name ? name : ""), String::withUTF8(reason ? reason : ""))
{
}

Exception::Exception(const Exception&) = default;
Exception& Exception::operator=(const Exception&) = default;
Exception::~Exception() = default;

void Exception::raise(const char* name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Ref<String> reason = String::withFormatArguments(format, arguments);
    // Must come before the throw, which leaves the function.
    va_end(arguments);
    throw Exception(String::withUTF8(name ? name : ""), std::move(reason));
}

void Exception::raise(const char* name, const String* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Ref<String> reason = String::withFormatArguments(format, arguments);
    va_end(arguments);
    throw Exception(String::withUTF8(name ? name : ""), std::move(reason));
}

bool Exception::isNamed(const char* name) const { return name && m_name->utf8() == name; }

const char* Exception::what() const noexcept { return m_what.c_str(); }

} // namespace px
