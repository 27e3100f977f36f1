// The runner passes its arguments both as the ARGS array and as the script's extra parameters.
print(typeof ARGS + " " + ARGS.len() + "\n");
foreach (a in ARGS) print("[" + a + "]\n");
print(vargc + "\n");
for (local i = 0; i < vargc; i++) print(typeof vargv[i] + ":" + vargv[i] + "\n");
print(this == getroottable());
print("\n");
