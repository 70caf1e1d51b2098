// 300,000 method calls on a ScriptObject that update a field.
function Counter::bump(%this, %by)
{
   %this.count = %this.count + %by;
}

function methodCallsMain()
{
   %counter = new ScriptObject() { class = Counter; count = 0; };
   for (%i = 0; %i < 300000; %i++)
      %counter.bump(1);
   %count = %counter.count;
   %counter.delete();
   return %count;
}
