-- The compiler benchmark's loop with mod and an Array append, as a Lua user writes it.
local n = tonumber(arg[1]) or 10000000
local start = os.clock()
local sum, a = 0, {}
for i = 1, n do
  sum = sum + i % 7
  if i % 100 == 0 then a[#a + 1] = i end
end
local elapsed = os.clock() - start
print(string.format("%.6f %d", elapsed, sum + #a))
