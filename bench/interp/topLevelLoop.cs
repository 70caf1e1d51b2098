// The float loop of floatLoop.cs at the top level of an executed file: its
// locals are those of the frame that runs exec.
%sum = 0;
for (%i = 0; %i < 3000000; %i++)
   %sum = %sum * 0.5 + %i * 0.25;
$topLevelLoopSum = %sum;
