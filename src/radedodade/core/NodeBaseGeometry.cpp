// The sizes and colour the graph editor shows a node with.

#include "radedodade/core/DefaultNodeBounds.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/ui/HelpManager.h"
#include "processors/core/Processor.h"

#include <cstdlib>

namespace radedodade
{

namespace
{

constexpr int foldedHeight = 24;
constexpr int minimumWidth = 128;
constexpr int minimumHeightWithError = 150;
constexpr int knobWidth = knobCellWidth;
constexpr int knobHeight = knobCellHeight;

// Counts that divide evenly get full rows; seven is the one count laid out unevenly (4 + 3).
int getNumColumns (int numParameters)
{
    // The widest row that divides evenly wins: 8 fails at 5 and takes 4 columns, 6 takes 3. The
    // caller handles 0 beforehand, as 0 divides by 5 and would return 5 columns.
    for (auto c : { 5, 4, 3, 2 })
        if (numParameters % c == 0)
            return c;

    // Counts that divide by none of these, such as 11, get rows of five with a shorter last row.
    return numParameters == 1 ? 1 : 5;
}

} // namespace

juce::Rectangle<int> getDefaultNodeBounds (const NodeBase& node, juce::Point<int> topLeft)
{
    const auto extra = node.getExtraComponentBounds();
    const auto ew = extra.getWidth();
    const auto eh = extra.getHeight();
    const auto n = node.getNumParameters();

    int w, h;

    if (n == 0)
    {
        w = (ew > 0 ? ew : 256) + 20;
        h = eh + 44;
    }
    else if (n == 7)
    {
        w = juce::jmax (4 * knobWidth, ew) + 20;
        h = eh + 34 + 2 * knobHeight;
    }
    else
    {
        const auto c = getNumColumns (n);
        // Rounds up so that a started row counts in full: 11 parameters in 5 columns give (11 + 4)
        // / 5 = 3 rows.
        const auto rows = (n + c - 1) / c;
        w = juce::jmax (juce::jmin (n, c) * knobWidth, ew) + 20;
        h = eh + 14 + rows * knobHeight + 20;
    }

    return { topLeft.x, topLeft.y, juce::jmax (0, w), juce::jmax (0, h) };
}

juce::String NodeBase::getProcessingTimeText() const
{
    // Without a positive sample rate and block size there is no block length to measure against.
    if (lastSpecs.sampleRate <= 0.0 || lastSpecs.blockSize <= 0)
        return {};

    const auto blockSeconds = lastSpecs.blockSize / lastSpecs.sampleRate;
    // The time counts in milliseconds: 1.0 against 480 samples at 48000 Hz, a block of 0.01 s,
    // reads " - 10.0%".
    return " - " + juce::String (processingTime / 1000.0 / blockSeconds * 100.0, 1) + "%";
}

juce::Point<int> NodeBase::getHelpMargins() const
{
    const auto w = helpManager->getHelpWidth();
    const auto h = helpManager->getHelpHeight();

    if (helpManager->isCollapsed())
    {
        const auto m = (w != 0.0f || h != 0.0f) ? 30 : 0;
        return { m, m };
    }

    // An open help text of 300 x 100 gives margins of 330 x 120; one without height takes no room.
    if (h > 0.0f)
        return { juce::roundToInt (w + 30.0f), juce::roundToInt (h + 20.0f) };

    return {};
}

juce::Rectangle<int> NodeBase::getBoundsToDisplay (juce::Rectangle<int> r) const
{
    const auto font = juce::Font (14.0f);
    const auto minWidth = juce::jmax (minimumWidth, (int) (font.getStringWidthFloat (getName()) + 96.0f));

    // Folding comes first, so the help margins and the error height below are added to the folded
    // size, not to the full one.
    if ((bool) data[PropertyIds::Folded])
        r = r.withSize (minWidth, foldedHeight);

    r.setWidth (juce::jmax (r.getWidth(), minWidth));

    const auto margins = getHelpMargins();

    if (margins.x > 0 && margins.y > 0)
    {
        // Along the side where the help sits its margin is added; across it, the node only grows
        // if the help is larger.
        if (helpManager->showsBelowNode())
        {
            r.setWidth (juce::jmax (r.getWidth(), margins.x));
            r.setHeight (r.getHeight() + margins.y);
        }
        else
        {
            r.setWidth (r.getWidth() + margins.x);
            r.setHeight (juce::jmax (r.getHeight(), margins.y));
        }
    }

    if (auto* network = getRootNetwork())
    {
        auto& handler = network->getExceptionHandler();

        if (handler.getErrorForNode (const_cast<NodeBase*> (this)).code != Error::OK)
            r.setHeight (juce::jmax (r.getHeight(), minimumHeightWithError));
    }

    return r;
}

// Takes back only the margin that getBoundsToDisplay added along the help's side; growth across it
// stays. The subtraction is capped at the present size, so the result never turns negative.
juce::Rectangle<int> NodeBase::getBoundsWithoutHelp (juce::Rectangle<int> r) const
{
    const auto margins = getHelpMargins();

    if (helpManager->showsBelowNode())
        r.setHeight (r.getHeight() - juce::jmin (r.getHeight(), margins.y));
    else
        r.setWidth (r.getWidth() - juce::jmin (r.getWidth(), margins.x));

    // Help beside the node may have raised the height of a folded node, so it is set back here.
    if ((bool) data[PropertyIds::Folded])
        r.setHeight (foldedHeight);

    return r;
}

juce::Colour getColourFromVar (const juce::var& value)
{
    // Only the low 32 bits count: 4279312947 becomes 0xFF112233, and -1 becomes 0xFFFFFFFF.
    if (value.isInt() || value.isInt64())
        return juce::Colour ((juce::uint32) (juce::int64) value);

    if (value.isString())
    {
        const auto s = value.toString();

        if (s.startsWith ("0x"))
            return juce::Colour ((juce::uint32) s.substring (2).getHexValue64());

        // As the C library reads a long: white space, then a sign ("+" too), then digits.
        return juce::Colour ((juce::uint32) std::strtol (s.toRawUTF8(), nullptr, 10));
    }

    // Other types, a missing property or a double among them, give fully transparent black.
    return juce::Colour (0u);
}

juce::Colour NodeBase::getColour() const
{
    // The root node shows the colour of the module that runs the network, whatever it stores.
    if (auto* network = getRootNetwork(); network != nullptr && network->getRootNode() == this)
        if (auto* module = dynamic_cast<vezu::Processor*> (network->getParentHolder()))
            return module->getColour();

    // An alpha of zero means the container sets no colour, and the node's stored one is used.
    if (const auto c = getContainerColour(); c.getAlpha() != 0)
        return c;

    return getColourFromVar (data[PropertyIds::NodeColour]);
}

} // namespace radedodade
