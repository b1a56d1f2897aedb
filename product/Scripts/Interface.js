// Orvallis front interface. Top-level code is the init callback; the functions below are the
// interface's callbacks.

Content.makeFrontInterface(1000, 600);

// The interface plays no notes: its MIDI and timer callbacks stay off the audio thread.
Synth.deferCallbacks(true);

include("Includes/Controls.js");
include("Includes/Panels.js");
include("Includes/LookAndFeel.js");
include("Includes/Presets.js");

// Every module the controls drive or the meters read must be in the tree: a missing one is named
// in the console.
const var DrivenModules = [InputFx, Preamp, PreEqFx, ToneEq, OutputFx, ParaSeriesFx, CabLevel, CabIr, CabIrFile, Reverb, Dyn];

for (m in DrivenModules)
    Console.assertTrue(m.getNumAttributes() > 0);

function onNoteOn()
{
}

function onNoteOff()
{
}

function onController()
{
}

function onTimer()
{
}

function onControl(number, value)
{
}
