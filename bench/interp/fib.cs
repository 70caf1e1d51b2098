// Recursive fib(27): script calls and integer arithmetic.
function fib(%n)
{
   if (%n < 2)
      return %n;
   return fib(%n - 1) + fib(%n - 2);
}

function fibMain()
{
   return fib(27);
}
