// Counts the JUCE assertions a call raises. Debug builds log each failed jassert to stderr and
// go on; release builds compile them out, so there the count is always 0.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vezu::test
{

inline int countJuceAssertions (const std::function<void()>& f)
{
    ::testing::internal::CaptureStderr();
    f();
    const auto text = ::testing::internal::GetCapturedStderr();
    const std::string mark ("JUCE Assertion failure");
    int n = 0;

    for (auto pos = text.find (mark); pos != std::string::npos; pos = text.find (mark, pos + mark.size()))
        ++n;

    return n;
}

} // namespace vezu::test
