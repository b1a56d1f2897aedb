// Every voice starts at 0.5; the arguments of the callbacks are kept for the test.
var startedVoice = -1;
var stopArgument = -1;
var controllers = 0;
var lastNote = -1;

function onVoiceStart(voiceIndex)
{
	startedVoice = voiceIndex;
	lastNote = Message.getNoteNumber();
	return 0.5;
}

function onVoiceStop(voiceIndex)
{
	stopArgument = voiceIndex;
}

function onController()
{
	controllers += 1;
}

function onControl(number, value)
{
}
