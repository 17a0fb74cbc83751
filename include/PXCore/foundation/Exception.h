// px::Exception: the platform's named exceptions, raised and caught as C++
// exceptions. Every locked section of the library uses RAII guards, so an
// exception passing through releases the lock.
#pragma once

#include <PXCore/foundation/Ref.h>

#include <exception>
#include <string>

namespace px {

class Dictionary;
class Object;
class String;

// The platform's exception names, as text.
inline constexpr const char* NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* NSInvalidArgumentException = "NSInvalidArgumentException";
inline constexpr const char* NSRangeException = "NSRangeException";
inline constexpr const char* NSUndefinedKeyException = "NSUndefinedKeyException";

class Exception : public std::exception {
public:
    Exception(Ref<String> name, Ref<String> reason, Ref<Dictionary> userInfo = nullptr);
    Exception(const char* name, const char* reason);
    Exception(const Exception&);
    Exception& operator=(const Exception&);
    ~Exception() override;

    // Raises an exception with the given name and a reason made from a
    // format (the platform's conversions, %@ included).
    [[noreturn]] static void raise(const char* name, const char* format, ...);
    [[noreturn]] static void raise(const char* name, const String* format, ...);

    String* name() const { return m_name.get(); }
    String* reason() const { return m_reason.get(); }
    Dictionary* userInfo() const { return m_userInfo.get(); }

    bool isNamed(const char* name) const;

    // The reason as UTF-8.
    const char* what() const noexcept override;

private:
    Ref<String> m_name;
    Ref<String> m_reason;
    Ref<Dictionary> m_userInfo;
    std::string m_what;
};

} // namespace px
