namespace Controls
{
    const var knobs = [Content.getComponent("Input"),
                       Content.getComponent("Drive"),
                       Content.getComponent("Bass"),
                       Content.getComponent("Treble"),
                       Content.getComponent("Output")];

    const var ultra = [Content.getComponent("UltraLow"),
                       Content.getComponent("UltraHigh"),
                       Content.getComponent("MidScoop")];

    const var ultraEqs = Synth.getEffect("UltraEqs");
    const var eq1 = Synth.getEffect("Parametriq EQ1");
    const var input = Synth.getEffect("Input");
    const var outputGain = Synth.getEffect("Output");

    for (k in knobs)
        k.setLocalLookAndFeel(laf);

    inline function onInputControl(component, value)
    {
        input.setAttribute(input.Gain, value);
    }

    inline function onOutputControl(component, value)
    {
        outputGain.setAttribute(outputGain.Gain, value);
    }

    inline function onBassControl(component, value)
    {
        // band 0, parameter 0 (gain)
        eq1.setAttribute(0 * 5 + 0, value);
    }

    inline function onTrebleControl(component, value)
    {
        eq1.setAttribute(1 * 5 + 0, value);
    }

    inline function onUltraControl(component, value)
    {
        local index = ultra.indexOf(component);
        ultraEqs.setAttribute(index, value ? 1.0 : 0.0);
    }

    knobs[0].setControlCallback(onInputControl);
    knobs[2].setControlCallback(onBassControl);
    knobs[3].setControlCallback(onTrebleControl);
    knobs[4].setControlCallback(onOutputControl);

    for (u in ultra)
        u.setControlCallback(onUltraControl);

    const var paraSeries = Content.getComponent("ParaSeries");
    inline function onParaSeriesControl(component, value)
    {
        Synth.getEffect("ParaSeries").setBypassed(value == 0);
        Synth.getEffect("CabRm0").setAttribute(0, value ? 0.0 : -100.0);
    }
    paraSeries.setControlCallback(onParaSeriesControl);
}
