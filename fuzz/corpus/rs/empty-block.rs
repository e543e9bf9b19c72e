blend { }
