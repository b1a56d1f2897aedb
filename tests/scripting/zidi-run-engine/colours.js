// Colours: constants keep the non-negative 64-bit form, methods return the signed 32-bit form;
// colour arguments may be numbers or texts. Each line is a call and its result.
const var red = Colours.red;
const var signedRed = Colours.withAlpha(red, 1.0); // same bits, 32-bit form
const var alpha200 = Colours.withAlpha(red, 200 / 255);
const var cases = [
    ["white", Colours.white],
    ["transparentWhite", Colours.transparentWhite],
    ["darkgrey", Colours.darkgrey],
    ["withAlpha(white, 1.0)", Colours.withAlpha(Colours.white, 1.0)],
    ["withAlpha(white, 0.5) alpha", (Colours.withAlpha(Colours.white, 0.5) >> 24) & 255],
    ["withAlpha(white, -3) alpha", (Colours.withAlpha(Colours.white, -3) >> 24) & 255],
    ["withAlpha(white, 7)", Colours.withAlpha(Colours.white, 7)],
    ["withAlpha('0x80FF0000', 1.0) == opaque red", Colours.withAlpha("0x80FF0000", 1.0) == signedRed],
    ["withAlpha('red', 1.0)", Colours.withAlpha("red", 1.0)],
    ["withAlpha(0.5 + 0.25, 1.0)", Colours.withAlpha(0.5 + 0.25, 1.0)],
    ["withMultipliedAlpha(alpha 200, 2) alpha", (Colours.withMultipliedAlpha(alpha200, 2) >> 24) & 255],
    ["withMultipliedAlpha(alpha 200, -1) alpha", (Colours.withMultipliedAlpha(alpha200, -1) >> 24) & 255],
    ["withMultipliedAlpha(alpha 200, 0.5) alpha", (Colours.withMultipliedAlpha(alpha200, 0.5) >> 24) & 255],
    ["withHue(red, 1.5) == red", Colours.withHue(red, 1.5) == signedRed],
    ["withHue(red, 1/3) == lime", Colours.withHue(red, 1 / 3) == Colours.withAlpha(Colours.lime, 1.0)],
    ["withBrightness(white, 0)", Colours.withBrightness(Colours.white, 0)],
    ["withSaturation(red, 0) == white", Colours.withSaturation(red, 0) == -1],
    ["withMultipliedBrightness(grey, 10) == white", Colours.withMultipliedBrightness(Colours.grey, 10) == -1],
    ["withMultipliedSaturation(red, 0) == white", Colours.withMultipliedSaturation(red, 0) == -1],
    ["withBrightness keeps alpha", (Colours.withBrightness(Colours.withAlpha(red, 0.5), 0.5) >> 24) & 255],
    ["mix(black, white, 0) == black", Colours.mix(Colours.black, Colours.white, 0) == Colours.withAlpha(Colours.black, 1.0)],
    ["mix(black, white, 2)", Colours.mix(Colours.black, Colours.white, 2)],
    ["mix(black, white, 0.5)", Colours.mix(Colours.black, Colours.white, 0.5) & 255],
    ["toVec4(transparentWhite)", Colours.toVec4(Colours.transparentWhite)],
    ["toVec4(red)", Colours.toVec4(red)],
    ["fromVec4([1, 0, 0])", Colours.fromVec4([1, 0, 0])],
    ["fromVec4([1, 0, 0, 1]) == red", Colours.fromVec4([1, 0, 0, 1]) == signedRed],
    ["fromVec4([1.2, -0.1, 0, 0]) channels", [(Colours.fromVec4([1.2, -0.1, 0, 0]) >> 16) & 255, (Colours.fromVec4([1.2, -0.1, 0, 0]) >> 8) & 255]],
    ["fromVec4('red')", Colours.fromVec4("red")],
    ["toHsl(red)", Colours.toHsl(red)],
    ["toHsl(black)", Colours.toHsl(Colours.black)],
    ["fromHsl(toHsl(steelblue)) == steelblue", Colours.fromHsl(Colours.toHsl(Colours.steelblue)) == Colours.withAlpha(Colours.steelblue, 1.0)],
    ["fromHsl(toHsl(alpha 200)) == alpha 200", Colours.fromHsl(Colours.toHsl(alpha200)) == alpha200],
    ["fromHsl([0, 1, 0.5])", Colours.fromHsl([0, 1, 0.5])]
];

for (x in cases)
    Console.print(x[0] + " -> " + (isDefined(x[1].length) ? trace(x[1]).replace("\n", "").replace(" ", "") : x[1]));
