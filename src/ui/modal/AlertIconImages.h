// The built-in alert icons of the message boxes, as constant PNG data: decoded once through the
// image cache, so every system shows the same icons whatever fonts it has.
//
// Threads: any.
#pragma once

#include <cstddef>

namespace vezu::AlertIconImages
{

struct IconData
{
    const void* data = nullptr;
    size_t size = 0;
};

/** The PNG data of the icon of a message type (0 info, 1 warning, 2 question, 3 error); no data
    for any other type. */
IconData get (int type) noexcept;

} // namespace vezu::AlertIconImages
