-- The design-object benchmark's loops in Lua: method calls on a table, then field reads.
local n = tonumber(arg[1]) or 1000000
local object = {count = 0, left = 7}
function object:open(event) self.count = self.count + 1 end
local start = os.clock()
for i = 1, n do object:open(i) end
local sum = 0
for i = 1, n do sum = sum + object.left end
local elapsed = os.clock() - start
print(string.format("%.6f %d %d", elapsed, object.count, sum))
