// 300,000 rounds of field reads and writes on an object found by its name.
function namedFieldsMain()
{
   new ScriptObject(Bag) { count = 0; weight = 2; };
   %total = 0;
   for (%i = 0; %i < 300000; %i++)
   {
      Bag.count = Bag.count + 1;
      %total += Bag.weight;
   }
   %count = Bag.count;
   Bag.delete();
   return %count + %total;
}
