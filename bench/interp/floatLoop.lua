-- A 3,000,000-step float accumulation loop.
return function()
   local sum = 0
   for i = 0, 3000000 - 1 do
      sum = sum * 0.5 + i * 0.25
   end
   return sum
end
