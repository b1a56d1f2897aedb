// An endless loop on the audio thread: the time limit ends it.
function onVoiceStart(voiceIndex)
{
	while (true)
	{
	}

	return 0.5;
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
