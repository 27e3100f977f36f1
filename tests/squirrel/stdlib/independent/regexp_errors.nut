foreach (p in ["(ab", "a(b|c", "[]", "[z-a]", "[a-\\d]", "a{x}", "a{99999999999}", "a{,2}"]) {
  try {
    regexp(p);
    print(p + " compiled\n");
  } catch (e) {
    print(p + " -> " + e + "\n");
  }
}
try { regexp(1); } catch (e) { print(e + "\n"); }
try { regexp("a").search(1); } catch (e) { print(e + "\n"); }
try { regexp("a").match(); } catch (e) { print(e + "\n"); }
