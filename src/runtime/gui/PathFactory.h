// A named source of vector icons: interface code asks a factory for a path by name. The base
// also holds the guarded scaling helpers every look-and-feel uses to fit icons into areas.

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace vezu
{

class PathFactory
{
public:
    /** An icon's key (its sanitised name) and a text describing it. */
    struct Description
    {
        juce::String url;
        juce::String description;
    };

    virtual ~PathFactory() = default;

    virtual juce::String getId() const { return {}; }

    /** The path of that name, or an empty path. */
    virtual juce::Path createPath (const juce::String& name) const = 0;

    virtual juce::Array<Description> getDescriptionList() const { return {}; }

    /** No factory fills this one; kept so that factories describe keyboard shortcuts later. */
    virtual juce::StringArray getKeyPressList() const { return {}; }

    /** The icon names this factory has registered so far (it grows as icons are asked for). */
    const juce::StringArray& getIdList() const noexcept { return ids; }

    /** The key form of an icon or link name: backslashes become slashes, leading digits and
        blanks go, and so do the brackets "()[]". */
    static juce::String sanitizePathId (const juce::String& name);

    /** The key every factory compares a requested icon name by: a web link as it is, any other
        name made a path key and then a link file name, so "Gain", "1 gain" and "[Gain]" all ask
        for "gain". */
    static juce::String getIconKey (const juce::String& name);

    /** False when the path's bounds or a non-empty area hold infinite, NaN or denormal numbers:
        the fit transform of such values poisons every later paint. */
    static bool canScalePath (const juce::Path& p, juce::Rectangle<float> area);

    /** Fits the path into the area (proportions kept, centred) when canScalePath allows it. */
    static bool scalePathToArea (juce::Path& p, juce::Rectangle<float> area);

    /** Fits the path into the component's bounds in its parent, reduced by inset on each side. */
    static bool scalePathToComponent (juce::Path& p, const juce::Component& c, float inset);

    /** Reads a path from bytes in the path stream format; an empty path for null or no bytes. */
    static juce::Path loadPath (const void* data, size_t numBytes);

    // Building blocks of the drawn icons.

    /** A closed outline through the points, in order. */
    static juce::Path polygon (std::initializer_list<juce::Point<float>> points);

    /** An open line through the points, in order. */
    static juce::Path polyline (std::initializer_list<juce::Point<float>> points);

    /** The rectangles, in order. */
    static juce::Path rectangles (std::initializer_list<juce::Rectangle<float>> areas);

    /** count bars of the length and thickness, one every pitch from the origin: rows one below
        the other when stacked, else columns side by side. */
    static juce::Path bars (int count, float pitch, float thickness, float length, bool stacked);

    /** Two crossing lines, from the area's top left to its bottom right, then from its top right
        to its bottom left. */
    static juce::Path cross (juce::Rectangle<float> area);

    /** The outer ellipse with the inner one mirrored about its centre, so that the inner one
        winds the other way and stays a hole under either winding rule. */
    static juce::Path ring (juce::Rectangle<float> outer, juce::Rectangle<float> inner);

    /** The one search icon, a magnifier: a ring round (35, 35) with a handle to the lower right
        that starts within its rim, in a box of about 96 x 96, for the non-zero winding rule (a
        path's default). */
    static juce::Path magnifier();

    /** The magnifier as the stored forms of the scripted browser's and the connection list's
        search icons hold it: turned by half a turn (handle to the upper left), which the half
        turn their drawing applies rights again. */
    static juce::Path magnifierUpsideDown();

    /** The outline of the lines drawn at that thickness: mitred and flat-ended, or curved and
        round-ended. */
    static juce::Path stroked (const juce::Path& lines, float thickness, bool rounded = false);

protected:
    /** Adds the name unless it is known; createPath is const, the list is a record of requests. */
    void registerId (const juce::String& name) const { ids.addIfNotAlreadyThere (name); }

private:
    mutable juce::StringArray ids;
};

} // namespace vezu
