// 1,000,000 writes of global array elements that each run makes anew (the
// old ones deleted first), then 1,000,000 reads of them.
function arrayFillMain()
{
   deleteVariables("$fillArray*");
   for (%i = 0; %i < 1000000; %i++)
      $fillArray[%i] = %i;
   %sum = 0;
   for (%i = 0; %i < 1000000; %i++)
      %sum += $fillArray[%i];
   return %sum;
}
