// The interface controls: the 26 values every preset stores, their pictures and the preset
// selector. They come from the interface data (UIData); this file only finds them.

const var ControlIds = ["Input", "Drive", "Bass", "Treble", "UltraLow", "UltraHigh", "MidScoop", "Cab",
                        "Mic", "Room", "ParaSeries", "Output", "Limiter", "PreEq", "PowerAmp", "Presence",
                        "Depth", "Sag", "Gate", "Boost", "Tight", "Bright", "Fat", "Width", "RoomSize",
                        "Oversampling"];

const var Controls = {};

for (i = 0; i < ControlIds.length; i++)
    Controls[ControlIds[i]] = Content.getComponent(ControlIds[i]);

const var PresetSelector = Content.getComponent("PresetSelector");
const var PresetName = Content.getComponent("PresetName");

const var Meters = [Content.getComponent("MeterInL"), Content.getComponent("MeterInR"),
                    Content.getComponent("MeterOutL"), Content.getComponent("MeterOutR")];
