local x = 1;
throw 42;
