// Registration of the script module types of this area in the module catalogue.
#pragma once

namespace vezu
{

/** Registers "ScriptProcessor", "ScriptFX", "PolyScriptFX", "ScriptSynth",
    "RadedodadeVoiceKiller" and the three script modulators, so that a factory and a restored module tree
    create them. A script processor binds itself to the synth that owns the creating chain. Call
    it before the first tree is restored; any thread. */
void registerScriptModuleTypes();

} // namespace vezu
