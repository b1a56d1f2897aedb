// The assertion counter sees what debug builds log, and nothing in release builds.

#include "support/JuceAssertions.h"

#include <juce_core/juce_core.h>

namespace vezu::test
{
namespace
{

TEST (JuceAssertions, CountsTheAssertionsACallRaises)
{
    EXPECT_EQ (countJuceAssertions ([] {}), 0);

#if JUCE_DEBUG
    constexpr int expected = 2;
#else
    constexpr int expected = 0;
#endif
    EXPECT_EQ (countJuceAssertions (
                   []
                   {
                       juce::Identifier empty{ juce::String() };
                       jassertfalse;
                       juce::ignoreUnused (empty);
                   }),
               expected);
}

} // namespace
} // namespace vezu::test
