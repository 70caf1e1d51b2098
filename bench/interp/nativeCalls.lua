-- 300,000 calls of a native function on a 10-word text. Lua has no getWord;
-- string.sub is the library call of about the same work.
return function()
   local text = "one two three four five six seven eight nine ten"
   local word
   for i = 0, 300000 - 1 do
      word = string.sub(text, (i % 10) * 4 + 1, (i % 10) * 4 + 3)
   end
   return word
end
