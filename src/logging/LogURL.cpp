/*
 * Parses URLs with uriparser and converts between file URLs and file-system paths. parseURL
 * rejects text that does not parse or has no scheme, and for a file scheme hands the parsed URI to
 * filePathOf, whose empty result means that the URL names no usable path. fileURLWithPath goes the
 * other way, byte by byte, and relies on its caller for a path that starts with "/".
 */
#include "LogURL.h"

#include <PXCore/foundation/String.h>

#include <uriparser/Uri.h>

#include <cstring>

namespace pxlogging {
namespace {

// A parsed URI whose members are freed with it.
struct UriHolder {
    UriUriA uri {};
    bool parsed = false;
    ~UriHolder()
    {
        // Only a successful parse leaves members to free; after a failed one uriparser has already
        // released its own.
        if (parsed)
            uriFreeUriMembersA(&uri);
    }
};

std::string_view rangeText(const UriTextRangeA& range)
{
    if (!range.first || !range.afterLast)
        return {};
    return { range.first, static_cast<size_t>(range.afterLast - range.first) };
}

bool equalsIgnoringASCIICase(std::string_view text, std::string_view lowercase)
{
    if (text.size() != lowercase.size())
        return false;
    for (size_t index = 0; index < text.size(); ++index) {
        char character = text[index];
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
        if (character != lowercase[index])
            return false;
    }
    return true;
}

// The decoded path of a file URL; empty when it is not absolute or decodes
// to something no file system path can be.
std::string filePathOf(const UriUriA& uri)
{
    // "file:///a/b" has an (empty) host and the segments "a", "b"; "file:/a"
    // has no host and an absolute path. "file:a" names no absolute path.
    bool hasHost = uri.hostText.first != nullptr;
    if (!hasHost && !uri.absolutePath)
        return {};
    std::string_view host = rangeText(uri.hostText);
    if (!host.empty() && !equalsIgnoringASCIICase(host, "localhost"))
        return {};
    std::string path;
    // Each segment is decoded in a copy, because the ranges point into the caller's text. Decoding
    // only shrinks it: "a%20b" goes from 5 characters to "a b", and the returned end gives the new
    // length, 3.
    for (const UriPathSegmentA* segment = uri.pathHead; segment; segment = segment->next) {
        std::string text(rangeText(segment->text));
        const char* end = uriUnescapeInPlaceExA(text.data(), URI_FALSE, URI_BR_DONT_TOUCH);
        text.resize(static_cast<size_t>(end - text.data()));
        path.push_back('/');
        path.append(text);
    }
    if (path.empty())
        path = "/";
    // An escaped "%00" decodes to NUL, which would cut the path short in any C call.
    if (path.find('\0') != std::string::npos)
        return {};
    return path;
}

bool isAllowedInPath(unsigned char character)
{
    if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
        || (character >= '0' && character <= '9'))
        return true;
    // Unreserved, sub-delims, ":" and "@" (RFC 3986 pchar), and "/".
    return character && std::strchr("-._~!$&'()*+,;=:@/", character);
}

} // namespace

std::optional<ParsedURL> parseURL(const px::String* url)
{
    if (!url)
        return std::nullopt;
    // The parsed URI points into this string, so it is declared before the holder and outlives it;
    // the result takes copies.
    std::string text = url->utf8();
    UriHolder holder;
    const char* errorPosition = nullptr;
    if (uriParseSingleUriExA(&holder.uri, text.data(), text.data() + text.size(), &errorPosition) != URI_SUCCESS)
        return std::nullopt;
    holder.parsed = true;
    std::string_view scheme = rangeText(holder.uri.scheme);
    if (scheme.empty())
        return std::nullopt;

    ParsedURL parsed;
    parsed.scheme = scheme;
    parsed.isFileURL = equalsIgnoringASCIICase(scheme, "file");
    if (parsed.isFileURL)
        parsed.filePath = filePathOf(holder.uri);
    return parsed;
}

px::Ref<px::String> fileURLWithPath(std::string_view path)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string url = "file://";
    url.reserve(url.size() + path.size());
    for (char character : path) {
        auto byte = static_cast<unsigned char>(character);
        if (isAllowedInPath(byte)) {
            url.push_back(character);
        } else {
            url.push_back('%');
            // High half first: a space, byte 0x20, becomes "%20".
            url.push_back(hexDigits[byte >> 4]);
            url.push_back(hexDigits[byte & 0xf]);
        }
    }
    return px::String::withUTF8(url);
}

} // namespace pxlogging
