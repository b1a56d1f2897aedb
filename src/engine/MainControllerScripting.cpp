// The main controller's services for script modules: settings lookups, the embedded include
// scripts, saving and reloading script files, and the runtime-target sources.

#include "engine/MainController.h"

#include "dsp/utility/NonRealtimeProcessor.h"
#include "engine/files/FrontendHandler.h"
#include "engine/lottie/RLottieManager.h"
#include "engine/settings/GlobalSettingManager.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "engine/webview/WebViewData.h"
#include "neural/NeuralNetworksOf.h"
#include "neural/ONNXLoader.h"
#include "pools/files/ProjectHandler.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/converters/DeviceSimulator.h"

#include <cmath>

namespace vezu
{

// Falls back to the built-in default both while no settings manager exists and while it has no
// data object yet, so the read methods below work at any stage of startup. The default passes
// through convertYesNo first, so a yes/no setting can be cast to bool like a stored one.
juce::var MainController::getSettingValue (const juce::Identifier& id) const
{
    if (globalSettings != nullptr)
        if (const auto* data = globalSettings->getSettingsObject())
            return data->getSettingValue (id);

    return VezuSettings::Data::convertYesNo (VezuSettings::Data::getStaticDefaultValue (id));
}

bool MainController::readCallstackSetting() const
{
    return (bool) getSettingValue (VezuSettings::Ids::EnableCallstack);
}

double MainController::readCompileTimeoutSetting() const
{
    // Values below two seconds are raised: a stored 0.5 gives 2.0, a stored 5 stays 5.
    return juce::jmax (2.0, (double) getSettingValue (VezuSettings::Ids::CompileTimeout));
}

juce::int64 MainController::readMaxUnpackedBytesSetting() const
{
    const auto megabytes = (double) getSettingValue (VezuSettings::Ids::MaxUnpackedSize);
    // The finite check has to come before the cast, since jlimit lets a NaN through and converting
    // one to an integer is undefined. The cast drops fractions before the shift turns megabytes
    // into bytes: 1.5 becomes 1 and then 1048576. At the upper limit of 1.0e9 the shifted result
    // still fits in 64 bits.
    return (juce::int64) juce::jlimit (1.0, 1.0e9, std::isfinite (megabytes) ? megabytes : 1.0) << 20;
}

int MainController::readMaxUnpackedFilesSetting() const
{
    const auto files = (double) getSettingValue (VezuSettings::Ids::MaxUnpackedFiles);
    // Same guard as for the byte limit. The upper bound of 1.0e9 also keeps the value within the
    // range of int.
    return (int) juce::jlimit (1.0, 1.0e9, std::isfinite (files) ? files : 1.0);
}

float MainController::readCodeFontSizeSetting() const
{
    return juce::jmax (14.0f, (float) getSettingValue (VezuSettings::Ids::CodeFontSize));
}

void MainController::setCodeFontSize (float newSize)
{
    // Stored before the message goes out, so a listener that reads the size in response finds the
    // new one. The value is taken as given; the minimum of 14 applies only in
    // readCodeFontSizeSetting.
    codeFontSize.store (newSize);
    codeFontSizeBroadcaster.sendChangeMessage();
}

juce::String MainController::getEmbeddedScriptContent (const juce::String& fileName) const
{
    // A name holding {DEVICE} is resolved for the device type in force at the time of the call, so
    // one include line can lead to a different script on each device.
    const auto name = fileName.replace ("{DEVICE}", DeviceSimulator::getDeviceName (DeviceSimulator::getDeviceType()));

    for (const auto& child : externalScriptData)
    {
        if (!child.hasType ("Script"))
            continue;

        // Only the stored name has its backslashes turned, so a stored UI\Knob.js is found as
        // UI/Knob.js and callers ask with forward slashes. The comparison is case-sensitive and
        // the first match wins.
        if (child["FileName"].toString().replaceCharacter ('\\', '/') == name)
            return child["Content"].toString();
    }

    return {};
}

void MainController::saveExternalScriptFiles()
{
    // The header has no increment because removing an entry moves the next one to the same index.
    // With A missing on disk and B after it, removing index 0 puts B at 0, and stepping on would
    // skip it.
    for (int i = 0; i < getNumExternalScriptFiles();)
    {
        auto record = getExternalScriptFile (i);
        const auto f = record->getFile();

        // An embedded script has nothing on disk to write, and stays known.
        if (record->isEmbeddedScript())
        {
            ++i;
            continue;
        }

        if (f.getFullPathName().isEmpty() || !f.existsAsFile())
        {
            // A file that was deleted or moved is dropped from the list rather than written again,
            // so saving never brings it back to disk.
            removeExternalScriptFile (i);
            continue;
        }

        if (record->getResourceType() != ExternalScriptFile::ResourceType::EmbeddedInSnippet)
        {
            auto& doc = record->getFileDocument();
            // Line endings are reduced to a plain newline here and the write below is told to use
            // the same, so a file has the same bytes whichever platform saved it.
            const auto text = doc.getAllContent().replace ("\r\n", "\n");

            // A failed write keeps the document unsaved, so the edit is not lost.
            if (f.replaceWithText (text, false, false, "\n"))
            {
                // Read back from the file after the write, so the record carries the time of the
                // content just saved and not that of the content before it.
                record->setLastModificationTime (f.getLastModificationTime().toMilliseconds());
                doc.setSavePoint();
            }
        }

        ++i;
    }
}

juce::Array<juce::WeakReference<Processor>> MainController::collectScriptModules()
{
    // Weak references, because callers run script code while walking the list and a module may be
    // deleted on the way; its entry then reads as null.
    juce::Array<juce::WeakReference<Processor>> scripts;
    ProcessorIterator<Processor> it (getMainSynthChain());

    while (auto* p = it.getNextProcessor())
        if (dynamic_cast<CompilableScript*> (p) != nullptr)
            scripts.add (p);

    return scripts;
}

void MainController::reloadAllScripts()
{
    // Gathered before anything is compiled, so no iterator is walking the module tree while
    // scripts change it.
    const auto scripts = collectScriptModules();

    if (auto* globals = getGlobalVariableObject())
    {
        auto& properties = globals->getProperties();

        // The values are cleared but the names stay, so the property set keeps its size during the
        // loop. It happens before the first compilation, so no script starts with a value left by
        // the previous run.
        for (int i = 0; i < properties.size(); ++i)
            if (auto* v = properties.getVarPointerAt (i))
                *v = juce::var::undefined();
    }

    // Must come before the reload below: edits still held only in the open documents would
    // otherwise be replaced by the older text on disk.
    saveExternalScriptFiles();

    for (const auto& w : scripts)
    {
        auto* script = dynamic_cast<CompilableScript*> (w.get());

        // Also covers a module deleted by an earlier script of this loop.
        if (script == nullptr)
            continue;

        // The text is fetched first so that the compilation below works on the current file
        // content.
        if (script->refersToExternalFile())
            script->reloadFromExternalFile();

        script->compileScriptAgain();
    }

    // The interface script is a new object now: the default preset follows it and applies again.
    getUserPresetHandler().initDefaultPresetManager ({});
}

void MainController::updateCallstackSetting()
{
    const auto enabled = readCallstackSetting();

    for (const auto& w : collectScriptModules())
        if (auto* script = dynamic_cast<CompilableScript*> (w.get()))
            script->setCallStackEnabled (enabled);
}

void MainController::sendNonRealtimeState (bool isNonRealtime)
{
    // The tree is searched before the audio lock is taken, which keeps the time under the lock
    // down to the callbacks themselves.
    juce::Array<juce::WeakReference<Processor>> modules;

    {
        ProcessorIterator<Processor> it (getMainSynthChain());

        while (auto* p = it.getNextProcessor())
            if (dynamic_cast<NonRealtimeProcessor*> (p) != nullptr)
                modules.add (p);
    }

    {
        // One lock spans the whole list, so code waiting for it never finds some modules switched
        // and others not.
        LockHelper sl (this, LockHelpers::Type::AudioLock);

        for (const auto& w : modules)
            if (auto* m = dynamic_cast<NonRealtimeProcessor*> (w.get()))
                m->onNonRealtimeChange (isNonRealtime);
    }

    // Outside the audio lock: script listeners run here.
    nonRealtimeBroadcaster.sendMessage (juce::sendNotificationSync, isNonRealtime);
}

float MainController::getVoiceAmountMultiplier() const noexcept
{
    // Turns the setting, a divisor, into a factor: 4 gives 0.25. Without settings, or with a
    // number not listed here, the factor is 1.
    switch (globalSettings != nullptr ? globalSettings->getVoiceAmountMultiplier() : 1)
    {
    case 2:
        return 0.5f;
    case 4:
        return 0.25f;
    case 8:
        return 0.125f;
    default:
        return 1.0f;
    }
}

void MainController::updateVoiceLimits()
{
    const auto setting = globalSettings != nullptr ? globalSettings->getVoiceAmountMultiplier() : 1;
    ProcessorIterator<ModulatorSynth> it (getMainSynthChain());

    // The synths receive the divisor itself, for example 4, and not the fraction that
    // getVoiceAmountMultiplier returns.
    while (auto* s = it.getNextProcessor())
        s->setVoiceAmountMultiplier (setting);
}

void MainController::connectRuntimeTargets (const RuntimeTargetCallback& callback, bool connect)
{
    if (isBeingShutDown() || !callback)
        return;

    // A copy, since a source may register or remove itself while the callback runs, which would
    // change the member list during the loop.
    const auto sources = runtimeTargetSources;

    for (const auto& w : sources)
        if (auto* s = w.get())
            s->offerRuntimeTargets (callback, connect);

    // The first global modulator container of the tree serves the networks' modulation nodes.
    // A disconnection goes to every container: one that kept the network as a listener while it
    // was first must not tell it of its end after the network is gone.
    if (auto* root = getMainSynthChain())
    {
        ProcessorIterator<GlobalModulatorContainer> it (root);

        while (auto* container = it.getNextProcessor())
        {
            container->connectRuntimeTargets (callback, connect);

            if (connect)
                break;
        }
    }

    // The ids come from the networks' own list, so getOrCreate finds existing entries here. Each
    // network is offered through a connection of its own, on connecting and on disconnecting
    // alike.
    for (const auto& networkId : neuralNetworks.getIdList())
        callback (connect, neuralNetworks.getOrCreate (networkId)->createConnection());
}

juce::ReferenceCountedObjectPtr<ONNXLoader> MainController::makeOnnxModelLoader() const
{
    return new ONNXLoader (ProjectHandler::getAppDataDirectory());
}

NeuralNetwork::Holder& neuralNetworksOf (MainController& mc) noexcept
{
    return mc.getNeuralNetworks();
}

juce::ReferenceCountedObjectPtr<ONNXLoader> makeOnnxModelLoaderOf (const MainController& mc)
{
    return mc.makeOnnxModelLoader();
}

void MainController::collectMatrixTargetIds (juce::StringArray& ids, MatrixTargets which)
{
    // Modules and components may share a target id; each id is listed once, and components without
    // one add nothing.
    auto add = [&ids] (const juce::String& id)
    {
        if (id.isNotEmpty())
            ids.addIfNotAlreadyThere (id);
    };

    if (auto* root = getMainSynthChain())
    {
        // A matrix modulator names its value attribute (index 2) after its target id.
        static const juce::Identifier matrixModulator ("MatrixModulator");
        ProcessorIterator<Processor> it (root);

        // Sliders leaves out the modulators, Modulators leaves out the components further down,
        // and any other value collects both.
        while (auto* p = it.getNextProcessor())
            if (which != MatrixTargets::Sliders && p->getType() == matrixModulator)
                add (p->getParameterName (2));

        auto* front = which != MatrixTargets::Modulators
                          ? dynamic_cast<FrontInterfaceSource*> (ModuleStateTree::findFrontInterface (*root))
                          : nullptr;

        if (front != nullptr)
        {
            static const juce::Identifier targetId ("matrixTargetId");

            // A std::function, because the lambda has to call itself by name. It looks at the
            // children of the tree it is given and not at that tree itself.
            std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
            {
                for (const auto& c : t)
                {
                    add (c[targetId].toString());
                    walk (c);
                }
            };

            walk (front->getComponentProperties());
        }
    }

    // The placeholder always leads the list, also when nothing else is in it.
    ids.sort (false);
    // Removed before it is inserted, so it appears once even if the caller's list already held it.
    // Attack, No connection and Cutoff become No connection, Attack, Cutoff.
    ids.removeString ("No connection");
    ids.insert (0, "No connection");
}

// Returns 0 for no target, 1 for the id of a matrix modulator and 2 for any other text, without
// checking that a component uses that id.
int MainController::getMatrixTargetIndex (const juce::String& targetId)
{
    if (targetId.isEmpty())
        return 0;

    // A matrix modulator names its value attribute (index 2) after its target id.
    if (auto* root = getMainSynthChain())
    {
        static const juce::Identifier matrixModulator ("MatrixModulator");
        ProcessorIterator<Processor> it (root);

        while (auto* p = it.getNextProcessor())
            if (p->getType() == matrixModulator && p->getParameterName (2) == targetId)
                return 1;
    }

    return 2;
}

void MainController::getGlobalModulatorIds (juce::StringArray& ids)
{
    // The ids are appended to what the list already holds; without a container it stays as it was.
    if (auto* c = ModulationMatrixHelpers::getFirstContainer (getMainSynthChain()))
        ids.addArray (c->getGlobalModulatorIds());
}

void MainController::addRuntimeTargetSource (RuntimeTargetSource* s)
{
    // A source registered twice would be offered twice in connectRuntimeTargets, so repeats and
    // null are ignored.
    if (s != nullptr && !runtimeTargetSources.contains (s))
        runtimeTargetSources.add (s);
}

void MainController::removeRuntimeTargetSource (RuntimeTargetSource* s)
{
    runtimeTargetSources.removeAllInstancesOf (s);
}

juce::WeakReference<RLottieManager> MainController::obtainLottieManager()
{
    // Held through creation and init, so callers arriving together get the same manager and none
    // sees one that is half prepared.
    const juce::ScopedLock sl (rlottieManagerLock);

    if (rlottieManager == nullptr)
    {
        auto m = std::make_unique<VezuRLottieManager> (this);
        m->init();
        // Kept even if init failed: later calls return this same manager, without another attempt
        // or a second message.
        rlottieManager = std::move (m);

        // A manager that could not be readied says why, unless a critical message stands.
        if (const auto& error = rlottieManager->getErrorMessage();
            error.isNotEmpty() && getCurrentOverlayState() != CriticalCustomErrorMessage)
            postOverlayMessage (CustomErrorMessage, error);
    }

    return rlottieManager.get();
}

juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> MainController::getGlobalRoutingObject() const
{
    const juce::ScopedLock sl (globalRoutingLock);
    // The returned pointer takes its reference while the lock is held, so the object outlives a
    // replacement made by another thread.
    return globalRoutingObject;
}

void MainController::setGlobalRoutingObject (juce::ReferenceCountedObject* o)
{
    const juce::ScopedLock sl (globalRoutingLock);
    globalRoutingObject = o;
}

juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject>
MainController::obtainScriptPreprocessor (const std::function<juce::ReferenceCountedObject*()>& make)
{
    const juce::ScopedLock sl (globalRoutingLock);

    // The factory runs under the lock and only while the slot is empty, so concurrent callers
    // share one object. If it returns null, the slot stays empty and the next call tries again.
    if (scriptPreprocessorSlot == nullptr && make != nullptr)
        scriptPreprocessorSlot = make();

    return scriptPreprocessorSlot;
}

void MainController::loadWebViewResources (const juce::ValueTree& webViewResources)
{
    // Cleared first, so entries that are not in the new tree do not linger.
    clearWebViewData();

    for (const auto& child : webViewResources)
        findOrAddWebViewData (child.getProperty ("ID").toString()).restoreFromValueTree (child);
}

} // namespace vezu
