// The interface controls: the 26 values every preset stores, their pictures and the preset
// selector. They come from the interface data (UIData). A control whose value is one module
// attribute as it stands is tied to it there (processorId / parameterId); the callbacks below
// drive the rest.

const var ControlIds = ["Input", "Drive", "Bass", "Treble", "UltraLow", "UltraHigh", "MidScoop", "Cab",
                        "Mic", "Room", "ParaSeries", "Output", "Limiter", "PreEq", "PowerAmp", "Presence",
                        "Depth", "Sag", "Gate", "Boost", "Tight", "Bright", "Fat", "Width", "RoomSize",
                        "Oversampling"];

const var Controls = {};

for (i = 0; i < ControlIds.length; i++)
    Controls[ControlIds[i]] = Content.getComponent(ControlIds[i]);

const var PresetSelector = Content.getComponent("PresetSelector");
const var PresetName = Content.getComponent("PresetName");

// Effects ------------------------------------------------------------------------------------------

const var InputFx = Synth.getEffect("Input");
const var Preamp = Synth.getEffect("Preamp");
const var PreEqFx = Synth.getEffect("Parametriq EQ2 ");
const var ToneEq = Synth.getEffect("Parametriq EQ1");
const var OutputFx = Synth.getEffect("Output");
const var ParaSeriesFx = Synth.getEffect("ParaSeries");
const var CabLevel = Synth.getEffect("CabRm0");
const var CabIr = Synth.getEffect("CabIr");
const var CabIrFile = Synth.getAudioSampleProcessor("CabIr");
const var Reverb = Synth.getEffect("Convolution Reverb1");
const var Dyn = Synth.getEffect("Dynamics1");

// Attribute indexes: an equaliser keeps five per band (gain, frequency, Q, enabled, type).
const var EqGain = 0;
const var EqFreq = 1;
const var EqQ = 2;
const var BandSize = 5;

inline function setNamed(fx, name, value)
{
    fx.setAttribute(fx.getAttributeIndex(name), value);
}

// Both convolutions run fully wet; the cabinet and room controls switch and mix them.
setNamed(CabIr, "DryGain", -100);
setNamed(CabIr, "WetGain", 0);
setNamed(Reverb, "DryGain", -100);
setNamed(Reverb, "WetGain", 0);

// Amp ----------------------------------------------------------------------------------------------

// The preamp network's parameters are normalised; the knobs read 0 ... 10. Power Amp sets the
// level into the power stage, -18 ... 0 dB: enough to bring a clean preset back to its input level.
inline function onDriveControl(component, value)
{
    setNamed(Preamp, "Drive", value / 10);
}

Controls.Drive.setControlCallback(onDriveControl);

inline function onPowerAmpControl(component, value)
{
    setNamed(Preamp, "Level", 0.5 + value / 20);
}

Controls.PowerAmp.setControlCallback(onPowerAmpControl);

// The pre-drive peak: its frequency sweeps 100 Hz ... 2 kHz, Depth is its gain, Fat widens it.
inline function onPreEqControl(component, value)
{
    PreEqFx.setAttribute(EqFreq, 100 * Math.pow(20, value / 10));
}

Controls.PreEq.setControlCallback(onPreEqControl);

inline function onDepthControl(component, value)
{
    PreEqFx.setAttribute(EqGain, value);
}

Controls.Depth.setControlCallback(onDepthControl);

inline function onFatControl(component, value)
{
    PreEqFx.setAttribute(EqQ, value > 0.5 ? 0.4 : 0.62);
}

Controls.Fat.setControlCallback(onFatControl);

// The tone stack: Bass is the low shelf's gain (tied); the high shelf adds Treble and Presence.
inline function updateHighShelf(component, value)
{
    local gain = Controls.Treble.getValue() + Controls.Presence.getValue();
    ToneEq.setAttribute(BandSize + EqGain, Math.range(gain, -18, 18));
}

Controls.Treble.setControlCallback(updateHighShelf);
Controls.Presence.setControlCallback(updateHighShelf);

inline function onTightControl(component, value)
{
    ToneEq.setAttribute(EqFreq, value > 0.5 ? 140 : 82.73);
}

Controls.Tight.setControlCallback(onTightControl);

inline function onBrightControl(component, value)
{
    ToneEq.setAttribute(BandSize + EqFreq, value > 0.5 ? 1200 : 1868);
}

Controls.Bright.setControlCallback(onBrightControl);

// Sag compresses harder the further it is turned up; at 0 the compressor is off.
inline function onSagControl(component, value)
{
    setNamed(Dyn, "CompressorEnabled", value > 0 ? 1 : 0);
    setNamed(Dyn, "CompressorThreshold", -2.4 * value);
    setNamed(Dyn, "CompressorRatio", 1 + 0.4 * value);
}

Controls.Sag.setControlCallback(onSagControl);

// The gate opens above -60 dB (the module's own threshold of 0 dB would mute the signal).
inline function onGateControl(component, value)
{
    setNamed(Dyn, "GateThreshold", -60);
    setNamed(Dyn, "GateEnabled", value > 0.5 ? 1 : 0);
}

Controls.Gate.setControlCallback(onGateControl);

inline function onWidthControl(component, value)
{
    setNamed(OutputFx, "Width", value * 20);
}

Controls.Width.setControlCallback(onWidthControl);

// Cabinet ------------------------------------------------------------------------------------------

// The cabinet path runs on its own channel pair. Series mutes the dry pair, which leaves
// silence without a cabinet: it only applies while the cabinet is on.
inline function updateCabinet(component, value)
{
    local cabOn = Controls.Cab.getValue() > 0.5;
    local series = Controls.ParaSeries.getValue() > 0.5;

    CabIr.setBypassed(!cabOn);
    setNamed(CabLevel, "Gain", cabOn ? 0 : -100);
    ParaSeriesFx.setBypassed(!(cabOn && series));

    // The cabinet's frame lights while the cabinet is in the path.
    Content.getComponent("CabGlow").set("alpha", cabOn ? 0.8 : 0.15);
}

Controls.Cab.setControlCallback(updateCabinet);
Controls.ParaSeries.setControlCallback(updateCabinet);

// The mic list is the pool's cabinet responses in name order. Older presets store a third mic:
// values past the list pick its last entry.
const var MicFiles = ["{PROJECT_FOLDER}Amp/DYN7B.wav", "{PROJECT_FOLDER}Amp/TUBE.wav"];

inline function onMicControl(component, value)
{
    local index = Math.range(Math.round(value), 1, MicFiles.length);

    if (index != value)
        component.setValue(index);

    if (CabIrFile.getFilename() != MicFiles[index - 1])
        CabIrFile.setFile(MicFiles[index - 1]);
}

Controls.Mic.setControlCallback(onMicControl);

// Room ---------------------------------------------------------------------------------------------

// Room mixes the room response in beside the dry signal; at 0 the reverb is off.
inline function onRoomControl(component, value)
{
    Reverb.setBypassed(value <= 0);
    setNamed(Reverb, "DryGain", 0);
    setNamed(Reverb, "WetGain", value > 0 ? Engine.getDecibelsForGainFactor(value / 10) : -100);

    // The room's frame glows with the amount of room.
    Content.getComponent("RoomGlow").set("alpha", 0.15 + 0.065 * Math.range(value, 0, 10));
}

Controls.Room.setControlCallback(onRoomControl);

inline function onRoomSizeControl(component, value)
{
    setNamed(Reverb, "Predelay", value * 5);
}

Controls.RoomSize.setControlCallback(onRoomSizeControl);

// Oversampling: 1 "Off", 2 "2x", 3 "4x"; a stored value outside the list is clamped to it.
// The power amp runs at the chosen factor and the preamp's shaper one step above it, as the
// networks ship at "2x" (4x and 2x); "Off" runs both at the host rate. The nodes' own steps are
// 0 none, 1 2x, 2 4x, 3 8x.
const var PreampShaperOversampling = Engine.getDspNetworkReference("Preamp", "script_fx2")
                                         .get("shaper")
                                         .getParameter("Oversampling");
const var PowerStageOversampling = Engine.getDspNetworkReference("PowerAmp", "script_fx3")
                                       .get("power_stage")
                                       .getParameter("Oversampling");

inline function onOversamplingControl(component, value)
{
    local index = Math.range(Math.round(value), 1, 3);

    if (index != value)
        component.setValue(index);

    PowerStageOversampling.setValueSync(index - 1);
    PreampShaperOversampling.setValueSync(index == 1 ? 0 : index);
}

Controls.Oversampling.setControlCallback(onOversamplingControl);
