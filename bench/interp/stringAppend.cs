// 200,000 string appends, each measured with strlen; the text starts over
// once it is longer than 200 characters.
function stringAppendMain()
{
   %text = "";
   %total = 0;
   for (%i = 0; %i < 200000; %i++)
   {
      %text = %text @ "word ";
      %length = strlen(%text);
      %total += %length;
      if (%length > 200)
         %text = "";
   }
   return %total;
}
