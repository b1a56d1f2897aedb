#include "ui/radedodade/ModulationSourceBaseComponent.h"

#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "ui/radedodade/NodeComponent.h"

namespace radedodade
{

ModulationSourceBaseComponent::ModulationSourceBaseComponent (vezu::PooledUIUpdater* updater)
    : SimpleTimer (updater, updater != nullptr)
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    setSize (256, 28);
}

ModulationSourceBaseComponent::~ModulationSourceBaseComponent()
{
    sourceNode = nullptr;
    stop();
    detachFromUpdater();
}

NodeBase* ModulationSourceBaseComponent::getSourceNodeFromParent() const
{
    if (sourceNode.get() == nullptr)
        if (auto* nc = findParentComponentOfClass<NodeComponent>())
            sourceNode = dynamic_cast<ModulationSourceNode*> (nc->getNode());

    return sourceNode.get();
}

juce::var ModulationSourceBaseComponent::createDragDescription() const
{
    auto* n = getSourceNodeFromParent();

    if (n == nullptr)
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty ("ID", n->getValueTree()[PropertyIds::ID]);
    o->setProperty ("Automated", true);
    return juce::var (o);
}

juce::Image ModulationSourceBaseComponent::createDragImage()
{
    auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto size = juce::roundToInt (28.0 * (display != nullptr ? display->scale : 1.0));
    return juce::Image (juce::Image::ARGB, juce::jmax (1, size), juce::jmax (1, size), true);
}

void ModulationSourceBaseComponent::paint (juce::Graphics& g)
{
    auto c = findColour (1, false);

    if (c.isTransparent())
        c = juce::Colour (baseColour);

    const auto brighter = [] (juce::Colour x)
    { return x.withBrightness (juce::jmin (1.0f, x.getBrightness() * 1.4f)); };

    if (isMouseOver (true))
        c = brighter (c);

    if (isMouseButtonDown())
        c = brighter (c);

    const auto b = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (c);
    g.drawRoundedRectangle (b, b.getHeight() * 0.5f, 1.0f);
    g.setFont (juce::Font (14.0f));
    g.drawText ("Drag to modulation target", getLocalBounds(), juce::Justification::centred, true);
}

void ModulationSourceBaseComponent::mouseDrag (const juce::MouseEvent&)
{
    const auto description = createDragDescription();

    if (description.isVoid())
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (!container->isDragAndDropActive())
            container->startDragging (description, this, juce::ScaledImage (createDragImage()), false);
}

} // namespace radedodade
