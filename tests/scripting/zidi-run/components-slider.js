// Slider modes with their ranges, a mode after a script changed the range, the normalised value
// with and without a middle position, and the "Range" style's pair.
var s = Content.addKnob("Freq", 0, 0);
s.setMode("Frequency");
Console.print([s.get("min"), s.get("max"), s.get("stepSize"), s.get("suffix"), s.get("middlePosition")]);

var d = Content.addKnob("Db", 0, 0);
d.set("min", -40);
d.setMode("Decibel");
Console.print([d.get("mode"), d.get("min"), d.get("max")]);

var modes = ["Time", "TempoSync", "Linear", "Discrete", "Pan", "NormalizedPercentage"];

for (i = 0; i < modes.length; i++)
{
    var k = Content.addKnob("Mode" + i, 0, 0);
    k.setMode(modes[i]);
    Console.print(modes[i]);
    Console.print([k.get("min"), k.get("max"), k.get("stepSize"), k.get("suffix"), k.get("middlePosition")]);
}

// Without a middle position both directions use the arithmetic middle.
var n = Content.addKnob("Norm", 0, 0);
n.set("min", 0);
n.set("max", 10);
n.set("middlePosition", -1);
n.setValueNormalized(0.25);
Console.print([n.getValue(), n.getValueNormalized()]);

var r = Content.addKnob("Pair", 0, 0);
r.set("style", "Range");
r.setMinValue(0.2);
r.setMaxValue(0.7);
Console.print([r.getMinValue(), r.getMaxValue()]);
