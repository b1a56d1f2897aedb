// The interface's own look: dark selector boxes and menus that match the panels, plain dialog
// buttons, and three local looks (the preset selector shows the bank beside the preset name, the
// mic selector a microphone, the output knob an amber level ring around its film strip).

const var Amber = 0xFFCB6C23;
const var BoxFill = 0xFF141414;
const var BoxText = 0xFFEEEEEE;

function colourOr(c, fallback)
{
    return c != 0 ? c : fallback;
}

function arrowPath()
{
    var p = Content.createPath();
    p.startNewSubPath(0.0, 4.0);
    p.lineTo(3.0, 0.0);
    p.lineTo(6.0, 4.0);
    p.closeSubPath();
    p.startNewSubPath(0.0, 6.0);
    p.lineTo(6.0, 6.0);
    p.lineTo(3.0, 10.0);
    p.closeSubPath();
    return p;
}

const var Arrows = arrowPath();

function drawBox(g, obj)
{
    var a = obj.area;
    g.setColour(colourOr(obj.bgColour, BoxFill));
    g.fillRoundedRectangle(a, 3.0);
    g.setColour(Colours.withAlpha(colourOr(obj.itemColour1, Amber), obj.hover ? 0.9 : 0.45));
    g.drawRoundedRectangle([a[0] + 0.5, a[1] + 0.5, a[2] - 1.0, a[3] - 1.0], 3.0, 1.0);
    g.setColour(Colours.withAlpha(colourOr(obj.textColour, BoxText), obj.enabled ? 0.8 : 0.3));
    g.fillPath(Arrows, [a[2] - 18.0, a[3] / 2 - 5.0, 6.0, 10.0]);
}

function drawComboBox(g, obj)
{
    var a = obj.area;
    drawBox(g, obj);
    g.setFont("regular", 14.0);
    g.setColour(Colours.withAlpha(colourOr(obj.textColour, BoxText), obj.enabled ? 1.0 : 0.5));
    g.drawAlignedText(obj.text, [8, 0, a[2] - 32, a[3]], "left");
}

function drawPopupMenuBackground(g, obj)
{
    g.fillAll(0xFF1A1B1D);
    g.setColour(Colours.withAlpha(Colours.white, 0.12));
    g.drawRect([0, 0, obj.width, obj.height], 1.0);
}

function drawPopupMenuItem(g, obj)
{
    var a = obj.area;

    if (obj.isSeparator)
    {
        g.setColour(Colours.withAlpha(Colours.white, 0.12));
        g.fillRect([a[0] + 8, a[1] + a[3] / 2, a[2] - 16, 1]);
        return;
    }

    if (obj.isHighlighted && obj.isActive)
    {
        g.setColour(Colours.withAlpha(Amber, 0.35));
        g.fillRect(a);
    }

    if (obj.isTicked)
    {
        g.setColour(Amber);
        g.fillEllipse([a[0] + 8, a[1] + a[3] / 2 - 3, 6, 6]);
    }

    g.setFont("regular", obj.isSectionHeader ? 13.0 : 14.0);
    g.setColour(Colours.withAlpha(BoxText, obj.isActive || obj.isSectionHeader ? 1.0 : 0.4));
    g.drawAlignedText(obj.text, [a[0] + 22, a[1], a[2] - 30, a[3]], "left");
}

function drawDialogButton(g, obj)
{
    var a = obj.area;
    g.setColour(obj.down ? Colours.withAlpha(Amber, 0.5) : (obj.over ? 0xFF2A2B2E : 0xFF202124));
    g.fillRoundedRectangle(a, 3.0);
    g.setColour(Colours.withAlpha(Colours.white, 0.18));
    g.drawRoundedRectangle([a[0] + 0.5, a[1] + 0.5, a[2] - 1.0, a[3] - 1.0], 3.0, 1.0);
    g.setFont("regular", 14.0);
    g.setColour(Colours.withAlpha(BoxText, obj.enabled ? 1.0 : 0.4));
    g.drawAlignedText(obj.text, a, "centred");
}

function registerMenus(laf)
{
    laf.registerFunction("drawPopupMenuBackground", drawPopupMenuBackground);
    laf.registerFunction("drawPopupMenuItem", drawPopupMenuItem);
}

// The box above a knob while it turns: the value on the dark panel colour, edged in amber.
Content.setValuePopupData({
    "fontName": "Default",
    "fontSize": 14.0,
    "borderSize": 1.0,
    "borderRadius": 3.0,
    "margin": 3.0,
    "bgColour": Amber,
    "itemColour": 0xF0202124,
    "itemColour2": 0xF0151618,
    "textColour": BoxText
});

const var GlobalLaf = Engine.createGlobalScriptLookAndFeel();
GlobalLaf.registerFunction("drawComboBox", drawComboBox);
GlobalLaf.registerFunction("drawDialogButton", drawDialogButton);
registerMenus(GlobalLaf);

// The preset selector: "BANK::Preset" shows the preset, with its bank faded on the right -------------

const var PresetLaf = Content.createLocalLookAndFeel();
registerMenus(PresetLaf);

PresetLaf.registerFunction("drawComboBox", function(g, obj)
{
    var a = obj.area;
    var sep = obj.text.indexOf("::");
    var name = sep >= 0 ? obj.text.substring(sep + 2, obj.text.length) : obj.text;

    drawBox(g, obj);
    g.setFont("regular", 14.0);
    g.setColour(colourOr(obj.textColour, BoxText));
    g.drawAlignedText(name, [10, 0, a[2] - 110, a[3]], "left");

    if (sep >= 0)
    {
        g.setFont("regular", 11.0);
        g.setColour(Colours.withAlpha(colourOr(obj.itemColour1, Amber), 0.8));
        g.drawAlignedText(obj.text.substring(0, sep), [a[2] - 120, 0, 92, a[3]], "right");
    }
});

// The mic selector: a small microphone before the name -----------------------------------------------

function micPath()
{
    var p = Content.createPath();
    p.addRoundedRectangle([3.0, 0.0, 6.0, 9.0], 3.0);
    p.addRectangle([5.5, 9.0, 1.0, 3.0]);
    p.addRectangle([2.0, 12.0, 8.0, 1.0]);
    return p;
}

const var MicIcon = micPath();
const var MicLaf = Content.createLocalLookAndFeel();
registerMenus(MicLaf);

MicLaf.registerFunction("drawComboBox", function(g, obj)
{
    var a = obj.area;
    drawBox(g, obj);
    g.setColour(Colours.withAlpha(colourOr(obj.itemColour1, Amber), 0.9));
    g.fillPath(MicIcon, [8, a[3] / 2 - 6.5, 8, 13]);
    g.setFont("regular", 14.0);
    g.setColour(colourOr(obj.textColour, BoxText));
    g.drawAlignedText(obj.text, [24, 0, a[2] - 48, a[3]], "left");
});

// The output knob: its film-strip frame inside an amber ring that shows the level -------------------

const var KnobFrames = 64;
const var KnobFrameSize = 96; // pixels of one frame of knob.png
const var OutputLaf = Content.createLocalLookAndFeel();
OutputLaf.loadImage("{PROJECT_FOLDER}knob.png", "knob");

OutputLaf.registerFunction("drawRotarySlider", function(g, obj)
{
    var a = obj.area;
    var frame = Math.round(obj.valueNormalized * (KnobFrames - 1));
    g.drawImage("knob", a, 0, frame * KnobFrameSize);

    // 270 degrees from the lower left, drawn in short segments.
    var cx = a[2] / 2;
    var cy = a[3] / 2;
    var r = Math.min(a[2], a[3]) / 2 - 1.5;
    var start = Math.PI * 0.75;
    var end = start + Math.PI * 1.5 * obj.valueNormalized;
    var ring = Content.createPath();
    ring.startNewSubPath(cx + r * Math.cos(start), cy + r * Math.sin(start));

    for (s = 1; s <= 24; s++)
    {
        var t = start + (end - start) * s / 24;
        ring.lineTo(cx + r * Math.cos(t), cy + r * Math.sin(t));
    }

    g.setColour(Colours.withAlpha(Amber, obj.enabled ? 0.85 : 0.35));
    g.drawPath(ring, 0, 2.0);
});

Content.getComponent("PresetSelector").setLocalLookAndFeel(PresetLaf);
Content.getComponent("Mic").setLocalLookAndFeel(MicLaf);
Content.getComponent("Output").setLocalLookAndFeel(OutputLaf);
