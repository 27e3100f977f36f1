// Error texts pass through the report unformatted, whatever characters they hold.
local s = "日本 %d %ls";
throw "エラー " + s;
