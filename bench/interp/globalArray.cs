// 1,000,000 writes and reads of global array elements.
function globalArrayMain()
{
   %sum = 0;
   for (%i = 0; %i < 1000000; %i++)
   {
      $suiteArray[%i] = %i;
      %sum += $suiteArray[%i];
   }
   return %sum;
}
