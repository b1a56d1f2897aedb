/*
 * Paints the cables of a node graph, together with the plugs, marks and overlays that belong to
 * them. paintCables builds a short-lived Painter, which collects the visible knobs, headers and
 * drag sources once, and then runs its passes in a fixed order. Each pass matches connection data,
 * mostly value trees with node and parameter ids, to the collected components and joins their plug
 * areas. Early passes record which knobs got a cable and which sources count as hovered, and later
 * passes rely on those lists. The free functions work out plug positions, cable colours and the
 * cable of a drag in progress.
 */
#include "ui/radedodade/CablePainting.h"

#include "radedodade/containers/CloneNode.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/routing/RoutingBases.h"
#include "radedodade/ui/HelpManager.h"
#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/radedodade/ContainerExtras.h"
#include "ui/radedodade/DspNetworkGraph.h"
#include "ui/radedodade/DynamicCableEditor.h"
#include "ui/radedodade/GraphLookup.h"
#include "ui/radedodade/MacroParameterSlider.h"
#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/MultiOutputDragSource.h"
#include "ui/radedodade/ParameterSlider.h"

#include <cmath>

namespace radedodade::CablePainting
{

namespace
{

// The two cable colours are fallbacks for sources whose node has no colour of its own; the two
// hole colours mark a cable's end at rest and with the mouse over it.
constexpr juce::uint32 macroCableColour = 0xFFC65638;
constexpr juce::uint32 modulationCableColour = 0xFFBE952C;
constexpr juce::uint32 holeColour = 0xFFAAAAAA;
constexpr juce::uint32 underMouseHole = 0xFFFF0000;

// A knob knows its node directly. Any other component answers with the node of its own box or of
// the nearest box around it, and with null when there is none.
NodeBase* nodeOf (juce::Component* c)
{
    if (auto* s = dynamic_cast<ParameterSlider*> (c))
        return s->getNode();

    auto* nc = dynamic_cast<NodeComponent*> (c);

    if (nc == nullptr && c != nullptr)
        nc = c->findParentComponentOfClass<NodeComponent>();

    return nc != nullptr ? nc->getNode() : nullptr;
}

// Null counts as not unfolded, so callers can use the node after this test without a null check of
// their own.
bool isUnfolded (NodeBase* n)
{
    return n != nullptr && n->hasNoFoldedAncestor();
}

bool isUnderMouse (juce::Component* c)
{
    // The argument true includes child components, so hovering over a part inside a knob or header
    // counts as hovering over the whole.
    return c != nullptr && c->isMouseOverOrDragging (true);
}

juce::Colour holeFor (juce::Component* target)
{
    return juce::Colour (isUnderMouse (target) ? underMouseHole : holeColour);
}

juce::Colour nodeColourOrWhite (NodeBase* n)
{
    // An alpha of zero stands for "no colour set". The default colour is fully transparent, so a
    // null node ends up white by the same test.
    const auto c = n != nullptr ? n->getColour() : juce::Colour();
    return c.getAlpha() != 0 ? c : juce::Colours::white;
}

// Spreads the hues of the outputs from 0.2 upwards, staying below 0.8. With three outputs, index 1
// gives 1 / 3 * 0.6 + 0.2 = 0.4. The casts keep the division from rounding down to zero, and the
// test keeps it from dividing by zero.
juce::Colour multiOutputCableColour (int index, int numOutputs)
{
    return numOutputs > 0 ? juce::Colour::fromHSV ((float) index / (float) numOutputs * 0.6f + 0.2f, 0.3f, 1.0f, 1.0f)
                          : juce::Colours::black;
}

// Casts across to the component side of the object. The result is null when the source is not a
// component, which getCablePlugArea answers with an empty area.
juce::Component* asComponent (MultiOutputDragSource* s)
{
    return dynamic_cast<juce::Component*> (s);
}

/** One paint's collections and alpha rules. */
struct Painter
{
    // Collects raw pointers to the components visible now. They are not owned, so a Painter must
    // not outlive the paint call that made it.
    Painter (DspNetworkGraph& gr, juce::Graphics& gc) : graph (gr), g (gc)
    {
        GraphLookup::collectVisibleComponentsOfClass (knobs, &graph);
        GraphLookup::collectVisibleComponentsOfClass (headers, &graph);
        GraphLookup::collectVisibleComponentsOfClass (cableEditors, &graph);
        GraphLookup::collectVisibleComponentsOfClass (lockedDisplays, &graph);
        GraphLookup::collectVisibleComponentsOfClass (multiOutputs, &graph);
        GraphLookup::collectVisibleComponentsOfClass (modulationSources, &graph);

        showCables = graph.isShowingCables();
        // Hidden cables are still drawn, at a tenth of the full alpha, so that hovering can bring
        // single ones out.
        baseAlpha = showCables ? 1.0f : 0.1f;
        hoverAlpha = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() ? 0.6f : 0.5f;
    }

    // Hovering matters only while the cables are hidden: either end under the mouse lifts the
    // alpha from 0.1 to 0.5, or to 0.6 with a mouse button down. Shown cables stay at 1.0.
    float alphaFor (bool sourceHovered, juce::Component* target) const
    {
        if (!showCables && (sourceHovered || isUnderMouse (target)))
            return hoverAlpha;

        return baseAlpha;
    }

    void cable (juce::Rectangle<float> from, juce::Rectangle<float> to, juce::Colour colour, float alpha,
                juce::Colour hole, bool hanging = true, juce::Point<float> velocity = {})
    {
        // An empty area means that the end has no plug in the graph, so callers can pass on the
        // result of getCablePlugArea without testing it.
        if (from.isEmpty() || to.isEmpty())
            return;

        vezu::GlobalVezuLookAndFeel::drawConnectionCable (g, from, to, colour, alpha, hole, false, hanging, velocity);
    }

    void cable (juce::Rectangle<float> from, ParameterSlider* target, juce::Colour colour, float alpha,
                juce::Colour hole)
    {
        cable (from, getCablePlugArea (target, true), colour, alpha, hole);
    }

    // Finds a knob by the ids stored in a connection. Only visible knobs outside folded nodes
    // qualify, so null may simply mean that the target is not on screen.
    ParameterSlider* findKnob (const juce::String& nodeId, const juce::String& parameterId) const
    {
        for (auto* k : knobs)
        {
            auto* p = k->getParameter();
            auto* n = k->getNode();

            if (p != nullptr && n != nullptr && isUnfolded (n) && n->getId() == nodeId && p->getId() == parameterId)
                return k;
        }

        return nullptr;
    }

    // Applies only while a container other than the root fills the view: it draws a faint bar
    // across the top and the container's help text below or to the right of its box.
    void paintShownContainer()
    {
        if (graph.isShowingRootNode())
            return;

        g.setColour (juce::Colours::black.withAlpha (0.1f));
        g.fillRoundedRectangle (graph.getLocalBounds().removeFromTop (60).reduced (2).toFloat(), 3.0f);

        auto* shown = graph.getCurrentRootNode();
        auto* root = graph.getRootComponent();

        if (shown == nullptr || root == nullptr)
            return;

        auto& help = shown->getHelpManager();
        const auto size = help.getHelpSize();

        if (size.isEmpty())
            return;

        const auto below = help.showsBelowNode();
        const auto origin = below ? root->getBounds().getBottomLeft() : root->getBounds().getTopRight();
        help.render (g, size.withPosition (origin.toFloat()));
    }

    void paintDragOverlay()
    {
        const auto alpha = graph.dragOverlay.getAlpha();

        if (alpha == 0.0f)
            return;

        juce::Graphics::ScopedSaveState state (g);

        // Each knob is cut out of the clip region before the fill, so the graph darkens while the
        // knobs stay bright as possible drop targets. The saved state brings the full clip region
        // back for the later passes.
        for (auto* k : knobs)
            g.excludeClipRegion (graph.getLocalArea (k, k->getLocalBounds()).reduced (1));

        // The power makes the overlay start slowly: at half alpha it is 0.4 * 0.35, about 0.14,
        // rather than 0.2.
        g.setColour (juce::Colour (0xFF1D1D1D).withAlpha (0.4f * std::pow (alpha, 1.5f)));
        g.fillAll();
    }

    /** A cable from each shown drag's source to the mouse. */
    void paintDragImages()
    {
        const auto mouse = graph.getMouseXYRelative().toFloat();
        // The cable ends in a 6 by 6 square around the mouse, the same size as a plug area.
        const auto target = juce::Rectangle<float> (6.0f, 6.0f).withCentre (mouse);

        for (auto* source : graph.getDragSources())
            cable (getCablePlugArea (source, false), target, juce::Colours::white, 0.6f, juce::Colour (holeColour));
    }

    static bool containsOrIs (juce::Component* c, juce::Component* other)
    {
        // isParentOf looks through all levels, so a component nested deep inside c also counts.
        return c != nullptr && other != nullptr && (c == other || c->isParentOf (other));
    }

    /** With the cables faint, the sources around the component under the mouse draw theirs
        brighter. */
    void collectHoveredSources()
    {
        if (showCables)
            return;

        auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

        if (under == nullptr)
            return;

        for (auto* k : knobs)
            if (dynamic_cast<NodeContainer::MacroParameter*> (k->getParameter()) != nullptr && containsOrIs (k, under))
                hoveredMacros.add (k);

        for (auto* m : modulationSources)
            if (containsOrIs (m, under))
                hoveredSources.add (m);

        for (auto* m : multiOutputs)
            if (containsOrIs (asComponent (m), under))
                hoveredMultiOutputs.add (m);
    }

    /** A hovered cable that ends at a cable node lights the cables leaving that node too. */
    void followCableNode (ParameterSlider* target, bool withMultiOutputs)
    {
        auto* n = target->getNode();

        // Nodes of other kinds end the chain here, and so does a null node, for which the cast
        // gives null as well.
        if (dynamic_cast<InterpretedCableNode*> (n) == nullptr)
            return;

        auto* box = target->findParentComponentOfClass<NodeComponent>();

        // The nearest box around the knob need not belong to the knob's node, so the search climbs
        // until the box and the node match.
        while (box != nullptr && box->getNode() != n)
            box = box->findParentComponentOfClass<NodeComponent>();

        if (box == nullptr)
            return;

        juce::Array<ModulationSourceBaseComponent*> sources;
        GraphLookup::collectVisibleComponentsOfClass (sources, box);

        if (!sources.isEmpty())
            hoveredSources.addIfNotAlreadyThere (sources.getFirst());

        // The modulation pass leaves this part out, because the multi-output cables are already
        // drawn by then and marking their sources would change nothing.
        if (!withMultiOutputs)
            return;

        juce::Array<MultiOutputDragSource*> outputs;
        GraphLookup::collectVisibleComponentsOfClass (outputs, box);

        for (auto* o : outputs)
            hoveredMultiOutputs.addIfNotAlreadyThere (o);
    }

    /** In parameter-list mode every knob shows whether it is listed; outside it the listed ones. */
    void paintListMark (ParameterSlider* k)
    {
        // Needs a knob with a parameter; the caller has skipped the others.
        const auto listed = k->getParameter()->isInParameterList();
        const auto mode = graph.isParameterListMode();
        const auto area = graph.getLocalArea (k, k->getLocalBounds()).toFloat();

        if (mode)
        {
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.fillRoundedRectangle (area.reduced (1.0f), 5.0f);
        }

        if (!mode && !listed)
            return;

        auto icon = ParameterSlider::ParameterIcons().createPath ("list");
        // A 17 pixel square in the top right corner, reduced to 13 by the margin of 2 on each
        // side.
        const auto corner = area.withLeft (area.getRight() - 17.0f).withHeight (17.0f).reduced (2.0f);
        vezu::PathFactory::scalePathToArea (icon, corner);
        // While the list is edited, unlisted knobs show a barely visible icon at 0.05 and listed
        // ones 0.35. Otherwise only listed knobs get this far, at 0.3.
        g.setColour (juce::Colours::white.withAlpha (mode ? (listed ? 0.35f : 0.05f) : 0.3f));
        g.fillPath (icon);
    }

    // Walks the knobs once, marking each that has a parameter and drawing the outgoing cables of
    // macro parameters. It runs before the other cable passes because it adds to the hovered lists
    // they read.
    void paintKnobsAndMacroCables()
    {
        for (auto* source : knobs)
        {
            if (source->getParameter() == nullptr)
                continue;

            paintListMark (source);

            auto* macro = dynamic_cast<NodeContainer::MacroParameter*> (source->getParameter());

            if (macro == nullptr)
                continue;

            const auto hovered = hoveredMacros.contains (source);
            const auto sourceColour = getCableColour (source, juce::Colour (macroCableColour));
            // A macro without this child yields an invalid tree, which has no children, so the
            // loop below does nothing.
            const auto connections = macro->getTreeData().getChildWithName (PropertyIds::Connections);

            for (auto c : connections)
            {
                auto* target = findKnob (c[PropertyIds::NodeId].toString(), c[PropertyIds::ParameterId].toString());

                // A target that is folded away or not visible has no knob to draw to, and a
                // parameter connected to itself gets no cable.
                if (target == nullptr || target == source)
                    continue;

                auto colour = sourceColour;

                // The target's node decides the colour, white if it has none. The source colour
                // remains only when no node box surrounds the target knob.
                if (auto* nc = target->findParentComponentOfClass<NodeComponent>())
                    colour = nodeColourOrWhite (nc->getNode());

                cable (getCablePlugArea (source, true), target, colour, alphaFor (hovered, target), holeFor (target));

                // Hovering follows chains of macro parameters and of cable nodes.
                if (hovered)
                {
                    if (dynamic_cast<NodeContainer::MacroParameter*> (target->getParameter()) != nullptr)
                        hoveredMacros.addIfNotAlreadyThere (target);

                    followCableNode (target, true);
                }

                // Remembered so that paintUnconnectedKnobs and paintBreadcrumbCables pass over
                // knobs that already have a cable.
                withCable.addIfNotAlreadyThere (target);
            }
        }
    }

    // Here the source is asked whether it drives a parameter, so every output handle is tested
    // against every knob. The colour depends on the output's place among its siblings, not on the
    // node.
    void paintMultiOutputCables()
    {
        for (auto* source : multiOutputs)
        {
            auto* sc = asComponent (source);
            auto* n = source->getNode();

            // A handle that is not a component has no position, and one in a folded node should
            // not show cables.
            if (sc == nullptr || !isUnfolded (n))
                continue;

            const auto hovered = hoveredMultiOutputs.contains (source);
            const auto colour = multiOutputCableColour (source->getOutputIndex(), source->getNumOutputs());

            for (auto* k : knobs)
            {
                if (k->getParameter() == nullptr || !isUnfolded (k->getNode()) ||
                    !source->isConnectedTo (k->getParameter()))
                    continue;

                cable (getCablePlugArea (sc, false), k, colour, alphaFor (hovered, k), holeFor (k));
                withCable.addIfNotAlreadyThere (k);

                if (hovered)
                    followCableNode (k, true);
            }
        }
    }

    // Draws from each modulation source to the knobs named in its node's list of targets.
    // isUnfolded has ruled out a null node before n is used below.
    void paintModulationCables()
    {
        for (auto* source : modulationSources)
        {
            auto* n = source->getSourceNodeFromParent();

            if (!isUnfolded (n))
                continue;

            const auto hovered = hoveredSources.contains (source);
            const auto colour = getCableColour (source, juce::Colour (modulationCableColour));
            const auto from = getCablePlugArea (source, false);

            for (auto c : n->getValueTree().getChildWithName (PropertyIds::ModulationTargets))
            {
                const auto nodeId = c[PropertyIds::NodeId].toString();
                const auto parameterId = c[PropertyIds::ParameterId].toString();

                // The loop goes on after a match, so a parameter shown by several knobs gets a
                // cable to each of them.
                for (auto* k : knobs)
                {
                    auto* p = k->getParameter();
                    auto* kn = k->getNode();

                    if (p == nullptr || !isUnfolded (kn) || kn->getId() != nodeId || p->getId() != parameterId)
                        continue;

                    const auto alpha = alphaFor (hovered, k);
                    cable (from, k, colour, alpha, holeFor (k));
                    withCable.addIfNotAlreadyThere (k);

                    if (hovered)
                        followCableNode (k, false);

                    // Passes on the alpha already worked out, so the clone cables brighten
                    // together with the main one.
                    paintCloneCables (*n, *k, from, colour, alpha);
                }
            }
        }
    }

    /** A source outside a clone container reaches the same parameter in every clone: faint
        cables, grey past the clone count. */
    void paintCloneCables (NodeBase& sourceNode, ParameterSlider& k, juce::Rectangle<float> from, juce::Colour colour,
                           float alpha)
    {
        auto* clone = dynamic_cast<CloneNode*> (k.getNode()->findParentCloneNode());

        // With both ends in the same clone container, the connection does not cross its border and
        // gets no extra cables.
        if (clone == nullptr || sourceNode.findParentCloneNode() == clone)
            return;

        // The container's first parameter serves as the number of clones in use; without it the
        // count is 0 and the extra cables are all grey.
        auto* countParameter = clone->getParameterFromIndex (0);
        const auto numClones = countParameter != nullptr ? countParameter->getValue() : 0.0;
        int drawn = 0;

        for (const auto& tree : CloneNode::CloneTreeList (*clone, k.getParameter()->getTreeData(), false).cloneTrees)
        {
            if (!tree.isValid())
                continue;

            for (auto* other : knobs)
            {
                // Compares the trees themselves rather than ids: two value trees are equal when
                // they refer to the same underlying data, so this finds the knob of exactly that
                // clone's parameter.
                if (other->getParameter() == nullptr || other->getParameter()->getTreeData() != tree)
                    continue;

                // drawn starts at 0 and counts the cables drawn so far. With a clone count of 4,
                // the cables for 0 to 3 take the source's colour and the fifth turns grey.
                const auto c = (double) drawn < numClones ? colour : juce::Colour (0xFF808080);
                cable (from, other, c, alpha * 0.1f, holeFor (other));
                ++drawn;
                // One knob for each clone is enough; going on could raise drawn twice for the same
                // clone.
                break;
            }
        }
    }

    // Draws a cable to the power button of each node whose bypass state is driven by something
    // else. The source is a text in one of three forms, tested in this order: node[output], a bare
    // node id, or node.parameter.
    void paintBypassCables()
    {
        for (auto* h : headers)
        {
            auto* nc = h->findParentComponentOfClass<NodeComponent>();
            auto* n = nc != nullptr ? nc->getNode() : nullptr;

            if (!isUnfolded (n))
                continue;

            const auto text = n->getDynamicBypassSource (false);
            // Grey while the node is bypassed, green while it runs. For the last two forms, a
            // colour set on the source's node takes precedence.
            const auto bypassColour =
                n->isBypassed() ? juce::Colour (0xFF808080) : juce::Colour (0xFF90FFB1).withAlpha (0.8f);
            // A tall plug lies 64 pixels below the component's top. Moving it up by 60 puts it 4
            // pixels below the top of the small power button, at normal scale and without offsets.
            const auto target = getCablePlugArea (&h->powerButton, true).translated (0.0f, -60.0f);

            if (text.contains ("["))
            {
                // "<node>[<output>]": that output's handle.
                const auto sourceId = text.upToFirstOccurrenceOf ("[", false, false);
                // For split[2] the id is split and the remaining text is 2], of which getIntValue
                // reads the leading digits, giving 2.
                const auto index = text.fromFirstOccurrenceOf ("[", false, false).getIntValue();

                for (auto* source : multiOutputs)
                    if (auto* sn = source->getNode(); sn != nullptr && isUnfolded (sn) && sn->getId() == sourceId &&
                                                      source->getOutputIndex() == index)
                        cable (getCablePlugArea (asComponent (source), false), target, bypassColour,
                               alphaFor (false, h), holeFor (h));

                continue;
            }

            if (text.isEmpty())
                continue;

            if (!text.contains ("."))
            {
                // A bare node id: that node's modulation source.
                for (auto* source : modulationSources)
                    if (auto* sn = source->getSourceNodeFromParent(); sn != nullptr && sn->getId() == text)
                    {
                        cable (getCablePlugArea (source, false), target, getCableColour (source, bypassColour),
                               alphaFor (false, h), holeFor (source));
                        // One modulation source stands for the node, so the first match ends the
                        // search.
                        break;
                    }

                continue;
            }

            // Splits at the first dot: osc.Gain looks for the parameter Gain of the node osc.
            auto* knob = findKnob (text.upToFirstOccurrenceOf (".", false, false),
                                   text.fromFirstOccurrenceOf (".", false, false));

            if (knob == nullptr)
                continue;

            cable (getCablePlugArea (knob, true), target, getCableColour (knob, bypassColour), alphaFor (false, h),
                   holeFor (knob));
        }
    }

    // Puts a dot on automated knobs that no earlier pass reached, for instance because their
    // source is folded away. It has to run after the macro, multi-output and modulation passes,
    // which fill withCable.
    void paintUnconnectedKnobs()
    {
        for (auto* k : knobs)
        {
            auto* p = k->getParameter();

            if (p == nullptr || !p->isAutomated() || withCable.contains (k) || !isUnfolded (k->getNode()))
                continue;

            const auto under = isUnderMouse (k);
            g.setColour (juce::Colour (under ? 0xFFFF0000 : 0xFFFFFFFF));
            g.fillEllipse (getCablePlugArea (k, true));

            if (!under)
                continue;

            // The source's box (or the nearest shown box around it) lights up.
            auto source = p->getConnectionSourceTree (false);
            // The connection sits in a list, and the list sits in its owner, hence two steps up.
            // The owner can be a parameter or an output, so the loop climbs on to the node around
            // it. An invalid source stays invalid and ends the loop at once.
            auto owner = source.getParent().getParent();

            while (owner.isValid() && !owner.hasType (PropertyIds::Node))
                owner = owner.getParent();

            juce::Array<NodeComponent*> boxes;
            GraphLookup::collectVisibleComponentsOfClass (boxes, &graph);
            NodeComponent* best = nullptr;

            // Climbs from the source's node to the root and stops at the first level with a
            // visible, unfolded box. If the node a is hidden inside a folded container b, the box
            // of b lights up.
            for (auto t = owner; t.isValid() && best == nullptr; t = t.getParent())
                for (auto* b : boxes)
                    if (b->getNode() != nullptr && b->getNode()->getValueTree() == t && isUnfolded (b->getNode()))
                        best = b;

            if (best != nullptr)
            {
                g.setColour (juce::Colour (0xFFFF0000).withAlpha (0.2f));
                g.fillRect (graph.getLocalArea (best, best->getLocalBounds()));
            }
        }
    }

    // Joins each sending editor to the receiving editors that use the same cable object. Sameness
    // is decided by comparing pointers, and a sender without a cable is joined to nothing.
    void paintSendCables()
    {
        using Editor = cable::dynamic::editor;

        for (auto* send : cableEditors)
        {
            if (!send->isSend() || !isUnfolded (nodeOf (send)))
                continue;

            auto* sendCable = Editor::getSendCable (*send, *send);

            for (auto* receive : cableEditors)
            {
                if (receive->isSend() || !isUnfolded (nodeOf (receive)) || sendCable == nullptr ||
                    Editor::getSendCable (*receive, *receive) != sendCable)
                    continue;

                cable (getCablePlugArea (send, false), getCablePlugArea (receive, false),
                       getCableColour (send, juce::Colours::white), alphaFor (false, receive), holeFor (receive));
            }
        }
    }

    // A locked container hides its inner nodes, so connections into it end at the plug of its
    // display instead. The tree that owns the connection tells which kind of source to look for.
    void paintLockedContainers()
    {
        auto* network = graph.getNetwork();

        for (auto* display : lockedDisplays)
        {
            if (!isUnfolded (display->getNode()) || network == nullptr)
                continue;

            for (auto& c : display->getExternalConnections())
            {
                // Two steps up from the connection is its owner: a SwitchTarget for an output, a
                // Parameter for a macro. Anything else is treated as a modulation connection.
                const auto parameterTree = c.getParent().getParent();

                if (parameterTree.getType().toString() == "SwitchTarget")
                {
                    paintLockedOutputCable (parameterTree, *display);
                    continue;
                }

                if (!parameterTree.hasType (PropertyIds::Parameter))
                {
                    paintLockedModulationCable (c, *display);
                    continue;
                }

                for (auto* k : knobs)
                {
                    if (k->getParameter() == nullptr || k->getParameter()->getTreeData() != parameterTree)
                        continue;

                    // The inner node the connection leads to gives the colour, although its own
                    // box is not where the cable ends. An id that is not found gives white.
                    auto* target = network->getNodeWithId (c[PropertyIds::NodeId].toString());
                    cable (getCablePlugArea (k, true), getCablePlugArea (display, false), nodeColourOrWhite (target),
                           0.5f, juce::Colour (holeColour));
                }
            }
        }
    }

    /** From the modulation source whose node holds the connection to the locked container's plug. */
    void paintLockedModulationCable (const juce::ValueTree& connection, juce::Component& display)
    {
        auto* network = graph.getNetwork();

        for (auto* source : modulationSources)
        {
            auto* n = source->getSourceNodeFromParent();

            // isAChildOf accepts any depth, so the connection may lie several levels below the
            // source's node.
            if (n == nullptr || !connection.isAChildOf (n->getValueTree()))
                continue;

            auto* target =
                network != nullptr ? network->getNodeWithId (connection[PropertyIds::NodeId].toString()) : nullptr;
            // Half of the base alpha: 0.5 with cables shown and 0.05 with them hidden. Hovering
            // does not raise it.
            cable (getCablePlugArea (source, false), getCablePlugArea (&display, false), nodeColourOrWhite (target),
                   0.5f * baseAlpha, juce::Colour (holeColour));
            return;
        }
    }

    /** From the handle of the output (a "SwitchTarget" tree) to the locked container's plug. */
    void paintLockedOutputCable (const juce::ValueTree& output, juce::Component& display)
    {
        // The position among the sibling outputs is the output number that the handles report, so
        // the second SwitchTarget gives 1 and matches the handle with index 1.
        const auto index = output.getParent().indexOf (output);

        for (auto* source : multiOutputs)
        {
            auto* n = source->getNode();

            if (n == nullptr || source->getOutputIndex() != index || !output.isAChildOf (n->getValueTree()))
                continue;

            cable (getCablePlugArea (asComponent (source), false), getCablePlugArea (&display, false),
                   multiOutputCableColour (index, source->getNumOutputs()), 0.5f * baseAlpha,
                   juce::Colour (holeColour));
            return;
        }
    }

    // While a single container fills the view, sources outside it have no component to start from.
    // The breadcrumb of an enclosing container takes their place as the cable's start.
    void paintBreadcrumbCables()
    {
        if (graph.isShowingRootNode())
            return;

        auto* shown = graph.getCurrentRootNode();

        if (shown == nullptr)
            return;

        const auto shownTree = shown->getValueTree();

        for (auto* k : knobs)
        {
            auto* p = k->getParameter();

            // Reads withCable as the earlier passes left it, so a knob already joined to a visible
            // source gets no second cable from a breadcrumb.
            if (p == nullptr || !p->isAutomated() || withCable.contains (k))
                continue;

            const auto source = p->getConnectionSourceTree (false);

            // A source inside the shown container does not come in through a breadcrumb, even when
            // its cable was not drawn.
            if (!source.isValid() || source.isAChildOf (shownTree))
                continue;

            for (auto* b : graph.getBreadcrumbs())
            {
                auto* bn = b->getNode();

                if (bn == nullptr || !source.isAChildOf (bn->getValueTree()))
                    continue;

                // The owner's type picks the colour: a macro's cable takes that of the target
                // knob's node, an output's its place among its siblings, and a modulation source's
                // that of the node around it.
                const auto sourceOwner = source.getParent().getParent();
                juce::Colour colour;

                if (sourceOwner.hasType (PropertyIds::Parameter))
                    colour = nodeColourOrWhite (k->getNode());
                else if (sourceOwner.getType().toString() == "SwitchTarget")
                {
                    const auto parent = sourceOwner.getParent();
                    // The sibling count stands in for the number of outputs: the second of four
                    // gets the hue 1 / 4 * 0.6 + 0.2 = 0.35.
                    colour = multiOutputCableColour (parent.indexOf (sourceOwner), parent.getNumChildren());
                }
                else
                {
                    auto owner = sourceOwner;

                    while (owner.isValid() && !owner.hasType (PropertyIds::Node))
                        owner = owner.getParent();

                    colour = getColourFromVar (owner[PropertyIds::NodeColour]);
                }

                cable (getCablePlugArea (b, false), getCablePlugArea (k, true), colour, alphaFor (false, k),
                       juce::Colour (holeColour));
                // Several breadcrumbs can enclose the same source; the first one in the list gets
                // the cable.
                break;
            }
        }
    }

    void paintLiveDragCable()
    {
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();

        if (!mouse.isDragging())
            return;

        // With nullptr as the source component, the point is taken as a screen position and
        // converted to the graph's coordinates.
        const auto p = graph.getLocalPoint (nullptr, mouse.getScreenPosition());

        if (const auto c = getLiveDragCable (graph, mouse.getComponentUnderMouse(), p))
            cable (c->from, c->to, c->colour, c->alpha, c->colour, c->hanging, c->velocity);
    }

    DspNetworkGraph& graph;
    juce::Graphics& g;
    juce::Array<ParameterSlider*> knobs;
    juce::Array<NodeComponent::Header*> headers;
    juce::Array<cable::dynamic::editor*> cableEditors;
    juce::Array<LockedContainerExtraComponent*> lockedDisplays;
    juce::Array<MultiOutputDragSource*> multiOutputs;
    juce::Array<ModulationSourceBaseComponent*> modulationSources;
    // Knobs reached by a macro, multi-output or modulation cable during this paint.
    juce::Array<juce::Component*> withCable;
    // These three lists start with what lies under the mouse and grow during the cable passes as
    // hovering spreads along chains. They stay empty while the cables are shown, as hovering then
    // has no effect.
    juce::Array<ParameterSlider*> hoveredMacros;
    juce::Array<ModulationSourceBaseComponent*> hoveredSources;
    juce::Array<MultiOutputDragSource*> hoveredMultiOutputs;
    bool showCables = true;
    float baseAlpha = 1.0f, hoverAlpha = 0.5f;
};

} // namespace

// Gives the 6 by 6 square, in graph coordinates, where a cable meets the component. A tall plug
// lies 64 pixels below the top, any other at the bottom edge. A knob 48 wide without offsets has
// its tall plug at x 21, y 64. The result is empty for null or for a component outside a graph.
juce::Rectangle<float> getCablePlugArea (juce::Component* c, bool tall)
{
    auto* graph = c != nullptr ? c->findParentComponentOfClass<DspNetworkGraph>() : nullptr;

    if (graph == nullptr)
        return {};

    const auto& props = c->getProperties();
    // The offsets are optional component properties; one that is not set converts to 0.
    const auto x = juce::roundToInt ((float) c->getWidth() * 0.5f - 3.0f + (float) props["circleOffsetX"]);
    const auto y = juce::roundToInt ((float) props["circleOffsetY"] + (float) (tall ? 64 : c->getHeight()));
    return graph->getLocalArea (c, juce::Rectangle<int> (x, y, 6, 6)).toFloat();
}

// Takes the colour of the component's own node box or of the nearest one around it. Without a box,
// a node or a visible colour, the caller's default is used.
juce::Colour getCableColour (juce::Component* c, juce::Colour defaultColour)
{
    auto* nc = dynamic_cast<NodeComponent*> (c);

    if (nc == nullptr && c != nullptr)
        nc = c->findParentComponentOfClass<NodeComponent>();

    if (auto* n = nc != nullptr ? nc->getNode() : nullptr)
        if (const auto colour = n->getColour(); colour.getAlpha() != 0)
            return colour;

    return defaultColour;
}

// Works out the cable for a drag that starts at the component under, with p as the mouse position
// in the graph. It also moves the graph's stored drag point, so calling it more than once for one
// paint would change the swing of the cable.
std::optional<LiveDragCable> getLiveDragCable (DspNetworkGraph& graph, juce::Component* under, juce::Point<float> p)
{
    if (under == nullptr || (under != &graph && !graph.isParentOf (under)))
        return std::nullopt;

    juce::Component* source = nullptr;
    juce::var description;
    LiveDragCable c;

    // Climbs from the component towards the graph and stops at the first drag source, so a press
    // on a child of a handle still finds the handle.
    for (auto* s = under; s != nullptr && s != &graph && source == nullptr; s = s->getParentComponent())
    {
        if (auto* m = dynamic_cast<ModulationSourceBaseComponent*> (s))
        {
            source = m;
            description = m->createDragDescription();
            c.from = getCablePlugArea (m, false);
        }
        else if (auto* d = dynamic_cast<MacroParameterSlider::Dragger*> (s))
        {
            auto* macro = d->findParentComponentOfClass<MacroParameterSlider>();

            // The press is on the dragger, but no drag of the macro is under way, so there is no
            // cable to show.
            if (macro == nullptr || !macro->isDragging())
                return std::nullopt;

            source = d;
            description = macro->createDragDescription();
            c.from = getCablePlugArea (&macro->getKnob(), true);
        }
        else if (auto* o = dynamic_cast<MultiOutputDragSource*> (s))
        {
            source = s;
            description = o->createDragDescription();
            c.from = getCablePlugArea (s, false);
        }
    }

    if (source == nullptr || c.from.isEmpty())
        return std::nullopt;

    // The free end is a square of the same size around the mouse, and it stays there unless a knob
    // accepts the drag.
    c.to = c.from.withCentre (p);
    auto* at = graph.getComponentAt (p.roundToInt());
    auto* knob = dynamic_cast<ParameterSlider*> (at);

    // The mouse may be over a child of the knob, so the parents are searched too.
    if (knob == nullptr && at != nullptr)
        knob = at->findParentComponentOfClass<ParameterSlider>();

    if (knob != nullptr)
    {
        const juce::DragAndDropTarget::SourceDetails details (description, source,
                                                              knob->getLocalPoint (&graph, p.roundToInt()));
        c.alpha = 1.0f;

        // An accepting knob turns the cable green and pulls its end to the plug; p moves along so
        // that the velocity below follows the snapped end. A refusing knob turns the cable red and
        // leaves the end at the mouse.
        if (knob->isInterestedInDragSource (details))
        {
            c.colour = juce::Colour (0xFF90FFB1);
            c.to = getCablePlugArea (knob, true);
            p = c.to.getCentre();
            c.hanging = true;
        }
        else
        {
            c.colour = juce::Colour (0xFFBB3434);
        }
    }

    const auto last = graph.getLastDragPoint();
    // The velocity is the distance to a point that trails the drag, held to 20 either way. With
    // the trailing point at x 100 and p at 110 it is 10, and the point moves to 106. If the mouse
    // then rests, the next paint gives 4, so the swing dies away over a few paints.
    c.velocity = { juce::jlimit (-20.0f, 20.0f, p.x - last.x), juce::jlimit (-20.0f, 20.0f, p.y - last.y) };
    graph.setLastDragPoint (last * 0.4f + p * 0.6f);
    return c;
}

// The order matters. The backdrop and the overlay come first so that cables lie on top of them,
// and the hovered sources are collected before any pass asks for them. The macro, multi-output and
// modulation passes precede those that look for knobs without a cable, and the live drag is drawn
// last, above everything else here.
void paintCables (DspNetworkGraph& graph, juce::Graphics& g)
{
    Painter p (graph, g);
    p.paintShownContainer();
    p.paintDragOverlay();
    p.paintDragImages();
    p.collectHoveredSources();
    p.paintKnobsAndMacroCables();
    p.paintMultiOutputCables();
    p.paintModulationCables();
    p.paintBypassCables();
    p.paintUnconnectedKnobs();
    p.paintSendCables();
    p.paintLockedContainers();
    p.paintBreadcrumbCables();
    p.paintLiveDragCable();
}

} // namespace radedodade::CablePainting
