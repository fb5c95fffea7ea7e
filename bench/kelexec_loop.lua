-- The executor benchmark's loop in Lua: arithmetic and a string append, counted.
local n = tonumber(arg[1]) or 10000000
local s, x = "abcdefghijklmnop", "x"
local i, sum, t = 0, 0, nil
local start = os.clock()
while i < n do
  sum = i * 3 - sum
  t = s .. x
  i = i + 1
end
local elapsed = os.clock() - start
print(string.format("%.6f %d %d", elapsed, sum, #t))
