// Orvallis front interface. Top-level code is the init callback; the functions below are the
// interface's callbacks.

Content.makeFrontInterface(1000, 600);

include("Includes/Controls.js");
include("Includes/Panels.js");
include("Includes/LookAndFeel.js");
include("Includes/Presets.js");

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
