-- 300,000 method calls on an object that update a field.
Counter = {}
Counter.__index = Counter

function Counter:bump(by)
   self.count = self.count + by
end

return function()
   local counter = setmetatable({ count = 0 }, Counter)
   for i = 0, 300000 - 1 do
      counter:bump(1)
   end
   return counter.count
end
