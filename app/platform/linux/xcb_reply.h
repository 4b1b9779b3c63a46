#pragma once

#include <cstdlib>
#include <memory>

namespace tavelo {

// A reply or event that xcb handed out, freed with std::free when it goes.
template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// Takes ownership of what xcb handed out (null stays null).
template <typename T> XcbReply<T> ownReply(T *reply)
{
    return XcbReply<T>(reply, &std::free);
}

} // namespace tavelo
