const var meter = Content.getComponent("Meter");
meter.startTimer(30);
