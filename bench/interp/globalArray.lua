-- 1,000,000 writes and reads of global array elements.
suiteArray = {}

return function()
   local sum = 0
   for i = 0, 1000000 - 1 do
      suiteArray[i] = i
      sum = sum + suiteArray[i]
   end
   return sum
end
