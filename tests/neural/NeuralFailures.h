// What a network call reports as going wrong: the failed result's message or the message of
// what it throws (model descriptions and JSON errors pass to the caller); empty on success.
#pragma once

#include <juce_core/juce_core.h>

#include <exception>

namespace vezu::test
{
template <typename Call> juce::String neuralFailureOf (Call&& call)
{
    try
    {
        const juce::Result r = call();
        return r.getErrorMessage();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}
} // namespace vezu::test

using vezu::test::neuralFailureOf;
