-- The float loop of floatLoop.lua at the top level of a loaded chunk.
local sum = 0
for i = 0, 3000000 - 1 do
   sum = sum * 0.5 + i * 0.25
end
topLevelLoopSum = sum
