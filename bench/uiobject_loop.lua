-- The UIObject benchmark's loop in Lua: a field of a table read as often as the form's script
-- reads its field's Value.
local n = tonumber(arg[1]) or 1000000
local field = {Value = "O1"}
local start = os.clock()
local s
for i = 1, n do s = field.Value end
local elapsed = os.clock() - start
print(string.format("%.6f %s", elapsed, s))
