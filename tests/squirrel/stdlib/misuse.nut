// Library methods and constructors applied to the wrong objects fail cleanly and leave the
// objects they were aimed at intact.
function p(x) { print(x + "\n"); }
function fails(f) { try { f(); p("no error"); } catch (e) { p("fails"); } }
local r = regexp("a"), b = blob(2);
fails(function() : (r) { blob.readn.pcall(r, 'i'); });
fails(function() : (r) { blob.resize.pcall(r, 10); });
fails(function() : (b) { regexp("a").match.pcall(b, "a"); });
fails(function() : (r) { file.constructor.pcall(r, "x.txt", "w"); });
fails(function() : (b) { regexp.constructor.pcall(b, "a"); });
fails(function() : (r) { blob.constructor.pcall(r, 4); });
fails(function() { blob.len.pcall({}); });
fails(function() { blob.len.pcall(null); });
p(r.match("a") + " " + b.len());
local c = clone r;
fails(function() : (c) { c.match("a"); });
local cf = clone stdout;
fails(function() : (cf) { cf.tell(); });
blob.constructor.pcall(b, 5);
p(b.len());
regexp.constructor.pcall(r, "b");
p(r.match("b") + " " + r.match("a"));
