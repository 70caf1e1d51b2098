-- Recursive fib(27): script calls and integer arithmetic.
function fib(n)
   if n < 2 then
      return n
   end
   return fib(n - 1) + fib(n - 2)
end

return function()
   return fib(27)
end
