/*
 * Decides whether a script report may reach the console and writes it there as an error line. A
 * null processor, or one without a main controller, makes isShown answer false and show do
 * nothing, so neither needs a checked pointer.
 */
#include "scripting/api/core/ScriptReports.h"

#include "control/ModuleHostOf.h"
#include "engine/CodeHandler.h"
#include "engine/MainController.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptReports
{

bool isShown (const JavascriptProcessor* p) noexcept
{
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;

    if (mc == nullptr || !hostOf (mc)->getConsoleHandler().showsScriptReports())
        return false;

    return hostOf (mc)->getCurrentThread() != KillStateTypes::AudioThread;
}

void show (const JavascriptProcessor* p, const juce::String& text)
{
    auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;

    if (mc != nullptr)
        hostOf (mc)->writeToConsole (text, CodeHandler::Error, const_cast<JavascriptProcessor*> (p)->getScriptModule());
}

} // namespace vezu::ScriptReports
