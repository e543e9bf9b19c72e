cull { face : front } Blend { src : one }
