// The content's services beside its components: key callbacks, visual guides and screenshots,
// presets by file name, the open popups, rebuild notices, the tree watcher and the factories
// of graphic objects (shaders, SVG images, markdown renderers).

#include "scripting/content/ScriptingContent.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "runtime/text/XmlFiles.h"

#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/core/Processor.h"
#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/drawing/MarkdownObject.h"
#include "scripting/drawing/SVGObject.h"
#include "scripting/drawing/ScriptShader.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <utility>

namespace vezu::ScriptingApi
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

using ScriptControlHelpers::arg;

template <typename F> juce::var::NativeFunction noResult (F f)
{
    return [f] (const Args& a) -> juce::var
    {
        f (a);
        return juce::var::undefined();
    };
}
} // namespace

Content::ScreenshotListener::~ScreenshotListener()
{
    masterReference.clear();
}

void Content::addServiceMethods()
{
    setMethod ("setKeyPressCallback",
               noResult ([this] (const Args& a) { setKeyPressCallback (arg (a, 0), arg (a, 1)); }));
    setMethod ("addVisualGuide", noResult ([this] (const Args& a) { addVisualGuide (arg (a, 0), arg (a, 1)); }));
    setMethod ("createScreenshot",
               noResult ([this] (const Args& a) { createScreenshot (arg (a, 0), arg (a, 1), arg (a, 2).toString()); }));
    setMethod ("storeAllControlsAsPreset",
               noResult ([this] (const Args& a) { storeAllControlsAsPreset (arg (a, 0).toString(), {}); }));
    setMethod ("restoreAllControlsFromPreset",
               noResult ([this] (const Args& a) { restoreAllControlsFromPreset (arg (a, 0).toString()); }));

    setMethod ("createShader",
               [this] (const Args& a) -> juce::var
               {
                   auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
                   ScriptingObjects::ScriptShader::Ptr shader (new ScriptingObjects::ScriptShader (jp));
                   addScreenshotListener (shader.get());

                   if (const auto name = arg (a, 0).toString(); name.isNotEmpty())
                       shader->setFragmentShader (name);

                   return juce::var (shader.get());
               });
    setMethod ("createSVG",
               [this] (const Args& a) -> juce::var
               {
                   auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
                   return juce::var (new ScriptingObjects::SVGObject (jp, arg (a, 0).toString()));
               });
    setMethod ("createMarkdownRenderer",
               [this] (const Args&) -> juce::var
               {
                   auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
                   auto action = DrawActions::MarkdownAction::create (
                       host != nullptr ? host->getMainControllerOfContent() : nullptr);

                   // Headless builds without the interface layer have no renderer.
                   if (action == nullptr)
                   {
                       reportScriptError ("createMarkdownRenderer: no markdown renderer in this build");
                       return juce::var::undefined();
                   }

                   return juce::var (new ScriptingObjects::MarkdownObject (jp, action));
               });
}

void Content::reportScriptError (const juce::String& message) const
{
    // The error report of the interface: it neither stops the call nor shows in the plug-in.
    ScriptReports::report (dynamic_cast<const JavascriptProcessor*> (getScriptProcessor()), message);
}

void Content::reportFailure (const juce::String& message) const
{
    if (host == nullptr)
        return;

    if (auto* mc = host->getMainControllerOfContent())
    {
        auto* jp = host->getScriptProcessorOfContent();
        hostOf (mc)->writeToConsole (message, CodeHandler::Error, jp != nullptr ? jp->getScriptModule() : nullptr);
    }
}

// Keys -------------------------------------------------------------------------------------------

void Content::setKeyPressCallback (const juce::var& keyDescription, const juce::var& callback)
{
    juce::String error;
    const auto key = VarConversions::toKeyPress (keyDescription, &error);
    reportScriptError (error);

    // KeyPress equality matches a key given in upper case with one stored in lower case.
    auto index = -1;

    for (int i = 0; i < keyPressCallbacks.size(); ++i)
        if (keyPressCallbacks.getReference (i).key == key)
            index = i;

    if (dynamic_cast<WeakCallbackHolder::CallableObject*> (callback.getObject()) == nullptr)
    {
        if (index != -1)
            keyPressCallbacks.remove (index);

        return;
    }

    auto* jp = host != nullptr ? host->getScriptProcessorOfContent() : nullptr;
    auto holder = std::make_shared<WeakCallbackHolder> (jp, nullptr, callback, 1);

    if (index != -1)
        keyPressCallbacks.getReference (index).callback = holder;
    else
        keyPressCallbacks.add ({ key, holder });
}

bool Content::handleKeyPress (const juce::KeyPress& key)
{
    for (auto& k : keyPressCallbacks)
    {
        if (k.key == key)
        {
            k.callback->callWithVar (ApiHelpers::createKeyPressEventObject (key));
            return true;
        }
    }

    return false;
}

// Guides and screenshots -------------------------------------------------------------------------

void Content::addVisualGuide (const juce::var& data, const juce::var& colour)
{
    if (auto* a = data.getArray())
    {
        VisualGuide g;
        g.colour = VarConversions::toColour (colour);

        if (a->size() == 4)
        {
            g.kind = VisualGuide::Rectangle;
            g.area = VarConversions::toRectangleFloat (data);
        }
        else if (a->size() == 2)
        {
            const auto gx = (float) (*a)[0];
            const auto gy = (float) (*a)[1];

            if (gx != 0.0f && gy == 0.0f)
            {
                g.kind = VisualGuide::VerticalLine;
                g.area = { gx, 0.0f, 1.0f, (float) height };
            }
            else if (gx == 0.0f)
                g.area = { 0.0f, gy, (float) width, 1.0f };
        }

        const juce::SpinLock::ScopedLockType sl (guideLock);
        visualGuides.add (g);
    }
    else
    {
        const juce::SpinLock::ScopedLockType sl (guideLock);
        visualGuides.clearQuick();
    }

    for (auto& l : screenshotListeners)
        if (auto* listener = l.get())
            listener->visualGuidesChanged();
}

juce::Array<Content::VisualGuide> Content::getVisualGuides() const
{
    const juce::SpinLock::ScopedLockType sl (guideLock);
    return visualGuides;
}

void Content::suspendPanelTimers (bool shouldBeSuspended)
{
    if (suspendTimerCallback != nullptr && suspendTimerCallback->isValid())
        suspendTimerCallback->callWithBool (shouldBeSuspended);

    for (auto* c : components)
        if (auto* panel = dynamic_cast<ScriptPanel*> (c))
            panel->suspendTimer (shouldBeSuspended);
}

void Content::addScreenshotListener (ScreenshotListener* l)
{
    screenshotListeners.removeAllInstancesOf (nullptr);
    screenshotListeners.addIfNotAlreadyThere (l);
}

void Content::removeScreenshotListener (ScreenshotListener* l)
{
    screenshotListeners.removeAllInstancesOf (l);
}

void Content::createScreenshot (const juce::var& areaOrComponent, const juce::var& folder, const juce::String& name)
{
    juce::Array<ScreenshotListener*> live;

    for (auto& l : screenshotListeners)
        if (auto* listener = l.get())
            live.add (listener);

    auto* folderObject = dynamic_cast<ScriptingObjects::ScriptFile*> (folder.getObject());

    if (live.isEmpty() || folderObject == nullptr)
        return;

    auto dir = folderObject->getFile();

    if (!dir.existsAsFile() && !dir.isDirectory())
        dir.createDirectory();

    if (!dir.isDirectory())
        return;

    const auto target = dir.getChildFile (name).withFileExtension ("png");
    juce::Rectangle<float> area;

    if (auto* c = dynamic_cast<ScriptComponent*> (areaOrComponent.getObject()))
        area = { (float) c->getGlobalPositionX(), (float) c->getGlobalPositionY(),
                 (float) (double) c->getPropertyValue ("width"), (float) (double) c->getPropertyValue ("height") };
    else
    {
        juce::String error;
        area = VarConversions::toRectangleFloat (areaOrComponent, &error);
        reportScriptError (error);
    }

    for (auto* l : live)
        l->prepareScreenshot();

    for (auto* l : live)
        l->waitForScreenshot();

    for (auto* l : live)
        l->makeScreenshot (target, area);
}

// Presets by file name ---------------------------------------------------------------------------

void Content::storeAllControlsAsPreset (const juce::String& fileName, const juce::ValueTree& extraTree)
{
    auto* processor = dynamic_cast<Processor*> (host);
    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;

    if (processor == nullptr || mc == nullptr || fileName.isEmpty())
        return;

    const auto target = juce::File::isAbsolutePath (fileName)
                            ? juce::File (fileName)
                            : hostOf (mc)->getUserPresetHandler().getUserPresetFolder().getChildFile (fileName);
    const auto processorId = processor->getId();

    auto content = exportAsValueTree();
    content.setProperty ("Processor", processorId, nullptr);

    juce::ValueTree preset ("Preset");

    if (target.existsAsFile())
    {
        auto xml = parseXmlFile (target);

        if (xml == nullptr)
        {
            reportScriptError (fileName + " is not a valid .xml file");
            return;
        }

        preset = juce::ValueTree::fromXml (*xml);

        if (auto existing = preset.getChildWithProperty ("Processor", processorId); existing.isValid())
            existing.copyPropertiesAndChildrenFrom (content, nullptr);
        else
            preset.appendChild (content, nullptr);
    }
    else
        preset.appendChild (content, nullptr);

    if (extraTree.isValid())
        preset.appendChild (extraTree.createCopy(), nullptr);

    if (auto xml = preset.createXml())
    {
        target.getParentDirectory().createDirectory();
        juce::XmlElement::TextFormat format;
        format.newLineChars = "\n";
        xml->writeTo (target, format);
    }
}

void Content::restoreAllControlsFromPreset (const juce::String& fileName)
{
    auto* processor = dynamic_cast<Processor*> (host);
    juce::ValueTree selected;

    auto* mc = host != nullptr ? host->getMainControllerOfContent() : nullptr;

    if (processor != nullptr && mc != nullptr)
    {
        // A later entry of the same file name replaces an earlier choice.
        for (const auto& entry : hostOf (mc)->getPresetCollection())
            if (entry["FileName"].toString() == fileName)
                if (auto c = entry.getChildWithProperty ("Processor", processor->getId()); c.isValid())
                    selected = c;
    }

    if (!selected.isValid())
    {
        reportScriptError ("Preset ID not found");
        return;
    }

    restoreAllControlsFromPreset (selected);
}

// Popups, rebuild notices and the tree watcher ---------------------------------------------------

void Content::addPanelPopup (ScriptComponent* panel, bool closeOthers)
{
    if (closeOthers)
    {
        for (auto* other : openPopups)
            if (other != panel)
                if (auto* p = dynamic_cast<ScriptPanel*> (other))
                    p->closeAsPopup();

        openPopups.clear();
    }

    openPopups.add (panel);
}

void Content::sendRebuildStateMessage (bool isRebuilding)
{
    for (auto& l : rebuildListeners)
        if (auto* listener = l.get())
            listener->contentRebuildStateChanged (isRebuilding);
}

void Content::watchContentProperties()
{
    // A held watcher hands what it kept back to the hold before it goes; its successor is held too.
    treeUpdateDelay = nullptr;
    treeWatcher = std::make_unique<ValueTreeUpdateWatcher> (contentProperties,
                                                            static_cast<ValueTreeUpdateWatcher::Listener*> (this));

    if (holdingTreeUpdates)
        treeUpdateDelay = std::make_unique<ValueTreeUpdateWatcher::ScopedDelayer> (treeWatcher.get());
}

void Content::prepareForRecompile()
{
    prepareComponentsForRebuild();
    sendRebuildMessage();
}

void Content::holdTreeUpdatesUntilReleased()
{
    if (treeWatcher == nullptr || holdingTreeUpdates)
        return;

    holdingTreeUpdates = true;
    treeUpdateDelay = std::make_unique<ValueTreeUpdateWatcher::ScopedDelayer> (treeWatcher.get());
}

void Content::releaseTreeUpdates()
{
    if (!holdingTreeUpdates)
        return;

    treeUpdateDelay = nullptr;
    holdingTreeUpdates = false;
}

void Content::valueTreeNeedsUpdate()
{
    // The watcher changes nothing here: the views follow the tree's own messages.
}

} // namespace vezu::ScriptingApi
