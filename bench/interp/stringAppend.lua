-- 200,000 string appends, each measured with string.len; the text starts
-- over once it is longer than 200 characters.
return function()
   local text = ""
   local total = 0
   for i = 0, 200000 - 1 do
      text = text .. "word "
      local length = string.len(text)
      total = total + length
      if length > 200 then
         text = ""
      end
   end
   return total
end
