// 300,000 calls of a native function: getWord on a 10-word text.
function nativeCallsMain()
{
   %text = "one two three four five six seven eight nine ten";
   for (%i = 0; %i < 300000; %i++)
      %word = getWord(%text, %i % 10);
   return %word;
}
