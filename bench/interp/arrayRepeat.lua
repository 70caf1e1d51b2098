-- 1,000,000 writes of global array elements whose computed index repeats
-- (1,000 elements), then 1,000,000 reads of them.
repeatArray = {}

return function()
   for i = 0, 1000000 - 1 do
      repeatArray[i % 1000] = i
   end
   local sum = 0
   for i = 0, 1000000 - 1 do
      sum = sum + repeatArray[i % 1000]
   end
   return sum
end
