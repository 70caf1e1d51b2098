// 1,000,000 writes of global array elements whose computed index repeats
// (1,000 elements), then 1,000,000 reads of them.
function arrayRepeatMain()
{
   for (%i = 0; %i < 1000000; %i++)
      $repeatArray[%i % 1000] = %i;
   %sum = 0;
   for (%i = 0; %i < 1000000; %i++)
      %sum += $repeatArray[%i % 1000];
   return %sum;
}
