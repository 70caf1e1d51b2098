-- 1,000,000 writes of global array elements that each run makes anew (a
-- new table), then 1,000,000 reads of them.
return function()
   fillArray = {}
   for i = 0, 1000000 - 1 do
      fillArray[i] = i
   end
   local sum = 0
   for i = 0, 1000000 - 1 do
      sum = sum + fillArray[i]
   end
   return sum
end
