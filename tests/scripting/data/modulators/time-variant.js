// Writes 2.0 into every value (a value no network could give), counts its notes.
var notesOn = 0;
var notesOff = 0;
var preparedBlockSize = 0;

function prepareToPlay(sampleRate, samplesPerBlock)
{
	preparedBlockSize = samplesPerBlock;
}

function processBlock(buffer)
{
	for (var i = 0; i < buffer.length; i++)
		buffer[i] = 2.0;
}

function onNoteOn()
{
	notesOn += 1;
}

function onNoteOff()
{
	notesOff += 1;
}

function onController()
{
}

function onControl(number, value)
{
}
