-- 300,000 method calls on an object found by its name: a global.
Pouch = {}
Pouch.__index = Pouch

function Pouch:add(by)
   self.count = self.count + by
end

return function()
   Bag = setmetatable({ count = 0 }, Pouch)
   for i = 0, 300000 - 1 do
      Bag:add(1)
   end
   local count = Bag.count
   Bag = nil
   return count
end
