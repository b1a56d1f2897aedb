// A script dynamic container on the interface: one root component for the container's current
// data, replaced whenever the script sets new data.
//
// Threads: message thread only; new data arrives through the container's asynchronous broadcaster.
#pragma once

#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"
#include "ui/scriptcomponents/DynamicComponents.h"

namespace vezu::ScriptCreatedComponentWrappers
{

class DynamicComponentWrapper final : public ScriptCreatedComponentWrapper
{
public:
    class WrapperComponent final : public juce::Component
    {
    public:
        WrapperComponent() = default;
        ~WrapperComponent() override;

        /** A new root for the data (deleting the previous one); none removes it. The data the
            root already shows keeps that root. */
        void setData (dyncomp::Data::Ptr data);

        dyncomp::Root* getRoot() const noexcept { return root.getComponent(); }

        void resized() override;

    private:
        dyncomp::Base::Ptr rootPtr;
        juce::Component::SafePointer<dyncomp::Root> root;

        JUCE_DECLARE_WEAK_REFERENCEABLE (WrapperComponent)
    };

    DynamicComponentWrapper (ScriptContentComponent& content, int index);

    void updateComponent() override {}
};

} // namespace vezu::ScriptCreatedComponentWrappers
