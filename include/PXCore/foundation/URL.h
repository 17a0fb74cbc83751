// px::URL: an immutable URL, its text and an optional base URL against which
// that text is read (RFC 3986). A URL is made only from valid text: a string
// with a space, a raw non-ASCII character, a bad percent escape or anything
// else RFC 3986 does not allow gives no URL. Everything a URL holds is fixed
// at creation, so one URL may be read from any number of threads.
//
// Which parts are read from the URL's own text and which from its absolute
// form (the text resolved against the base):
//   - string() and path() are the URL's own, as written;
//   - every other part (scheme, net location and its pieces, port, file-system
//     path, last component, extension, directory flag) comes from the absolute
//     form, so a relative URL answers with the base's scheme and host.
// Parts the URL lacks are null (the port: -1). Opaque URLs, whose text after
// the scheme does not start with "/" ("stdout:reserved", "mailto:a@b"), have
// no net location and no path.
//
// File URLs made from file-system paths are "file:///…": the path's UTF-8
// bytes with the characters a path may not hold percent-escaped, and a
// trailing "/" for a directory. A relative path gives a relative URL whose
// base is the file URL of the working directory (or the base given).
//
// Resource access (file URLs only; other schemes answer UnknownScheme)
// reports success as a bool and the reason for a failure as one of the
// URLError codes, 0 when there was none. Nothing here raises.
#pragma once

#include <PXCore/foundation/Object.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace px {

class Array;
class Data;
class Dictionary;
class String;

// How a file-system path is written. Only the POSIX style ("/" between
// components) is supported; the others give no URL.
enum class URLPathStyle : Index {
    POSIX = 0,
    HFS = 1,
    Windows = 2,
};

// Error codes of resource access, with the platform's values.
enum URLError : int32_t {
    URLErrorNone = 0,
    URLErrorUnknown = -10,
    URLErrorUnknownScheme = -11,
    URLErrorResourceNotFound = -12,
    URLErrorResourceAccessViolation = -13,
    URLErrorRemoteHostUnavailable = -14,
    URLErrorImproperArguments = -15,
    URLErrorUnknownPropertyKey = -16,
    URLErrorPropertyKeyUnavailable = -17,
    URLErrorTimeout = -18,
};

// Resource property keys, with the platform's texts.
namespace URLProperty {
// "kCFURLFileExists": a boolean; reading it fails only for a path that
// cannot be checked at all, a missing file answers false with no error.
String* fileExists();
// "kCFURLFileLength": a number (64-bit), the size in bytes.
String* fileLength();
// "kCFURLFilePOSIXMode": a number (32-bit), the item's whole st_mode (type
// and permission bits). The one property that can be written (see
// URL::writeResource).
String* filePOSIXMode();
// "kCFURLFileDirectoryContents": an array of absolute file URLs, one per
// entry of the directory without "." and "..", sorted by name; entries that
// are directories have directory URLs. Names that are not UTF-8 are left out.
//
// Reading a property follows symbolic links (removal does not).
String* fileDirectoryContents();
} // namespace URLProperty

class URL final : public Object {
public:
    ~URL() override;

    // ---- Creation ---------------------------------------------------------------
    // The URL written by `string`, read against `base` when given (null: an
    // absolute or relative URL on its own). Null for a null string, text that
    // is not a valid URL or URL reference, or empty text without a base.
    [[nodiscard]] static Ref<URL> withString(const String* string, const URL* base = nullptr);
    // The file URL of a file-system path, a directory URL when `isDirectory`
    // (a trailing "/" is added or removed to match; "/" is always a
    // directory). A relative path is read against `base`, or against the
    // working directory when `base` is null. Null for a null or empty path,
    // one holding a NUL character or a lone surrogate, a style other than
    // POSIX, or a relative path when the working directory cannot be read.
    [[nodiscard]] static Ref<URL> fileURLWithPath(
        const String* path, bool isDirectory, URLPathStyle style = URLPathStyle::POSIX, const URL* base = nullptr);
    // The same from the path's bytes as the system takes them (any bytes but
    // NUL; they need not be UTF-8).
    [[nodiscard]] static Ref<URL> fileURLWithFileSystemRepresentation(
        const char* bytes, Index length, bool isDirectory, const URL* base = nullptr);

    // ---- Text and base ---------------------------------------------------------------
    // The URL's own text, borrowed for the URL's lifetime.
    String* string() const { return m_string.get(); }
    // The base, borrowed for the URL's lifetime; null for an absolute URL
    // made without one.
    URL* baseURL() const { return m_base.get(); }
    // The URL resolved against its base (RFC 3986 section 5.2), with no
    // base; this URL itself when it has none.
    [[nodiscard]] Ref<URL> absoluteURL() const;
    [[nodiscard]] Ref<String> absoluteString() const;

    // ---- Parts ---------------------------------------------------------------------------
    // "http", as written (letter case kept).
    [[nodiscard]] Ref<String> scheme() const;
    // For an opaque URL everything after "scheme:"; otherwise what follows
    // the path ("?query", "#fragment", with their delimiters), null when
    // nothing does. From the URL's own text.
    [[nodiscard]] Ref<String> resourceSpecifier() const;
    // "user:password@host:port" as written, escapes kept; null when the URL
    // has no authority or an empty one ("file:///…").
    [[nodiscard]] Ref<String> netLocation() const;
    // User name, password and host with escapes decoded; an IPv6 host
    // without its brackets, an empty host as null.
    [[nodiscard]] Ref<String> user() const;
    [[nodiscard]] Ref<String> password() const;
    [[nodiscard]] Ref<String> host() const;
    // The port, or -1 when the URL names none (or names one that is empty or
    // beyond 32 bits).
    Index port() const;
    // The URL's own path as written, escapes kept ("" for "http://host");
    // null for an opaque URL.
    [[nodiscard]] Ref<String> path() const;
    // The absolute path with escapes decoded as UTF-8 and no trailing "/"
    // (except for "/" itself). Null for an opaque URL, or a path whose
    // escapes decode to a NUL or to bytes that are not UTF-8.
    [[nodiscard]] Ref<String> fileSystemPath(URLPathStyle style = URLPathStyle::POSIX) const;
    // The same path's raw bytes, escapes decoded but not read as UTF-8; from
    // the own path instead of the absolute one when `resolveAgainstBase` is
    // false. Nothing when there is no path or it decodes to a NUL.
    std::optional<std::string> fileSystemRepresentation(bool resolveAgainstBase = true) const;
    // The last component of the absolute path, decoded, ignoring a trailing
    // "/" ("/" for the root, "" for an empty path); null for an opaque URL.
    [[nodiscard]] Ref<String> lastPathComponent() const;
    // The extension of the last component (after its last ".", the "." not
    // being its first character), decoded; null when there is none.
    [[nodiscard]] Ref<String> pathExtension() const;
    // True when the absolute path ends with "/".
    bool hasDirectoryPath() const;
    // True when the scheme is "file" (in any letter case).
    bool isFileURL() const;

    // ---- Path edits -----------------------------------------------------------------------
    // New URLs made from this one's own text, with the same base. Components
    // and extensions are given unescaped and are percent-escaped here. Null
    // for an opaque URL, a null argument, or an edit whose result would not
    // be a valid URL.
    //
    // Appends "/" (when the path does not end with one) and the component,
    // then "/" when `isDirectory`.
    [[nodiscard]] Ref<URL> appendingPathComponent(const String* component, bool isDirectory) const;
    // Drops the last component, keeping the "/" before it: ".../a/b" and
    // ".../a/b/" both give ".../a/". When there is no component to drop ("/",
    // "", or a path ending in "..") a "../" is added instead.
    [[nodiscard]] Ref<URL> deletingLastPathComponent() const;
    // Adds "." and `extension` to the last component (before a trailing
    // "/"). Null when the last component is empty or `extension` is empty or
    // holds a "/".
    [[nodiscard]] Ref<URL> appendingPathExtension(const String* extension) const;
    // Drops the last component's extension (".ext"); a URL with the same
    // text when there is none.
    [[nodiscard]] Ref<URL> deletingPathExtension() const;

    // ---- Percent escapes -----------------------------------------------------------------
    // `string` with every character escaped (as "%XX" for each of its bytes
    // in `encoding`) that is not a legal URL character (RFC 3986's
    // unreserved and reserved characters; "%" is never legal), or that is in
    // `legalToEscape`, unless it is in `leaveUnescaped` (which wins). Either
    // set may be null. Null for a null string or a character to escape that
    // `encoding` cannot hold.
    [[nodiscard]] static Ref<String> stringByAddingPercentEscapes(
        const String* string, const String* leaveUnescaped, const String* legalToEscape, StringEncoding encoding);
    // `string` with its escapes decoded as UTF-8, except those that decode to
    // a character in `leaveEscaped`; a null `leaveEscaped` decodes nothing,
    // an empty one everything. Null for a null string, a "%" not followed by
    // two hexadecimal digits, or escapes that do not decode as UTF-8.
    [[nodiscard]] static Ref<String> stringByReplacingPercentEscapes(const String* string, const String* leaveEscaped);

    // ---- Resource access -------------------------------------------------------------------
    // Each sets `errorCode` (may be null) to a URLError, 0 on success.
    //
    // One property (see URLProperty) of the item the URL names; null when it
    // cannot be read (ResourceNotFound for a missing item, UnknownPropertyKey
    // for a key that is not a property).
    [[nodiscard]] Ref<Object> resourceProperty(const String* key, int32_t* errorCode) const;
    // Reads the file's contents into `*data` (when `data` is not null) and
    // the properties named in `desiredProperties` (null: all of them) into
    // `*properties` (when not null): the dictionary holds those that could be
    // read. True when everything asked for was read; what failed first is in
    // `errorCode`.
    bool readResource(
        Ref<Data>* data, Ref<Dictionary>* properties, const Array* desiredProperties, int32_t* errorCode) const;
    // Writes `data` (may be null) to the file, created when missing (0666
    // less the umask) and truncated in place; for a directory URL with no
    // data the directory is made (an existing one is kept). Then applies
    // `properties` (may be null): only URLProperty::filePOSIXMode() can be
    // written (PropertyKeyUnavailable for other known keys, UnknownPropertyKey
    // for the rest, ImproperArguments for a value that is not an integer
    // number). Its low 16 bits are taken, so a mode read back with its type
    // bits, or stored as a negative 16-bit number, works; of those the
    // permission, set-id and sticky bits (07777) are applied. At least one of
    // `data` and `properties` must be given.
    bool writeResource(const Data* data, const Dictionary* properties, int32_t* errorCode) const;
    // Removes the file (a symbolic link itself, not its target), or the
    // directory with everything inside it.
    bool destroyResource(int32_t* errorCode) const;

    // ---- Object ------------------------------------------------------------------------------
    // The own text; for a relative URL "text -- base description".
    Ref<String> description() const override;
    // Equal to another URL with the same text (exactly) and an equal base
    // (or none on both).
    bool isEqual(const Object* other) const override;
    HashCode hash() const override;
    const char* className() const override;
    TypeID typeID() const override;
    static TypeID staticTypeID();

private:
    // Where a part lies in m_text; absent parts are not `present`.
    struct Span {
        uint32_t begin = 0;
        uint32_t length = 0;
        bool present = false;
    };

    URL(std::string text, Ref<String> string, const URL* base);
    // The URL for `text` read against `base`; null when `text` is not a
    // valid URL reference. `string` is the same text when the caller has it.
    static Ref<URL> make(std::string text, const URL* base, Ref<String> string = nullptr);
    // Parses `text` (already checked to be a valid URL reference) into spans.
    void split();
    std::string_view part(Span span) const { return std::string_view(m_text).substr(span.begin, span.length); }
    // RFC 3986 section 5.2.2: the text of this reference read against `base`.
    std::string resolvedText(const URL& base) const;
    // The absolute form, or this URL itself when it has no base.
    const URL& absolute() const { return m_absolute ? *m_absolute : *this; }
    // This URL's own text with its path replaced.
    Ref<URL> withPath(std::string_view path) const;

    // The text as ASCII bytes (a valid URL holds nothing else) and as a string.
    std::string m_text;
    Ref<String> m_string;
    Ref<URL> m_base;
    // The resolved form, made once at creation for a URL with a base.
    Ref<URL> m_absolute;
    Span m_scheme;
    Span m_authority;
    Span m_user;
    Span m_password;
    Span m_host;
    Span m_port;
    Span m_path;
    Span m_query;
    Span m_fragment;
    // The text after "scheme:" does not start with "/".
    bool m_opaque = false;
};

} // namespace px
