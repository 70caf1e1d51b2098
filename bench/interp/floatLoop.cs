// A 3,000,000-step float accumulation loop.
function floatLoopMain()
{
   %sum = 0;
   for (%i = 0; %i < 3000000; %i++)
      %sum = %sum * 0.5 + %i * 0.25;
   return %sum;
}
