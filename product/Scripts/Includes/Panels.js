// The interface panels (their places come from the interface data): section frames, the footer
// plate and the side rail, switch lamps, tube glows, level meters and the status line.

const var FrameIds = ["FrameAmp", "FrameSwitches", "FrameMic", "FrameOversampling", "FrameRoom",
                      "FramePreset", "FrameCab", "FrameRoomGlow"];

const var SwitchIds = ["UltraLow", "UltraHigh", "MidScoop", "Tight", "Bright", "Fat", "Gate", "Boost",
                       "Limiter", "Cab", "ParaSeries"];

function paintFrame(g)
{
    g.setColour(Colours.withAlpha(Colours.white, 0.18));
    g.drawRoundedRectangle([1, 1, this.getWidth() - 2, this.getHeight() - 2], 6, 1);
}

for (i = 0; i < FrameIds.length; i++)
    Content.getComponent(FrameIds[i]).setPaintRoutine(paintFrame);

// The amp frame also names the level meters on either side of it.
Content.getComponent("FrameAmp").setPaintRoutine(function(g)
{
    var w = this.getWidth();
    g.setColour(Colours.withAlpha(Colours.white, 0.18));
    g.drawRoundedRectangle([1, 1, w - 2, this.getHeight() - 2], 6, 1);
    g.setFont("regular", 9);
    g.setColour(Colours.withAlpha(Colours.white, 0.45));
    g.drawAlignedText("IN", [4, 100, 24, 10], "left");
    g.drawAlignedText("OUT", [w - 28, 100, 24, 10], "right");
});

// Footer plate and side rail ----------------------------------------------------------------------

const var FooterPlate = Content.getComponent("FooterPlate");
const var SideRail = Content.getComponent("SideRail");

function paintPlate(g)
{
    g.fillAll(0xFF15171A);
    g.setColour(Colours.withAlpha(Colours.white, 0.08));
    g.drawHorizontalLine(0, 0, this.getWidth());
}

FooterPlate.setPaintRoutine(paintPlate);

// The rail beside the grille is part of the brushed plate: it takes the background's shading at
// its place (light at the top of the window, dark at the bottom) rather than the footer's black.
SideRail.setPaintRoutine(function(g)
{
    g.setGradientFill([0xFF292C30, 0, 0, 0xFF212327, 0, this.getHeight(), false]);
    g.fillRect([0, 0, this.getWidth(), this.getHeight()]);
});

// Switch lamps -------------------------------------------------------------------------------------

const var Lamps = [];

for (i = 0; i < SwitchIds.length; i++)
{
    var lamp = Content.getComponent(SwitchIds[i] + "Lamp");
    lamp.data.switchId = SwitchIds[i];
    lamp.setPaintRoutine(function(g)
    {
        var on = Content.getComponent(this.data.switchId).getValue() > 0.5;
        g.setColour(on ? 0xFFFFB040 : 0xFF402A10);
        g.fillRoundedRectangle([0, 0, this.getWidth(), this.getHeight()], 2);
    });
    Lamps.push(lamp);
}

// Tube glows ---------------------------------------------------------------------------------------

const var Glows = [];

for (i = 0; i < 4; i++)
{
    var glow = Content.getComponent("TubeGlowPanel" + (i + 1));
    glow.data.heat = 0.0;
    glow.set("opaque", false);
    glow.setPaintRoutine(function(g)
    {
        // The valves glow brighter with the signal and rest at a steady glow in silence: a hot
        // centre fading to the edge, with a soft halo around it.
        var level = 0.35 + 0.4 * Math.min(this.data.heat, 1.0);
        var w = this.getWidth();
        var h = this.getHeight();
        var cx = w / 2;
        var cy = 40 + (h - 52) / 2;

        g.drawDropShadow([14, 42, w - 28, h - 56], Colours.withAlpha(0xFFFF6A10, level * 0.5), 10);
        g.setGradientFill([Colours.withAlpha(0xFFFFC070, level), cx, cy,
                           Colours.withAlpha(0xFFFF6A10, 0.0), cx, 40, true,
                           Colours.withAlpha(0xFFFF8A30, level * 0.8), 0.45]);
        g.fillEllipse([12, 40, w - 24, h - 52]);
    });
    Glows.push(glow);
}

const var GlowTimer = Engine.createTimerObject();

GlowTimer.setTimerCallback(function()
{
    var peak = Math.max(Engine.getMasterPeakLevel(0), Engine.getMasterPeakLevel(1));

    for (i = 0; i < Glows.length; i++)
    {
        Glows[i].data.heat = Math.max(peak, Glows[i].data.heat * 0.9);
        Glows[i].repaintImmediately();
    }

    for (i = 0; i < Lamps.length; i++)
        Lamps[i].repaint();
});

GlowTimer.startTimer(30);

// Level meters -------------------------------------------------------------------------------------

const var MeterIds = ["LevelInL", "LevelInR", "LevelOutL", "LevelOutR"];
const var LevelMeters = [];

for (i = 0; i < MeterIds.length; i++)
{
    var m = Content.getComponent(MeterIds[i]);
    m.data.channel = i % 2;
    m.data.input = i < 2;
    m.data.level = 0.0;

    m.setTimerCallback(function()
    {
        // The in meters show what comes into the amp: the Input stage's output, its knob applied
        // and nothing after it. The out meters show the plug-in's output.
        var peak = this.data.input ? InputFx.getCurrentLevel(this.data.channel == 0)
                                   : Engine.getMasterPeakLevel(this.data.channel);

        // A falling meter: it takes a new peak at once and decays by 3 % per tick.
        this.data.level = Math.max(peak, this.data.level * 0.97);
        this.repaintImmediately();
    });

    // The LED ladder picture (24 segments, drawn at twice the size) is the meter: dark in full,
    // lit from the bottom up to the level over 60 dB, whole segments only, so silence lights none.
    m.loadImage("{PROJECT_FOLDER}meter.png", "ladder");

    m.setPaintRoutine(function(g)
    {
        var w = this.getWidth();
        var h = this.getHeight();
        var db = Engine.getDecibelsForGainFactor(this.data.level);
        var lit = Math.floor(Math.range((db + 60.0) / 60.0, 0.0, 1.0) * 24);
        var top = h - lit * h / 24;

        g.fillAll(0xFF0C0D0F);
        g.setOpacity(0.15);
        g.drawImage("ladder", [0, 0, w, h], 0, 0);
        g.setOpacity(1.0);

        if (lit > 0)
            g.drawImage("ladder", [0, top, w, h - top], 0, top * 2);
    });

    m.startTimer(30);
    LevelMeters.push(m);
}

// Status line --------------------------------------------------------------------------------------

const var StatusLine = Content.getComponent("StatusLine");
StatusLine.data.text = "";

StatusLine.setTimerCallback(function()
{
    var db = Engine.getDecibelsForGainFactor(Math.max(Engine.getMasterPeakLevel(0), Engine.getMasterPeakLevel(1)));
    this.data.text = "Output " + Math.round(Math.max(db, -100)) + " dB";
    this.repaint();
});

StatusLine.setPaintRoutine(function(g)
{
    // Engraved into the footer: a dark shadow one pixel below the text.
    var area = [0, 0, this.getWidth(), this.getHeight()];
    g.setFont("regular", 13);
    g.drawAlignedTextShadow(this.data.text, area, "centred",
                            {"Colour": 0xCC000000, "Offset": [0, 1], "Radius": 2});
    g.setColour(Colours.withAlpha(Colours.white, 0.6));
    g.drawAlignedText(this.data.text, area, "centred");
});

StatusLine.startTimer(50);
