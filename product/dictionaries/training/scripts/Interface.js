Content.makeFrontInterface(1000, 600);

include("Controls.js");
include("Meters.js");
include("Presets.js");

Synth.deferCallbacks(true);

const var laf = Engine.createGlobalScriptLookAndFeel();
const var convolutions = [Synth.getAudioSampleProcessor("CabIr"), Synth.getAudioSampleProcessor("Convolution Reverb1")];
const var cabIr = Synth.getEffect("CabIr");
const var reverb = Synth.getEffect("Convolution Reverb1");
const var eq1 = Synth.getEffect("Parametriq EQ1");
const var calib = Synth.getEffect("CalibGain");
const var output = Synth.getEffect("Output");

for (c in [cabIr, reverb])
{
    c.setAttribute(c.DryGain, -100);
    c.setAttribute(c.WetGain, 0);
}

laf.registerFunction("drawRotarySlider", function(g, obj)
{
    var a = obj.area;
    g.setColour(obj.bgColour);
    g.fillEllipse([a[0] + 4, a[1] + 4, a[2] - 8, a[3] - 8]);
    var angle = 2.5 * Math.PI * (obj.valueNormalized - 0.5);
    g.rotate(angle, [a[2] / 2, a[3] / 2]);
    g.setColour(obj.itemColour1);
    g.fillRoundedRectangle([a[2] / 2 - 2, 8, 4, a[3] / 4], 2.0);
});

laf.registerFunction("drawToggleButton", function(g, obj)
{
    g.setColour(obj.value ? Colours.withAlpha(Colours.white, 0.9) : Colours.withAlpha(Colours.black, 0.4));
    g.fillRoundedRectangle(obj.area, 3.0);
    g.setColour(Colours.white);
    g.drawAlignedText(obj.text, obj.area, "centred");
});

const var mics = Engine.loadAudioFilesIntoPool().filter(function(ref)
{
    return ref.indexOf("{PROJECT_FOLDER}Amp/") == 0;
}).sort();

const var micSelector = Content.getComponent("MicSelector");
for (m in mics)
    micSelector.addItem(m.replace("{PROJECT_FOLDER}Amp/", "").replace(".wav", ""));

inline function onMicSelectorControl(component, value)
{
    if (value > 0)
        convolutions[0].setFile(mics[value - 1]);
}

micSelector.setControlCallback(onMicSelectorControl);

const var cabSwitch = Content.getComponent("CabSwitch");
inline function onCabSwitchControl(component, value)
{
    cabIr.setBypassed(!value);
    Content.getComponent("Mic").showControl(value);
}
cabSwitch.setControlCallback(onCabSwitchControl);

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
