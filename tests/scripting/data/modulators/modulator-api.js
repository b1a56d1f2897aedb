// The module's own intensity and bypass, changed from the script.
Modulator.setIntensity(0.5);
Modulator.setBypassed(1);

function onVoiceStart(voiceIndex)
{
	return 1.0;
}

function onVoiceStop(voiceIndex)
{
}

function onController()
{
}

function onControl(number, value)
{
}
