namespace Meters
{
    const var meter = Content.getComponent("MeterPanel");
    const var glow = Content.addPanel("TubeGlow", 420, 60);

    meter.data.left = 0.0;
    meter.data.right = 0.0;
    meter.data.decay = 0.86;

    meter.setTimerCallback(function()
    {
        var l = Engine.getMasterPeakLevel(0);
        var r = Engine.getMasterPeakLevel(1);
        this.data.left = Math.max(l, this.data.left * this.data.decay);
        this.data.right = Math.max(r, this.data.right * this.data.decay);
        this.repaintImmediately();
    });

    meter.setPaintRoutine(function(g)
    {
        var w = this.getWidth();
        var h = this.getHeight();
        var dbL = Engine.getDecibelsForGainFactor(this.data.left);
        var dbR = Engine.getDecibelsForGainFactor(this.data.right);
        var nl = Math.range((dbL + 60.0) / 60.0, 0.0, 1.0);
        var nr = Math.range((dbR + 60.0) / 60.0, 0.0, 1.0);
        g.fillAll(Colours.withAlpha(Colours.black, 0.6));
        g.setColour(Colours.white);
        g.fillRect([0, h * (1.0 - nl), w / 2 - 1, h * nl]);
        g.fillRect([w / 2 + 1, h * (1.0 - nr), w / 2 - 1, h * nr]);
    });

    meter.startTimer(30);

    glow.set("opaque", false);
    glow.data.alpha = 0.0;
    glow.setTimerCallback(function()
    {
        this.data.alpha = 0.5 + 0.5 * Math.sin(Engine.getUptime() * 2.0);
        this.repaint();
    });
    glow.setPaintRoutine(function(g)
    {
        g.setColour(Colours.withAlpha(0xFFFFA040, this.data.alpha));
        g.fillEllipse(this.getLocalBounds(4));
    });
    glow.startTimer(30);
}
