/*
 * Keeps a URL, or a reference relative to a base, as ASCII text plus offsets to its parts, and
 * acts on the files that file URLs name. The factories shown here end in make(), which checks the
 * syntax, constructs the object, whose constructor calls split() to record the offsets, and, given
 * a base, resolves the text once and keeps the result. Scheme, host, port and similar getters read
 * that resolved URL, while path(), resourceSpecifier() and the path edits work on the URL's own
 * text. Edits build new text and pass through withPath() and make() again, so they are checked
 * like fresh input. Resource calls first turn the URL into a path with locate() and translate
 * errno values into URL error codes.
 */
#include <PXCore/foundation/URL.h>

#include <PXCore/foundation/Array.h>
#include <PXCore/foundation/Boolean.h>
#include <PXCore/foundation/Data.h>
#include <PXCore/foundation/Dictionary.h>
#include <PXCore/foundation/FileManager.h>
#include <PXCore/foundation/Number.h>
#include <PXCore/foundation/String.h>

#include "NumberText.h"
#include "TypeIDs.h"

#include <uriparser/Uri.h>

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>

namespace px {

namespace URLProperty {
// Keys are compared by their text with isEqualToString(), so a caller's own string with the same
// characters works as well as the one returned here.
String* fileExists() { return PX_STR("kCFURLFileExists"); }
String* fileLength() { return PX_STR("kCFURLFileLength"); }
String* filePOSIXMode() { return PX_STR("kCFURLFilePOSIXMode"); }
String* fileDirectoryContents() { return PX_STR("kCFURLFileDirectoryContents"); }
} // namespace URLProperty

namespace {

bool isAlphaNumeric(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The range test has to come before the cast: U+013A would narrow to 0x3A and pass for ":".
bool isOneOf(char32_t c, std::string_view set) { return c < 0x80 && set.find(static_cast<char>(c)) != set.npos; }

bool isUnreserved(char32_t c) { return isAlphaNumeric(c) || isOneOf(c, "-._~"); }

// Characters a URL may hold as they are (RFC 3986's unreserved and reserved
// characters). "%" is not among them: it only ever starts an escape.
bool isLegalURLCharacter(char32_t c) { return isUnreserved(c) || isOneOf(c, ":/?#[]@!$&'()*+,;="); }

// Characters a file path keeps unescaped in a URL: those of a path segment,
// and "/". ";" is escaped, as the platform does. A relative path escapes ":"
// as well, so that its first segment cannot read as a scheme.
bool isPathCharacter(unsigned char c, bool colonAllowed)
{
    if (c == ':')
        return colonAllowed;
    // "?" and "#" are left out because unescaped they would end the path, and "%" because it would
    // read as the start of an escape. All three go through appendEscape(), as do bytes of 0x80 and
    // above.
    return isUnreserved(c) || isOneOf(c, "!$&'()*+,=@/");
}

// Writes one byte as "%" and two uppercase digits, high half first: 0x2F becomes "%2F".
void appendEscape(std::string& out, unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

// Takes raw bytes, not text that is already escaped: "%" itself becomes "%25", so "a%20" turns
// into "a%2520". percentDecode() therefore gives back exactly the bytes passed in.
std::string escapePath(std::string_view bytes, bool colonAllowed)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (isPathCharacter(byte, colonAllowed))
            out += c;
        else
            appendEscape(out, byte);
    }
    return out;
}

// The bytes `text` stands for; nothing when a "%" is not followed by two
// hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text. For "%4" at index 0 the sum is 2 and the size is
        // 2, so it is refused; "%41" has size 3 and passes.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = NumberText::hexDigitValue(static_cast<unsigned char>(text[i + 1]));
        int low = NumberText::hexDigitValue(static_cast<unsigned char>(text[i + 2]));
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// A string from escaped text decoded as UTF-8; null when it does not decode.
Ref<String> decodedString(std::string_view text)
{
    std::optional<std::string> bytes = percentDecode(text);
    if (!bytes)
        return nullptr;
    if (bytes->empty())
        return String::empty();
    return String::withBytes(bytes->data(), static_cast<Index>(bytes->size()), Encoding::UTF8);
}

// For text that passed isValidReference(). Escapes stay as they are written; decodedString() is
// the variant that resolves them.
Ref<String> asciiString(std::string_view text)
{
    if (text.empty())
        return String::empty();
    return String::withUTF8(text);
}

// RFC 3986 syntax, checked by uriparser. Only printable ASCII other than the
// space can appear in a URL; testing for that first also keeps NUL bytes and
// raw UTF-8 away from the parser.
bool isValidReference(std::string_view text)
{
    for (char c : text) {
        // The two tests together refuse UTF-8 bytes whether char is signed or not: such a byte is
        // either negative, and so below 0x20, or at least 0x80.
        if (c <= 0x20 || c >= 0x7f)
            return false;
    }
    UriUriA uri;
    const char* errorPosition = nullptr;
    if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPosition) != URI_SUCCESS)
        return false;
    // Just the verdict is wanted from the parser, so what it allocated is released at once.
    // split() finds the parts itself, as offsets into the URL's own text.
    uriFreeUriMembersA(&uri);
    return true;
}

// RFC 3986 section 5.2.4. Works in one pass over the input: a prefix that the
// algorithm replaces by "/" is skipped up to a "/" that is already there, or
// its last character is overwritten by one.
std::string removeDotSegments(std::string_view path)
{
    std::string input(path);
    std::string output;
    output.reserve(input.size());
    size_t p = 0;
    auto rest = [&] { return std::string_view(input).substr(p); };
    // Takes back the last segment with its leading "/": "/a/b" becomes "/a". Output without a "/"
    // is emptied, and on empty output this does nothing, so surplus ".." segments at the root
    // vanish.
    auto dropLastOutputSegment = [&] {
        size_t slash = output.rfind('/');
        output.erase(slash == std::string::npos ? 0 : slash);
    };
    // Each turn consumes a prefix of what is left. For "/a/b/../c" the segments "/a" and "/b" are
    // copied, "/../" moves on to "/c" and removes "/b", and "/c" is copied, which gives "/a/c".
    while (p < input.size()) {
        std::string_view in = rest();
        if (in.starts_with("../")) {
            p += 3;
        } else if (in.starts_with("./")) {
            p += 2;
        } else if (in.starts_with("/./")) {
            p += 2;
        } else if (in == "/.") {
            // There is no "/" left to move on to, so the "." is turned into one. "/a/." thus
            // becomes "/a/" and keeps reading as a directory.
            input[++p] = '/';
        } else if (in.starts_with("/../")) {
            p += 3;
            dropLastOutputSegment();
        } else if (in == "/..") {
            p += 2;
            // As for "/.", the last "." becomes the "/" that the next turn copies: "/a/b/.." ends
            // as "/a/".
            input[p] = '/';
            dropLastOutputSegment();
        } else if (in == "." || in == "..") {
            p = input.size();
        } else {
            // The search starts one past p because the segment is taken together with its leading
            // "/", and stops before the next "/", which belongs to the segment after it.
            size_t end = input.find('/', p + 1);
            if (end == std::string::npos)
                end = input.size();
            output.append(input, p, end - p);
            p = end;
        }
    }
    return output;
}

// Bytes of a path without its trailing "/" characters, the root excepted.
std::string_view withoutTrailingSlashes(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// Where the last component of `path` lies, ignoring trailing "/" characters:
// [begin, end). Empty for "", "/" or a path of slashes only.
struct ComponentRange {
    size_t begin;
    size_t end;
};

// For "/a/b//" the trailing slashes move end to 4 and the slash before it is at 2, which gives [3,
// 4), the "b". For "/" both ends are 0. Callers use the offsets to cut or insert in the path, so
// trailing slashes behind the component can be kept.
ComponentRange lastComponentRange(std::string_view path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    size_t slash = end ? path.rfind('/', end - 1) : std::string_view::npos;
    size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    return { begin > end ? end : begin, end };
}

// Nothing means a null string or one that cannot be encoded; an empty string gives empty bytes.
// Callers that refuse empty input have to test for it separately.
std::optional<std::string> utf8Bytes(const String* string)
{
    if (!string)
        return std::nullopt;
    if (string->isEmpty())
        return std::string();
    Ref<Data> data = string->dataUsingEncoding(Encoding::UTF8);
    if (!data)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data->bytes()), static_cast<size_t>(data->length()));
}

} // namespace

// ---- Creation ---------------------------------------------------------------------------

URL::URL(std::string text, Ref<String> string, const URL* base)
    : m_text(std::move(text))
    , m_string(std::move(string))
    , m_base(const_cast<URL*>(base))
{
    // The offsets recorded here index m_text, so the text must not change afterwards. An edit
    // makes a new URL instead.
    split();
}

URL::~URL() = default;

// RFC 3986 appendix B, on text already known to be a valid reference.
void URL::split()
{
    const std::string& t = m_text;
    auto span = [](size_t begin, size_t end) {
        return Span { static_cast<uint32_t>(begin), static_cast<uint32_t>(end - begin), true };
    };
    size_t p = 0;
    size_t firstDelimiter = t.find_first_of(":/?#");
    // A colon counts as the end of a scheme only when no "/", "?" or "#" comes before it. In
    // "a/b:c" the first delimiter is "/", so the whole text is a path.
    if (firstDelimiter != std::string::npos && firstDelimiter > 0 && t[firstDelimiter] == ':') {
        m_scheme = span(0, firstDelimiter);
        p = firstDelimiter + 1;
    }
    if (t.compare(p, 2, "//") == 0) {
        size_t begin = p + 2;
        size_t end = t.find_first_of("/?#", begin);
        if (end == std::string::npos)
            end = t.size();
        m_authority = span(begin, end);
        p = end;

        std::string_view authority = part(m_authority);
        size_t hostBegin = begin;
        size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            size_t colon = userInfo.find(':');
            // The first colon divides user from password, so later colons belong to the password:
            // "u:p:q" gives "p:q". Without a colon there is a user and no password.
            if (colon == std::string_view::npos) {
                m_user = span(begin, begin + at);
            } else {
                m_user = span(begin, begin + colon);
                m_password = span(begin + colon + 1, begin + at);
            }
            hostBegin = begin + at + 1;
        }
        size_t hostEnd = end;
        // A bracketed IP literal holds colons of its own, so the port can only begin after the
        // "]". In "[::1]:80" the host keeps its brackets here; host() takes them off.
        if (hostBegin < end && t[hostBegin] == '[') {
            size_t close = t.find(']', hostBegin);
            hostEnd = close < end ? close + 1 : end;
        } else {
            size_t colon = t.rfind(':', end - 1);
            if (colon != std::string::npos && colon >= hostBegin)
                hostEnd = colon;
        }
        m_host = span(hostBegin, hostEnd);
        if (hostEnd < end)
            m_port = span(hostEnd + 1, end);
    }
    size_t pathEnd = t.find_first_of("?#", p);
    if (pathEnd == std::string::npos)
        pathEnd = t.size();
    m_path = span(p, pathEnd);
    // True for texts such as "mailto:a", where nothing after the scheme is a hierarchical path.
    // path() and the path edits return null for these URLs.
    m_opaque = m_scheme.present && !m_authority.present && !part(m_path).starts_with('/');
    p = pathEnd;
    if (p < t.size() && t[p] == '?') {
        size_t end = t.find('#', p);
        if (end == std::string::npos)
            end = t.size();
        m_query = span(p + 1, end);
        p = end;
    }
    if (p < t.size())
        m_fragment = span(p + 1, t.size());
}

std::string URL::resolvedText(const URL& base) const
{
    std::string_view scheme;
    std::string_view authority;
    std::string_view query;
    bool hasScheme = true;
    bool hasAuthority;
    bool hasQuery;
    std::string path;
    // A reference with its own scheme takes nothing from the base, and one with its own authority
    // takes only the scheme. The has... flags are kept apart from the texts because a present but
    // empty part still writes its delimiter.
    if (m_scheme.present) {
        scheme = part(m_scheme);
        hasAuthority = m_authority.present;
        authority = part(m_authority);
        path = removeDotSegments(part(m_path));
        hasQuery = m_query.present;
        query = part(m_query);
    } else {
        if (m_authority.present) {
            hasAuthority = true;
            authority = part(m_authority);
            path = removeDotSegments(part(m_path));
            hasQuery = m_query.present;
            query = part(m_query);
        } else {
            std::string_view ownPath = part(m_path);
            if (ownPath.empty()) {
                path = base.part(base.m_path);
                hasQuery = m_query.present || base.m_query.present;
                query = m_query.present ? part(m_query) : base.part(base.m_query);
            } else {
                if (ownPath.starts_with('/')) {
                    path = removeDotSegments(ownPath);
                } else {
                    // Section 5.2.3: merge with the base path.
                    std::string_view basePath = base.part(base.m_path);
                    std::string merged;
                    if (base.m_authority.present && basePath.empty()) {
                        merged = "/";
                    } else {
                        size_t slash = basePath.rfind('/');
                        if (slash != std::string_view::npos)
                            merged = basePath.substr(0, slash + 1);
                    }
                    merged += ownPath;
                    path = removeDotSegments(merged);
                }
                hasQuery = m_query.present;
                query = part(m_query);
            }
            hasAuthority = base.m_authority.present;
            authority = base.part(base.m_authority);
        }
        hasScheme = base.m_scheme.present;
        scheme = base.part(base.m_scheme);
    }

    // Section 5.3, guarding the two shapes that would read back differently:
    // a path starting with "//" without an authority, and a first segment
    // holding ":" without a scheme.
    std::string out;
    if (hasScheme) {
        out += scheme;
        out += ':';
    }
    if (hasAuthority) {
        out += "//";
        out += authority;
    } else if (path.starts_with("//")) {
        out += "/.";
    } else if (!hasScheme && path.substr(0, path.find('/')).find(':') != std::string::npos) {
        // A first segment such as "a:b" would otherwise be read by split() as the scheme "a".
        out += "./";
    }
    out += path;
    if (hasQuery) {
        out += '?';
        out += query;
    }
    // The fragment comes from this reference alone; a fragment on the base is dropped.
    if (m_fragment.present) {
        out += '#';
        out += part(m_fragment);
    }
    return out;
}

// Returns null for text that is not a valid reference. A caller that already has a string object
// for the same text passes it in; otherwise one is made. That string and the text must agree,
// since absoluteString() and hash() use the string and comparison uses the text.
Ref<URL> URL::make(std::string text, const URL* base, Ref<String> string)
{
    // Parts are kept as 32-bit offsets.
    if (text.size() >= UINT32_MAX || !isValidReference(text))
        return nullptr;
    if (!string)
        string = asciiString(text);
    if (!string)
        return nullptr;
    Ref<URL> url = adopt(new URL(std::move(text), std::move(string), base));
    if (base) {
        // Resolved once here, so the getters need no further work. The inner call has no base and
        // therefore does not recurse again. If the resolved text is not valid, the whole creation
        // fails.
        url->m_absolute = make(url->resolvedText(base->absolute()), nullptr);
        if (!url->m_absolute)
            return nullptr;
    }
    return url;
}

Ref<URL> URL::withString(const String* string, const URL* base)
{
    // Empty text is accepted only with a base, where it refers to the base itself.
    if (!string || (string->isEmpty() && !base))
        return nullptr;
    std::string text;
    text.reserve(static_cast<size_t>(string->length()));
    for (char16_t c : string->view()) {
        // Checked before narrowing: a character above 0xFF would lose its high byte in the cast
        // and could turn into a legal one.
        if (c <= 0x20 || c >= 0x7f)
            return nullptr;
        text += static_cast<char>(c);
    }
    return make(std::move(text), base, string->copy());
}

Ref<URL> URL::fileURLWithPath(const String* path, bool isDirectory, URLPathStyle style, const URL* base)
{
    if (style != URLPathStyle::POSIX)
        return nullptr;
    std::optional<std::string> bytes = utf8Bytes(path);
    if (!bytes)
        return nullptr;
    // An empty path arrives here as length 0 and is refused by the function called.
    return fileURLWithFileSystemRepresentation(bytes->data(), static_cast<Index>(bytes->size()), isDirectory, base);
}

Ref<URL> URL::fileURLWithFileSystemRepresentation(const char* bytes, Index length, bool isDirectory, const URL* base)
{
    if (!bytes || length <= 0)
        return nullptr;
    std::string path(bytes, static_cast<size_t>(length));
    // Paths are handed to the system as NUL-terminated strings, so an embedded NUL would cut the
    // path short.
    if (path.find('\0') != std::string::npos)
        return nullptr;
    if (isDirectory) {
        if (path.back() != '/')
            path += '/';
    } else {
        path.resize(withoutTrailingSlashes(path).size());
    }
    if (path.front() == '/')
        return make("file://" + escapePath(path, true), nullptr);

    // Declared outside the block because base points to this object until make() has returned.
    Ref<URL> workingDirectory;
    if (!base) {
        Ref<String> directory = FileManager::defaultManager()->currentDirectoryPath();
        if (!directory || !directory->isAbsolutePath())
            return nullptr;
        workingDirectory = fileURLWithPath(directory.get(), true);
        base = workingDirectory.get();
        if (!base)
            return nullptr;
    }
    return make(escapePath(path, false), base);
}

// ---- Text and base ----------------------------------------------------------------------

Ref<URL> URL::absoluteURL() const { return const_cast<URL*>(&absolute()); }

// For a relative URL this is the resolved text, not the string it was created from.
Ref<String> URL::absoluteString() const { return absolute().m_string; }

// ---- Parts --------------------------------------------------------------------------------

Ref<String> URL::scheme() const
{
    const URL& url = absolute();
    return url.m_scheme.present ? asciiString(url.part(url.m_scheme)) : nullptr;
}

Ref<String> URL::resourceSpecifier() const
{
    if (m_opaque)
        return asciiString(std::string_view(m_text).substr(m_scheme.length + 1));
    if (m_query.present)
        return asciiString(std::string_view(m_text).substr(m_query.begin - 1));
    if (m_fragment.present)
        return asciiString(std::string_view(m_text).substr(m_fragment.begin - 1));
    return nullptr;
}

Ref<String> URL::netLocation() const
{
    const URL& url = absolute();
    if (!url.m_authority.present || url.m_authority.length == 0)
        return nullptr;
    return asciiString(url.part(url.m_authority));
}

Ref<String> URL::user() const
{
    const URL& url = absolute();
    return url.m_user.present ? decodedString(url.part(url.m_user)) : nullptr;
}

Ref<String> URL::password() const
{
    const URL& url = absolute();
    return url.m_password.present ? decodedString(url.part(url.m_password)) : nullptr;
}

Ref<String> URL::host() const
{
    const URL& url = absolute();
    if (!url.m_host.present || url.m_host.length == 0)
        return nullptr;
    std::string_view host = url.part(url.m_host);
    // The brackets of an IP literal are delimiters, not part of the address: "[::1]" gives "::1".
    // The syntax check guarantees the closing one.
    if (host.front() == '[')
        return asciiString(host.substr(1, host.size() - 2));
    return decodedString(host);
}

// Gives -1 for a missing or empty port and for a number above INT32_MAX. Leading zeros go first,
// down to one digit, so that "0080" reads as 80 and does not count towards the length limit. Ten
// digits at most keep the sum well inside 64 bits.
Index URL::port() const
{
    const URL& url = absolute();
    std::string_view digits = url.part(url.m_port);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (!url.m_port.present || digits.empty() || digits.size() > 10)
        return -1;
    int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value <= INT32_MAX ? static_cast<Index>(value) : -1;
}

// The URL's own path as written, with escapes and without the base; fileSystemPath() gives the
// decoded one.
Ref<String> URL::path() const { return m_opaque ? nullptr : asciiString(part(m_path)); }

// Decoded bytes without trailing slashes, or nothing for an opaque URL or a "%00" in the path. The
// bytes need not be UTF-8; turning them into a string is where fileSystemPath() can still fail.
std::optional<std::string> URL::fileSystemRepresentation(bool resolveAgainstBase) const
{
    const URL& url = resolveAgainstBase ? absolute() : *this;
    if (url.m_opaque)
        return std::nullopt;
    std::optional<std::string> bytes = percentDecode(url.part(url.m_path));
    if (!bytes || bytes->find('\0') != std::string::npos)
        return std::nullopt;
    bytes->resize(withoutTrailingSlashes(*bytes).size());
    return bytes;
}

Ref<String> URL::fileSystemPath(URLPathStyle style) const
{
    if (style != URLPathStyle::POSIX)
        return nullptr;
    std::optional<std::string> bytes = fileSystemRepresentation();
    if (!bytes)
        return nullptr;
    if (bytes->empty())
        return String::empty();
    return String::withBytes(bytes->data(), static_cast<Index>(bytes->size()), Encoding::UTF8);
}

Ref<String> URL::lastPathComponent() const
{
    const URL& url = absolute();
    if (url.m_opaque)
        return nullptr;
    std::string_view path = url.part(url.m_path);
    // The root has no component for lastComponentRange() to find, so it is answered separately.
    if (!path.empty() && withoutTrailingSlashes(path) == "/")
        return asciiString("/");
    ComponentRange range = lastComponentRange(path);
    // Decoding comes after the split, so an escaped slash does not divide the component: "/a%2Fb"
    // gives "a/b".
    return decodedString(path.substr(range.begin, range.end - range.begin));
}

Ref<String> URL::pathExtension() const
{
    const URL& url = absolute();
    if (url.m_opaque)
        return nullptr;
    std::string_view path = url.part(url.m_path);
    ComponentRange range = lastComponentRange(path);
    std::string_view component = path.substr(range.begin, range.end - range.begin);
    size_t dot = component.rfind('.');
    // No extension for "a", for a name whose only dot leads, like ".a", or for one ending in a
    // dot, like "a.". With several dots the last one counts: "a.b.c" gives "c". The dot is looked
    // for before decoding, so "%2E" does not count as one.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size())
        return nullptr;
    return decodedString(component.substr(dot + 1));
}

// Judged from the trailing "/" of the resolved path alone; the file system is not asked.
bool URL::hasDirectoryPath() const
{
    const URL& url = absolute();
    return !url.m_opaque && url.part(url.m_path).ends_with('/');
}

bool URL::isFileURL() const
{
    const URL& url = absolute();
    std::string_view scheme = url.part(url.m_scheme);
    if (!url.m_scheme.present || scheme.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        // Setting bit 0x20 turns an uppercase ASCII letter into its lowercase form, so "FILE"
        // matches too.
        if ((scheme[i] | 0x20) != "file"[i])
            return false;
    }
    return true;
}

// ---- Path edits ---------------------------------------------------------------------------

Ref<URL> URL::withPath(std::string_view path) const
{
    // The parts before and after the path, query and fragment included, are copied unchanged. The
    // base is kept, so a relative URL stays relative after an edit.
    std::string text = m_text.substr(0, m_path.begin);
    text += path;
    text += std::string_view(m_text).substr(m_path.begin + m_path.length);
    return make(std::move(text), m_base.get());
}

// The component is raw text and gets escaped: "/a" with "b c" gives "/a/b%20c". A "/" inside it
// stays as it is, so one call can add several segments.
Ref<URL> URL::appendingPathComponent(const String* component, bool isDirectory) const
{
    std::optional<std::string> bytes = utf8Bytes(component);
    if (!bytes || m_opaque)
        return nullptr;
    std::string path(part(m_path));
    // The component becomes the first segment of a relative reference only
    // when there is no path, authority or scheme before it.
    bool colonAllowed = !path.empty() || m_authority.present || m_scheme.present;
    if (path.empty() && m_authority.present)
        path = "/";
    else if (!path.empty() && path.back() != '/')
        path += '/';
    path += escapePath(*bytes, colonAllowed);
    if (isDirectory && !path.empty() && path.back() != '/')
        path += '/';
    return withPath(path);
}

// The result names the parent directory and ends in "/": both "/a/b" and "/a/b/" give "/a/".
Ref<URL> URL::deletingLastPathComponent() const
{
    if (m_opaque)
        return nullptr;
    std::string path(part(m_path));
    ComponentRange range = lastComponentRange(path);
    std::string_view component = std::string_view(path).substr(range.begin, range.end - range.begin);
    if (component.empty()) {
        // Nothing to drop ("", "/"): go one level up instead.
        if (path.empty() && m_authority.present)
            path = "/";
        path += "../";
    } else if (component == "..") {
        path.resize(range.end);
        // Removing ".." would lead down instead of up, so another one is added: "../" becomes
        // "../../".
        path += "/../";
    } else if (range.begin == 0) {
        // For a lone component such as "a" the path cannot simply become empty, because an empty
        // reference resolves to the base document itself. "./" resolves to the directory that
        // holds it.
        path = "./";
    } else {
        path.resize(range.begin);
    }
    return withPath(path);
}

Ref<URL> URL::appendingPathExtension(const String* extension) const
{
    std::optional<std::string> bytes = utf8Bytes(extension);
    if (!bytes || bytes->empty() || bytes->find('/') != std::string::npos || m_opaque)
        return nullptr;
    std::string path(part(m_path));
    ComponentRange range = lastComponentRange(path);
    // "", "/" and the like have no name to which an extension could be added.
    if (range.begin == range.end)
        return nullptr;
    bool colonAllowed = range.begin > 0 || m_authority.present || m_scheme.present;
    // Inserted at the end of the component and before any trailing slash: "/a/b/" with "txt" gives
    // "/a/b.txt/".
    path.insert(range.end, "." + escapePath(*bytes, colonAllowed));
    return withPath(path);
}

// Uses the same dot rules as pathExtension(), so what has no extension there is unchanged here.
// Trailing slashes survive: "/a/b.txt/" becomes "/a/b/".
Ref<URL> URL::deletingPathExtension() const
{
    if (m_opaque)
        return nullptr;
    std::string path(part(m_path));
    ComponentRange range = lastComponentRange(path);
    std::string_view component = std::string_view(path).substr(range.begin, range.end - range.begin);
    size_t dot = component.rfind('.');
    if (dot != std::string_view::npos && dot != 0 && dot + 1 != component.size())
        path.erase(range.begin + dot, component.size() - dot);
    return withPath(path);
}

// ---- Percent escapes ---------------------------------------------------------------------

Ref<String> URL::stringByAddingPercentEscapes(
    const String* string, const String* leaveUnescaped, const String* legalToEscape, StringEncoding encoding)
{
    if (!string)
        return nullptr;
    std::u16string_view text = string->view();
    std::u16string_view keep = leaveUnescaped ? leaveUnescaped->view() : std::u16string_view();
    std::u16string_view escape = legalToEscape ? legalToEscape->view() : std::u16string_view();
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        // A surrogate pair is handled as one character, since neither half could be encoded alone.
        if (text[i] >= 0xd800 && text[i] < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00
            && text[i + 1] < 0xe000)
            length = 2;
        std::u16string_view character = text.substr(i, length);
        i += length;
        bool legal
            = length == 1 && isLegalURLCharacter(character[0]) && escape.find(character) == std::u16string_view::npos;
        // leaveUnescaped is consulted last and wins over legalToEscape when both hold the
        // character. "%" is not legal, so it is escaped too unless it is listed there.
        if (legal || keep.find(character) != std::u16string_view::npos) {
            out += character;
            continue;
        }
        Ref<String> single = String::withCharacters(character.data(), static_cast<Index>(length));
        Ref<Data> bytes = single ? single->dataUsingEncoding(encoding) : nullptr;
        // A character the encoding cannot represent fails the whole call; no partial text is
        // returned.
        if (!bytes || bytes->isEmpty())
            return nullptr;
        std::string escaped;
        // One escape for each encoded byte: U+00E9 gives "%C3%A9" in UTF-8.
        for (Index b = 0; b < bytes->length(); ++b)
            appendEscape(escaped, bytes->bytes()[b]);
        out.append(escaped.begin(), escaped.end());
    }
    return String::withUTF16(out);
}

Ref<String> URL::stringByReplacingPercentEscapes(const String* string, const String* leaveEscaped)
{
    if (!string)
        return nullptr;
    // Null and empty differ: with null nothing is decoded, while an empty string makes every
    // escape decode.
    if (!leaveEscaped)
        return string->copy();
    std::u16string_view text = string->view();
    std::u16string_view keep = leaveEscaped->view();
    // The byte written by the escape at `at`, or -1 when there is none.
    auto escapedByte = [&](size_t at) -> int {
        // The bounds test also serves the loop over continuation bytes below, which may ask for
        // positions beyond the end.
        if (at + 2 >= text.size() || text[at] != u'%')
            return -1;
        int high = NumberText::hexDigitValue(text[at + 1]);
        int low = NumberText::hexDigitValue(text[at + 2]);
        return high < 0 || low < 0 ? -1 : high * 16 + low;
    };
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != u'%') {
            out += text[i++];
            continue;
        }
        // One UTF-8 sequence, each of its bytes written as an escape.
        int lead = escapedByte(i);
        if (lead < 0)
            return nullptr;
        size_t count;
        char32_t value;
        char32_t minimum;
        // The top bits of the lead byte give the sequence length and the first bits of the value.
        // For "%C3%A9" the lead 0xC3 gives a count of 2 and the value 3; the next byte adds 0x29,
        // and (3 << 6) | 0x29 is 0xE9.
        if (lead < 0x80) {
            count = 1, value = static_cast<char32_t>(lead), minimum = 0;
        } else if ((lead & 0xe0) == 0xc0) {
            count = 2, value = static_cast<char32_t>(lead & 0x1f), minimum = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            count = 3, value = static_cast<char32_t>(lead & 0x0f), minimum = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            count = 4, value = static_cast<char32_t>(lead & 0x07), minimum = 0x10000;
        } else {
            return nullptr;
        }
        for (size_t k = 1; k < count; ++k) {
            int next = escapedByte(i + 3 * k);
            if (next < 0 || (next & 0xc0) != 0x80)
                return nullptr;
            value = (value << 6) | static_cast<char32_t>(next & 0x3f);
        }
        // Refuses overlong forms, such as "%C0%80" with the value 0 where two bytes need at least
        // 0x80, as well as values past the Unicode range and lone surrogates.
        if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value < 0xe000))
            return nullptr;
        std::u16string decoded;
        if (value >= 0x10000) {
            // Values beyond the BMP need two UTF-16 units: 0x1F600 minus 0x10000 is 0xF600, which
            // gives 0xD83D and 0xDE00.
            decoded += static_cast<char16_t>(0xd800 + ((value - 0x10000) >> 10));
            decoded += static_cast<char16_t>(0xdc00 + ((value - 0x10000) & 0x3ff));
        } else {
            decoded += static_cast<char16_t>(value);
        }
        // A character to be left escaped is copied from the input, so its hexadecimal digits keep
        // their case.
        if (keep.find(decoded) != std::u16string_view::npos)
            out += text.substr(i, 3 * count);
        else
            out += decoded;
        i += 3 * count;
    }
    return String::withUTF16(out);
}

// ---- Resource access ---------------------------------------------------------------------

namespace {

void report(int32_t* errorCode, int32_t value)
{
    if (errorCode)
        *errorCode = value;
}

// Groups errno values by what a caller can tell apart: nothing there, not permitted, anything
// else. It needs an actual failure; callers check for errno 0 themselves.
int32_t errorForErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return URLErrorResourceNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return URLErrorResourceAccessViolation;
    default:
        return URLErrorUnknown;
    }
}

// The file a resource call acts on: its path as a string and as the bytes
// the system takes, or the error that stops the call.
struct ResourceLocation {
    Ref<String> path;
    std::string bytes;
    int32_t error = URLErrorNone;
};

// Callers must look at the error field first, since the bytes are filled in only on success. URLs
// of other schemes are turned away here, before anything touches the file system.
ResourceLocation locate(const URL& url)
{
    ResourceLocation location;
    if (!url.isFileURL()) {
        location.error = URLErrorUnknownScheme;
        return location;
    }
    location.path = url.fileSystemPath();
    std::optional<std::string> bytes = FileManager::fileSystemRepresentation(location.path.get());
    if (!bytes) {
        location.error = URLErrorImproperArguments;
        return location;
    }
    location.bytes = std::move(*bytes);
    return location;
}

bool isReadOnlyProperty(const String* key)
{
    return key->isEqualToString(URLProperty::fileExists()) || key->isEqualToString(URLProperty::fileLength())
        || key->isEqualToString(URLProperty::fileDirectoryContents());
}

Ref<Array> directoryContents(const URL& url, const ResourceLocation& location, int32_t& error)
{
    // Cleared so that a failure which sets no errno is reported as unknown and not as some earlier
    // call's error.
    errno = 0;
    Ref<Array> names = FileManager::defaultManager()->contentsOfDirectoryAtPath(location.path.get());
    if (!names) {
        error = errno ? errorForErrno(errno) : URLErrorUnknown;
        return nullptr;
    }
    Ref<URL> directory = url.absoluteURL();
    Ref<Array> entries = Array::mutableArray(names->count());
    for (Index i = 0; i < names->count(); ++i) {
        auto* name = static_cast<String*>(names->objectAtIndex(i));
        std::optional<std::string> nameBytes = FileManager::fileSystemRepresentation(name);
        // A name the system's form cannot express is left out and does not fail the listing.
        if (!nameBytes)
            continue;
        struct stat status;
        std::string entryPath = location.bytes + (location.bytes.ends_with('/') ? "" : "/") + *nameBytes;
        // stat() follows links, so a link to a directory gets the trailing "/" of a directory. An
        // entry that cannot be examined is still listed, as a plain file.
        bool isDirectory = ::stat(entryPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        if (Ref<URL> entry = directory->appendingPathComponent(name, isDirectory))
            entries->addObject(entry.get());
    }
    return entries;
}

// Returns the value, or null with the error set. The error is left alone on success, so callers
// judge by the value.
Ref<Object> readProperty(const URL& url, const ResourceLocation& location, const String* key, int32_t& error)
{
    if (key->isEqualToString(URLProperty::fileDirectoryContents()))
        return directoryContents(url, location, error);
    bool knownKey = key->isEqualToString(URLProperty::fileExists()) || key->isEqualToString(URLProperty::fileLength())
        || key->isEqualToString(URLProperty::filePOSIXMode());
    if (!knownKey) {
        error = URLErrorUnknownPropertyKey;
        return nullptr;
    }
    struct stat status;
    if (::stat(location.bytes.c_str(), &status) != 0) {
        int32_t statError = errorForErrno(errno);
        // A missing file is an answer to this question, not a failure. Other errors, such as a
        // denied search of a parent directory, leave the answer open and are reported.
        if (key->isEqualToString(URLProperty::fileExists()) && statError == URLErrorResourceNotFound)
            return Boolean::falseValue();
        error = statError;
        return nullptr;
    }
    if (key->isEqualToString(URLProperty::fileExists()))
        return Boolean::trueValue();
    if (key->isEqualToString(URLProperty::fileLength()))
        return Number::numberWithLongLong(static_cast<long long>(status.st_size));
    return Number::numberWithInt(static_cast<int>(status.st_mode));
}

// Applies one property of a write; only the mode is writable.
int32_t writeProperty(const ResourceLocation& location, const Object* key, const Object* value)
{
    auto* name = dynamic_cast<const String*>(key);
    if (!name)
        return URLErrorUnknownPropertyKey;
    // Known but read-only keys get a different error from unknown ones.
    if (!name->isEqualToString(URLProperty::filePOSIXMode()))
        return isReadOnlyProperty(name) ? URLErrorPropertyKeyUnavailable : URLErrorUnknownPropertyKey;
    // Worked example for the mask below: a regular file's mode 0100644 is 33188, or -32348 as a
    // signed 16-bit number, and both come out as 0644.
    auto* number = dynamic_cast<const Number*>(value);
    if (!number || number->isFloatType())
        return URLErrorImproperArguments;
    // A mode read back from filePOSIXMode carries the type bits, and one
    // stored as a 16-bit number may have turned negative: keep the low 16
    // bits and apply the permission, set-id and sticky bits among them.
    auto mode = static_cast<mode_t>(static_cast<uint16_t>(number->longLongValue()) & 07777);
    if (::chmod(location.bytes.c_str(), mode) != 0)
        return errorForErrno(errno);
    return URLErrorNone;
}

} // namespace

Ref<Object> URL::resourceProperty(const String* key, int32_t* errorCode) const
{
    if (!key) {
        report(errorCode, URLErrorImproperArguments);
        return nullptr;
    }
    ResourceLocation location = locate(*this);
    if (location.error) {
        report(errorCode, location.error);
        return nullptr;
    }
    int32_t error = URLErrorNone;
    Ref<Object> value = readProperty(*this, location, key, error);
    // The pointer may be null, which report() allows, so callers not interested in the reason can
    // pass none.
    report(errorCode, value ? URLErrorNone : error);
    return value;
}

bool URL::readResource(
    Ref<Data>* data, Ref<Dictionary>* properties, const Array* desiredProperties, int32_t* errorCode) const
{
    // Outputs are cleared before any check, so an early return leaves no old values behind.
    if (data)
        *data = nullptr;
    if (properties)
        *properties = nullptr;
    if (!data && !properties) {
        report(errorCode, URLErrorImproperArguments);
        return false;
    }
    ResourceLocation location = locate(*this);
    if (location.error) {
        report(errorCode, location.error);
        return false;
    }
    // A failure does not stop the rest: later parts are still read and handed out, and the first
    // error is the one reported. The result can therefore be false although data or some
    // properties were delivered.
    int32_t firstError = URLErrorNone;
    if (data) {
        errno = 0;
        *data = dataWithContentsOfFile(location.path.get());
        if (!*data)
            firstError = errno ? errorForErrno(errno) : URLErrorUnknown;
    }
    if (properties) {
        Ref<Dictionary> values = Dictionary::mutableDictionary();
        auto read = [&](const Object* key) {
            auto* name = dynamic_cast<const String*>(key);
            // This initial value is what a key that is not a string reports.
            int32_t error = URLErrorUnknownPropertyKey;
            Ref<Object> value = name ? readProperty(*this, location, name, error) : nullptr;
            if (value)
                values->setObject(value.get(), name);
            else if (!firstError)
                firstError = error;
        };
        if (desiredProperties) {
            for (Index i = 0; i < desiredProperties->count(); ++i)
                read(desiredProperties->objectAtIndex(i));
        } else {
            // All of them; the contents only for a directory.
            read(URLProperty::fileExists());
            read(URLProperty::fileLength());
            read(URLProperty::filePOSIXMode());
            struct stat status;
            if (::stat(location.bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                read(URLProperty::fileDirectoryContents());
        }
        *properties = std::move(values);
    }
    report(errorCode, firstError);
    return firstError == URLErrorNone;
}

// Data is written before the properties so that a mode applies to the finished file. If writing
// the data or making the directory fails, no property is applied.
bool URL::writeResource(const Data* data, const Dictionary* properties, int32_t* errorCode) const
{
    if (!data && !properties) {
        report(errorCode, URLErrorImproperArguments);
        return false;
    }
    ResourceLocation location = locate(*this);
    if (location.error) {
        report(errorCode, location.error);
        return false;
    }
    if (data) {
        errno = 0;
        if (!writeDataToFile(data, location.path.get(), false)) {
            report(errorCode, errno ? errorForErrno(errno) : URLErrorUnknown);
            return false;
        }
    } else if (hasDirectoryPath()) {
        struct stat status;
        // Without data, a URL ending in "/" asks for a directory. One that already exists counts
        // as success, so a call that just sets the mode of a directory works too.
        if (::mkdir(location.bytes.c_str(), 0777) != 0
            && !(errno == EEXIST && ::stat(location.bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
            report(errorCode, errorForErrno(errno));
            return false;
        }
    }
    int32_t error = URLErrorNone;
    if (properties) {
        properties->forEach([&](Object* key, Object* value) {
            // Once a property has failed, the remaining visits do nothing. Changes made before the
            // failure are not undone.
            if (error == URLErrorNone)
                error = writeProperty(location, key, value);
        });
    }
    report(errorCode, error);
    return error == URLErrorNone;
}

bool URL::destroyResource(int32_t* errorCode) const
{
    ResourceLocation location = locate(*this);
    if (location.error) {
        report(errorCode, location.error);
        return false;
    }
    struct stat status;
    // lstat() looks at a link itself, so a link whose target is gone can still be removed. A
    // missing item is reported here, before the removal starts.
    if (::lstat(location.bytes.c_str(), &status) != 0) {
        report(errorCode, errorForErrno(errno));
        return false;
    }
    errno = 0;
    if (!FileManager::defaultManager()->removeItemAtPath(location.path.get())) {
        report(errorCode, errno ? errorForErrno(errno) : URLErrorUnknown);
        return false;
    }
    report(errorCode, URLErrorNone);
    return true;
}

// ---- Object -------------------------------------------------------------------------------

Ref<String> URL::description() const
{
    if (!m_base)
        return m_string;
    Ref<String> base = m_base->description();
    // A base that has a base of its own repeats the pattern, so the whole chain shows.
    return String::withUTF8(m_text + " -- " + base->utf8());
}

bool URL::isEqual(const Object* other) const
{
    auto* url = dynamic_cast<const URL*>(other);
    if (!url)
        return false;
    return url == this || (m_text == url->m_text && objectsEqual(m_base.get(), url->m_base.get()));
}

// Equal URLs have the same text and so the same hash. The base is left out, so the same text on
// different bases shares a hash and isEqual() tells them apart.
HashCode URL::hash() const { return m_string->hash(); }

const char* URL::className() const { return "URL"; }

TypeID URL::typeID() const { return TypeIDs::URL; }

TypeID URL::staticTypeID() { return TypeIDs::URL; }

} // namespace px
