// 300,000 method calls on an object found by its name.
function Pouch::add(%this, %by)
{
   %this.count = %this.count + %by;
}

function namedMethodMain()
{
   new ScriptObject(Bag) { class = Pouch; count = 0; };
   for (%i = 0; %i < 300000; %i++)
      Bag.add(1);
   %count = Bag.count;
   Bag.delete();
   return %count;
}
