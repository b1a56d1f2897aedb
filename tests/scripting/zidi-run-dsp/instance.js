// An instance's constants, parameters, subscripts, text parameters and info.
const var core = Libraries.load("core");
const var g = core.createModule("smoothed_gainer");

Console.print("constants " + g.getNumConstants() + ": " + g.Gain + g.SmoothingTime + g.FastMode + g.TargetValue);
Console.print("ids " + g.getConstantId(0) + " " + g.getConstantId(3) + " '" + g.getConstantId(4) + "' '" +
              g.getConstantId(63) + "' '" + g.getConstantId(-1) + "'");
Console.print("values " + g.getConstant(1) + " " + isDefined(g.getConstant(4)) + " " + isDefined(g.getConstant(64)));
Console.print("parameters " + g.getNumParameters());

// Subscripts address the parameter the constant stands for.
g[g.SmoothingTime] = 50.0;
Console.print("subscript " + g[1] + " " + g.getParameter(g.SmoothingTime));
g.setParameter(g.Gain, 0.25);
Console.print("gain " + g[g.Gain]);

// Indexes beyond the parameters change nothing.
g.setParameter(4, 9.0);
g.setParameter(-1, 9.0);
g[7] = 9.0;
Console.print("after out-of-range sets " + g[0] + " " + g[1]);
Console.print("reading 3 " + g.getParameter(3));

// Modules without named constants: the subscript is the parameter index.
const var add = core.createModule("additive_synth");
Console.print("additive constants " + add.getNumConstants() + " '" + add.getConstantId(0) + "' " +
              isDefined(add.getConstant(0)));
add[3] = 0.5;
Console.print("harmonics " + add[0] + " " + add[3] + " " + add.getParameter(3));
add.setParameter(6, 1.0);
Console.print("harmonic 7 " + add.getParameter(6));

// No module here has text parameters: reading gives empty text, setting changes nothing.
g.setStringParameter(0, "\u00e4\u00f6\u00fc text");
Console.print("text '" + g.getStringParameter(0) + "'");

Console.print("bypassed " + g.isBypassed());
g.setBypassed(true);
Console.print("bypassed " + g.isBypassed());

Console.print(core.createModule("delay").getInfo());
