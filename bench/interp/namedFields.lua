-- 300,000 rounds of field reads and writes on an object found by its name: a global.
return function()
   Bag = { count = 0, weight = 2 }
   local total = 0
   for i = 0, 300000 - 1 do
      Bag.count = Bag.count + 1
      total = total + Bag.weight
   end
   local count = Bag.count
   Bag = nil
   return count + total
end
