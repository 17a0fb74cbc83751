// A checked downcast for the per-line path of the logging sources.
//
// Private to the logging sources.
#pragma once

#include <typeinfo>

namespace pxlogging {

// `object` as a T when it is one (a T or a subclass of it), else null, as
// dynamic_cast answers. An object of exactly class T, which is what every
// line meets (the library's own events, destinations, loggers and strings),
// is recognised by comparing type_info alone, which costs a fraction of the
// hierarchy walk that dynamic_cast makes; subclasses take the full cast.
template <typename T, typename Source> T* fastDowncast(Source* object)
{
    if (!object)
        return nullptr;
    if (typeid(*object) == typeid(T))
        return static_cast<T*>(object);
    return dynamic_cast<T*>(object);
}

} // namespace pxlogging
