// The one table of named colours serves two sets; a name twice in one set would shadow (CSS
// finds the first) or define a constant twice (scripting).

#include "runtime/gui/NamedColours.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vezu
{
namespace
{

TEST (NamedColours, EachSetNamesAColourOnceAndTheSetsDifferOnlyWhereTheyShould)
{
    for (auto set : { NamedColours::scripting, NamedColours::css })
    {
        std::set<std::string> seen;

        for (const auto& e : NamedColours::table)
        {
            if (e.isIn (set))
            {
                EXPECT_TRUE (seen.insert (e.name).second) << e.name << " in set " << (int) set;
            }
        }

        EXPECT_EQ ((int) seen.size(), NamedColours::countIn (set));
    }

    EXPECT_EQ (NamedColours::countIn (NamedColours::scripting), 139);
    EXPECT_EQ (NamedColours::countIn (NamedColours::css), 149);

    auto find = [] (const char* name, NamedColours::Set set) -> juce::uint32
    {
        for (const auto& e : NamedColours::table)
            if (e.isIn (set) && std::string (name) == e.name)
                return e.argb;

        return 1;
    };

    EXPECT_EQ (find ("darkgrey", NamedColours::scripting), 0xFF555555u);
    EXPECT_EQ (find ("darkgrey", NamedColours::css), 0xFFA9A9A9u);
    EXPECT_EQ (find ("transparentWhite", NamedColours::scripting), 0x00FFFFFFu);
    EXPECT_EQ (find ("transparentWhite", NamedColours::css), 1u);
    EXPECT_EQ (find ("rebeccapurple", NamedColours::css), 0xFF663399u);
    EXPECT_EQ (find ("rebeccapurple", NamedColours::scripting), 1u);
}

} // namespace
} // namespace vezu
