// Path operations on the text of px::String, with the platform's rules:
// "/" separates components, runs of "/" count as one, a trailing "/" is not
// a component of its own (except in pathComponents), and "/" alone stays
// "/". Nothing here looks at the file system.
#include <PXCore/foundation/String.h>

#include <PXCore/foundation/Array.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace px {

namespace {

using Text = std::u16string_view;
constexpr size_t npos = Text::npos;

Ref<String> makeString(Text text) { return String::withCharacters(text.data(), static_cast<Index>(text.size())); }

// The path without trailing slashes; "/" (or only slashes) stays "/".
Text withoutTrailingSlashes(Text path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == u'/')
        --end;
    return path.substr(0, end);
}

// Runs of "/" collapsed to one and the trailing "/" dropped.
std::u16string normalizedSlashes(Text path)
{
    std::u16string result;
    result.reserve(path.size());
    for (char16_t c : path) {
        if (c == u'/' && !result.empty() && result.back() == u'/')
            continue;
        result.push_back(c);
    }
    if (result.size() > 1 && result.back() == u'/')
        result.pop_back();
    return result;
}

// Where the last component of a path without trailing slashes begins.
size_t lastComponentStart(Text trimmed)
{
    size_t slash = trimmed.rfind(u'/');
    return slash == npos ? 0 : slash + 1;
}

// The position of the "." that starts the extension of `trimmed`, or npos.
// A leading "." names a hidden file, not an extension.
size_t extensionDot(Text trimmed)
{
    size_t dot = trimmed.rfind(u'.');
    if (dot == npos || dot <= lastComponentStart(trimmed))
        return npos;
    return dot;
}

// The home folder of the current user ($HOME, else the password database)
// or of the named user; empty when unknown.
std::string homeDirectory(const std::string& user)
{
    if (user.empty()) {
        const char* home = std::getenv("HOME");
        if (home && *home)
            return home;
    }
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    for (;;) {
        passwd entry;
        passwd* found = nullptr;
        int error = user.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                                 : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error || !found || !found->pw_dir)
            return {};
        return found->pw_dir;
    }
}

} // namespace

Ref<String> String::lastPathComponent() const
{
    Text trimmed = withoutTrailingSlashes(view());
    if (trimmed == u"/")
        return PX_STR("/");
    return makeString(trimmed.substr(lastComponentStart(trimmed)));
}

Ref<String> String::pathExtension() const
{
    Text trimmed = withoutTrailingSlashes(view());
    size_t dot = extensionDot(trimmed);
    return dot == npos ? Ref<String>(empty()) : makeString(trimmed.substr(dot + 1));
}

Ref<String> String::stringByDeletingLastPathComponent() const
{
    Text trimmed = withoutTrailingSlashes(view());
    size_t slash = trimmed.rfind(u'/');
    if (slash == npos)
        return empty();
    Text parent = withoutTrailingSlashes(trimmed.substr(0, slash));
    return parent.empty() ? Ref<String>(PX_STR("/")) : makeString(parent);
}

Ref<String> String::stringByDeletingPathExtension() const
{
    Text trimmed = withoutTrailingSlashes(view());
    size_t dot = extensionDot(trimmed);
    return makeString(dot == npos ? trimmed : trimmed.substr(0, dot));
}

Ref<String> String::stringByAppendingPathComponent(const String* component) const
{
    if (!component)
        return nullptr;
    std::u16string joined(view());
    if (!joined.empty() && !component->isEmpty())
        joined += u'/';
    joined += component->view();
    return makeString(normalizedSlashes(joined));
}

Ref<String> String::stringByAppendingPathExtension(const String* extension) const
{
    if (!extension || extension->view().find(u'/') != npos)
        return nullptr;
    Text trimmed = withoutTrailingSlashes(view());
    if (trimmed.empty() || trimmed == u"/")
        return nullptr;
    std::u16string extended(trimmed);
    extended += u'.';
    extended += extension->view();
    return makeString(extended);
}

Ref<Array> String::pathComponents() const
{
    Ref<Array> components = Array::mutableArray();
    Text path = view();
    if (!path.empty() && path.front() == u'/')
        components->addObject(PX_STR("/"));
    bool hasNamedComponent = false;
    for (size_t start = 0; start < path.size();) {
        size_t slash = path.find(u'/', start);
        size_t end = slash == npos ? path.size() : slash;
        if (end > start) {
            components->addObject(makeString(path.substr(start, end - start)).get());
            hasNamedComponent = true;
        }
        start = end + 1;
    }
    // A trailing slash is kept as a last "/" component, except in "/" itself.
    if (hasNamedComponent && path.back() == u'/')
        components->addObject(PX_STR("/"));
    return components->copy();
}

Ref<String> String::stringByStandardizingPath() const
{
    Ref<String> expanded = stringByExpandingTildeInPath();
    Text path = expanded->view();
    if (path.empty())
        return expanded;
    const bool absolute = path.front() == u'/';

    // Empty and "." components go; in an absolute path ".." takes the
    // previous component with it (it cannot climb above "/"); in a relative
    // path ".." stays, since what it refers to is not known here.
    std::vector<Text> kept;
    for (size_t start = 0; start <= path.size();) {
        size_t slash = path.find(u'/', start);
        size_t end = slash == npos ? path.size() : slash;
        Text component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == u".")
            continue;
        if (absolute && component == u"..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(component);
    }

    std::u16string standardized;
    for (Text component : kept) {
        if (absolute || !standardized.empty())
            standardized += u'/';
        standardized += component;
    }
    if (standardized.empty())
        return absolute ? Ref<String>(PX_STR("/")) : Ref<String>(PX_STR("."));
    return makeString(standardized);
}

Ref<String> String::stringByExpandingTildeInPath() const
{
    Text path = view();
    if (path.empty() || path.front() != u'~')
        return copy();
    size_t slash = path.find(u'/');
    Text userName = path.substr(1, slash == npos ? npos : slash - 1);
    Ref<String> user = makeString(userName);
    std::string home = homeDirectory(user->utf8());
    Ref<String> homePath = home.empty() ? nullptr : String::withUTF8(home);
    if (!homePath)
        return copy();

    std::u16string expanded(homePath->view());
    if (slash != npos)
        expanded += path.substr(slash);
    return makeString(normalizedSlashes(expanded));
}

bool String::isAbsolutePath() const { return m_length > 0 && (m_characters[0] == u'/' || m_characters[0] == u'~'); }

} // namespace px
