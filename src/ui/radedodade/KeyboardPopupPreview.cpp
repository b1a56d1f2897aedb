// The preview pictures of the node creation popup.

#include "radedodade/core/Parameter.h"
#include "radedodade/core/ParameterRange.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/KeyboardPopup.h"
#include "ui/widgets/ZoomableViewport.h"

namespace radedodade
{

KeyboardPopup::ImagePreviewCreator::ImagePreviewCreator (KeyboardPopup& p, const juce::String& name)
    : popup (p), network (p.getNetwork()), entryName (name)
{
    auto* n = network.get();

    if (n == nullptr)
        return;

    if (!entryName.contains ("."))
    {
        node = n->getNodeWithId (entryName);
    }
    else if (!entryName.startsWith ("project"))
    {
        {
            // The node goes into this preview's holder, never into the network's node list.
            const DspNetwork::ScopedCreationTarget target (*n, &holder);

            try
            {
                node = dynamic_cast<NodeBase*> (
                    n->create (entryName, entryName.fromFirstOccurrenceOf (".", false, false)).getObject());
            }
            catch (const juce::String&)
            {
                // The network's owner is gone: no preview.
            }
        }

        if (auto* created = node.get())
        {
            for (int i = 0; i < created->getNumParameters(); ++i)
            {
                auto* param = created->getParameterFromIndex (i);
                const auto range = readRangeFromTree (param->getTreeData());
                param->setValueProperty (range.convertFrom0to1 (juce::Random::getSystemRandom().nextDouble(), false));
            }

            // A type that can't run here (a mono type in a polyphonic network) still shows, and
            // neither its creation nor its random values (an index without a target) leave an
            // error that would silence the network.
            n->getErrorHandler().removeError (created);
        }
    }

    if (auto* previewed = node.get())
    {
        component = createNodeComponent (previewed);
        component->setBounds (previewed->getPositionInCanvas ({ 0, 0 }));
        startTimer (snapshotDelayMs);
    }
}

KeyboardPopup::ImagePreviewCreator::~ImagePreviewCreator()
{
    component.reset();
    holder.nodes.clear();
    holder.root = nullptr;
    stopTimer();
}

juce::Colour KeyboardPopup::ImagePreviewCreator::getPreviewColour (const TagList& tags, const juce::String& name)
{
    if (!name.contains ("."))
        return {};

    const auto family = name.upToFirstOccurrenceOf (".", false, false);

    for (int i = 0; i < tags.getTags().size(); ++i)
    {
        if (tags.getTags()[i]->getName() == family)
        {
            const auto hue = (float) i / (float) tags.getTags().size() * 0.6f + 0.2f;
            return juce::Colour::fromHSV (hue, 0.3f, juce::jmin (1.0f * 0.6f, 1.0f), 1.0f);
        }
    }

    return {};
}

void KeyboardPopup::ImagePreviewCreator::timerCallback()
{
    stopTimer();

    if (component == nullptr)
        return;

    // The picture has the resolution the preview area is shown with.
    auto area = popup.getPreviewArea();

    if (auto* viewport = popup.findParentComponentOfClass<vezu::ZoomableViewport>())
        area = viewport->getLocalArea (&popup, area);

    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f && !component->getLocalBounds().isEmpty())
    {
        const auto scale = juce::jmax ((float) component->getHeight() / area.getHeight(),
                                       (float) component->getWidth() / area.getWidth());

        component->setColourOverride (getPreviewColour (popup.getTagList(), entryName));
        popup.setPreviewImage (component->createComponentSnapshot (component->getLocalBounds(), true, 1.0f / scale));
    }

    component.reset();
}

} // namespace radedodade
