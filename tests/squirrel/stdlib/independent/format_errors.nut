local cases = [
  ["%s", 1],
  ["%s", null],
  ["%d", "x"],
  ["%x", null],
  ["%c", true],
  ["%f", "1.5"],
  ["%g", []],
  ["%d %d", 1],
  ["%s"],
  ["%z", 1],
  ["%*d", 5, 1],
  ["%ld", 1],
  ["%hd", 1],
  ["%123d", 1],
  ["%.123f", 1.0],
  ["ok %d then %q", 1, 2],
];
foreach (c in cases) {
  local args = [this];
  args.extend(c);
  try {
    print("\"" + format.pacall(args) + "\"\n");
  } catch (e) {
    print(c[0] + " -> " + e + "\n");
  }
}
foreach (f in [function() { format(); }, function() { format(1); }, function() { format(null, 1); }]) {
  try { f(); } catch (e) { print(e + "\n"); }
}
