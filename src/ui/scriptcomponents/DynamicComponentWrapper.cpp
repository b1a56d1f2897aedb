#include "ui/scriptcomponents/DynamicComponentWrapper.h"

#include "scripting/content/ScriptDynamicContainer.h"

namespace vezu::ScriptCreatedComponentWrappers
{

DynamicComponentWrapper::WrapperComponent::~WrapperComponent()
{
    masterReference.clear();
    rootPtr = nullptr;
}

void DynamicComponentWrapper::WrapperComponent::setData (dyncomp::Data::Ptr data)
{
    // The broadcaster hands a new listener the data at once and may deliver the same data again
    // at its next tick: rebuilding then would delete the components made for it.
    if (auto* r = root.getComponent(); r != nullptr && data != nullptr && &r->getData() == data.get())
        return;

    rootPtr = nullptr;

    if (data != nullptr)
    {
        auto* r = new dyncomp::Root (*data);
        rootPtr = r;
        root = r;
        addAndMakeVisible (r);
    }

    resized();
}

void DynamicComponentWrapper::WrapperComponent::resized()
{
    if (auto* r = root.getComponent())
        r->setBounds (getLocalBounds());
}

DynamicComponentWrapper::DynamicComponentWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    dyncomp::registerComponentTypes();

    auto wc = std::make_unique<WrapperComponent>();

    if (auto* dc = dynamic_cast<ScriptingApi::Content::ScriptDynamicContainer*> (getScriptComponent()))
        dc->dataBroadcaster.addListener (wc.get(), [] (WrapperComponent& w, dyncomp::Data::Ptr d) { w.setData (d); });

    setComponent (std::move (wc));
    initAllProperties();
}

} // namespace vezu::ScriptCreatedComponentWrappers
