#include "scripting/content/ScriptSliderMatrix.h"

#include "engine/MainController.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/modulators/Modulator.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <cmath>

namespace vezu::ScriptingApi
{

using Slider = Content::ScriptSlider;

namespace
{
ModuleHost* hostOf (Content::ScriptComponent& c)
{
    auto* p = c.getContent().getScriptProcessor();
    return p != nullptr ? p->getMainControllerOfContent() : nullptr;
}

Processor* rootOf (ModuleHost* host)
{
    return host != nullptr ? static_cast<Processor*> (host->getMainSynthChain()) : nullptr;
}

int indexInContent (Content::ScriptComponent& c)
{
    auto& content = c.getContent();

    for (int i = 0; i < content.getNumComponents(); ++i)
        if (content.getComponent (i) == &c)
            return i;

    return -1;
}
} // namespace

// Base ------------------------------------------------------------------------------------------

Slider::MatrixConnectionBase::MatrixConnectionBase (ScriptSlider& s, juce::ValueTree data, const juce::String& id)
    : ControlledObject (hostOf (s)), slider (&s),
      container (ModulationMatrixHelpers::getFirstContainer (rootOf (hostOf (s)))), matrixData (data), targetId (id)
{
}

Slider::MatrixConnectionBase::~MatrixConnectionBase() = default;

Slider::MatrixTargetInfo Slider::MatrixConnectionBase::getBaseTargetInfo() const
{
    MatrixTargetInfo info;

    if (auto* s = dynamic_cast<ScriptSlider*> (slider.get()))
    {
        info.processor = dynamic_cast<Processor*> (s->getContent().getScriptProcessor());
        info.componentIndex = indexInContent (*s);
        info.mode = s->getPropertyValue ("mode").toString();
        info.range = s->getValueRange();
    }

    return info;
}

Slider::MultiMatrixModulatorConnection::MultiMatrixModulatorConnection (ScriptSlider& s, juce::ValueTree data,
                                                                        const juce::String& id)
    : MatrixConnectionBase (s, data, id),
      scriptProcessor (dynamic_cast<Processor*> (s.getContent().getScriptProcessor()))
{
    if (auto* root = rootOf (getModuleHost()))
    {
        ProcessorIterator<Processor> it (root);

        while (auto* p = it.getNextProcessor())
            if (p->getType().toString() == "MatrixModulator" && p->getId() == id)
                modulators.add (p);
    }
}

// Cable connection ------------------------------------------------------------------------------

Slider::MatrixCableConnection::MatrixCableConnection (ScriptSlider& s, juce::ValueTree data, const juce::String& id)
    : MatrixConnectionBase (s, data, id), range (s.getValueRange())
{
    if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
        sourceIds = c->getGlobalModulatorIds();

    s.setModulationQuery (new QueryFunction (*this));

    for (const auto& c : matrixData)
        addTarget (c);

    matrixData.addListener (this);
}

Slider::MatrixCableConnection::~MatrixCableConnection()
{
    matrixData.removeListener (this);

    SimpleReadWriteLock::ScopedWriteLock sl (listLock);
    scaleTargets.clear();
    addTargets.clear();
    allTargets.clear();
    masterReference.clear();
}

Slider::MatrixCableConnection::Target* Slider::MatrixCableConnection::findTarget (const juce::ValueTree& c) const
{
    for (auto* t : allTargets)
        if (t->getConnection() == c)
            return t;

    return nullptr;
}

void Slider::MatrixCableConnection::addTarget (const juce::ValueTree& c)
{
    if (c[MatrixIds::TargetId].toString() != targetId || findTarget (c) != nullptr)
        return;

    // The placeholder of an unassigned connection is no target.
    if (!juce::isPositiveAndBelow ((int) c[MatrixIds::SourceIndex], sourceIds.size()))
        return;

    Target::Ptr t = new Target (*this, c);

    SimpleReadWriteLock::ScopedWriteLock sl (listLock);
    allTargets.add (t);
    (t->mode == MatrixIds::Scale ? scaleTargets : addTargets).add (t);
}

void Slider::MatrixCableConnection::removeTarget (const juce::ValueTree& c)
{
    if (Target::Ptr t = findTarget (c))
    {
        SimpleReadWriteLock::ScopedWriteLock sl (listLock);
        scaleTargets.removeObject (t.get());
        addTargets.removeObject (t.get());
        allTargets.removeObject (t.get());
    }
}

void Slider::MatrixCableConnection::sortTargets()
{
    SimpleReadWriteLock::ScopedWriteLock sl (listLock);
    scaleTargets.clear();
    addTargets.clear();

    for (auto* t : allTargets)
        (t->mode == MatrixIds::Scale ? scaleTargets : addTargets).add (t);
}

void Slider::MatrixCableConnection::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == matrixData)
        addTarget (child);
}

void Slider::MatrixCableConnection::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == matrixData)
        removeTarget (child);
}

void Slider::MatrixCableConnection::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v.getParent() != matrixData)
        return;

    if (id == MatrixIds::TargetId)
    {
        if (v[id].toString() == targetId)
            addTarget (v);
        else
            removeTarget (v);
    }
    else if (id == MatrixIds::SourceIndex && findTarget (v) == nullptr)
    {
        // An unassigned connection of the target that was given a source.
        addTarget (v);
    }
}

bool Slider::MatrixCableConnection::updateValue()
{
    auto* s = dynamic_cast<ScriptSlider*> (slider.get());

    if (s == nullptr)
        return false;

    auto v = range.convertTo0to1 (juce::jlimit (range.start, range.end, (double) s->getValue()));

    const bool ownWrite = listLock.writeAccessIsLockedByCurrentThread();
    SimpleReadWriteLock::ScopedTryReadLock sl (listLock);

    if (!ownWrite && !sl.holdsLock())
        return false;

    for (auto* t : scaleTargets)
    {
        const auto i = t->getEffectiveIntensity();
        v *= i * t->value + (1.0 - i);
    }

    for (auto* t : addTargets)
    {
        const auto source = t->mode == MatrixIds::Bipolar ? 2.0 * t->value - 1.0 : t->value;
        v += source * t->getEffectiveIntensity();
    }

    lastValue = range.convertFrom0to1 (juce::jlimit (0.0, 1.0, v));

    if (auto* host = s->getContent().getScriptProcessor())
    {
        auto* module = s->connectedProcessor.get();
        const auto wasSuppressed = module != nullptr && module->areNotificationsSuppressed();

        if (module != nullptr)
            module->setNotificationsSuppressed (true);

        host->controlCallback (s, lastValue);

        if (module != nullptr)
            module->setNotificationsSuppressed (wasSuppressed);
    }

    return true;
}

ModulationDisplayValue Slider::MatrixCableConnection::getDisplayValue (double x,
                                                                       juce::NormalisableRange<double> r) const
{
    ModulationDisplayValue d;
    auto a = r.convertTo0to1 (juce::jlimit (r.start, r.end, x));
    d.normalisedValue = a;
    d.active = !scaleTargets.isEmpty() || !addTargets.isEmpty();

    auto low = a, scale = a;

    for (auto* t : scaleTargets)
    {
        low = juce::jmin (low, (1.0 - t->intensity) * a);
        scale *= t->intensity * t->value + 1.0 - t->intensity;
    }

    d.modulationValue = scale;

    for (auto* t : addTargets)
    {
        auto s = t->value;

        if (t->mode == MatrixIds::Bipolar)
        {
            s = 2.0 * s - 1.0;
            low -= t->intensity;
        }

        d.addValue += t->intensity * s;
        a += t->intensity;
    }

    d.modMin = juce::jmin (a, low);
    d.modMax = juce::jmax (a, low);
    d.lastModValue = 0;

    d.normalisedValue = juce::jlimit (0.0, 1.0, d.normalisedValue);
    d.addValue = juce::jlimit (0.0, 1.0, d.modulationValue + d.addValue) - d.modulationValue;
    d.modMin = juce::jlimit (0.0, 1.0, d.modMin);
    d.modMax = juce::jmax (d.modMin, juce::jlimit (0.0, 1.0, d.modMax));
    d.modMin = juce::jmin (d.modMin, d.modMax);
    return d;
}

Slider::MatrixTargetInfo Slider::MatrixCableConnection::getTargetInfo (int sourceIndex) const
{
    auto info = getBaseTargetInfo();

    for (auto* t : allTargets)
    {
        if (t->sourceIndex == sourceIndex)
        {
            info.targetMode = t->mode;
            break;
        }
    }

    return info;
}

ModulationDisplayValue Slider::MatrixCableConnection::QueryFunction::getDisplayValue (Processor*, double value,
                                                                                      juce::NormalisableRange<double> r)
{
    if (auto* c = connection.get())
        return c->getDisplayValue (value, r);

    return {};
}

// Targets ---------------------------------------------------------------------------------------

Slider::MatrixCableConnection::Target::Target (MatrixCableConnection& o, juce::ValueTree c) : owner (o), connection (c)
{
    for (const auto& id : { MatrixIds::SourceIndex, MatrixIds::Mode, MatrixIds::Inverted, MatrixIds::Intensity,
                            MatrixIds::AuxIndex, MatrixIds::AuxIntensity })
        readProperty (id);

    connection.addListener (this);
}

Slider::MatrixCableConnection::Target::~Target()
{
    connection.removeListener (this);
}

double Slider::MatrixCableConnection::Target::getEffectiveIntensity() const noexcept
{
    return hasAux ? intensity * (auxIntensity * auxValue + 1.0 - auxIntensity) : intensity;
}

void Slider::MatrixCableConnection::Target::sendValue (double x)
{
    const auto v = juce::jlimit (0.0, 1.0, x);
    value = inverted ? 1.0 - v : v;
    owner.updateValue();
}

void Slider::MatrixCableConnection::Target::sendAuxValue (double x)
{
    if (hasAux)
        auxValue = juce::jlimit (0.0, 1.0, x);
}

void Slider::MatrixCableConnection::Target::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id)
{
    if (v != connection)
        return;

    readProperty (id);

    if (id == MatrixIds::Mode)
        owner.sortTargets();

    owner.updateValue();
}

void Slider::MatrixCableConnection::Target::readProperty (const juce::Identifier& id)
{
    const auto& v = connection[id];

    if (id == MatrixIds::Intensity)
        intensity = juce::jlimit (-1.0, 1.0, (double) v);
    else if (id == MatrixIds::Mode)
        mode = (int) v;
    else if (id == MatrixIds::Inverted)
        inverted = (bool) v;
    else if (id == MatrixIds::SourceIndex)
        sourceIndex = (int) v;
    else if (id == MatrixIds::AuxIndex)
    {
        hasAux = (int) v != -1 && connection.hasProperty (id);
        auxValue = 0.0;
    }
    else if (id == MatrixIds::AuxIntensity)
    {
        const auto a = (double) v;
        auxIntensity = std::isfinite (a) ? a : 0.0;
    }
}

} // namespace vezu::ScriptingApi
