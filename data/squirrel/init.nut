// The start script: run once when the program starts, after every service exists.
print("init.nut: start\n");
