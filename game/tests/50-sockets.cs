// Script TCP sockets: a TCPObject listens on 127.0.0.1, another connects to
// it, sends a line and gets it back from the accepted connection, over the
// real sockets of the main loop's passes.
// Run by quorl_ep1 -testScripts (see the README).
function socketCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

function SocketTestServer::onConnectRequest(%this, %address, %tag)
{
   $socketTestPeerAddress = %address;
   new TCPObject(SocketTestPeer, %tag);
}

function SocketTestPeer::onLine(%this, %line)
{
   %this.send("echo: " @ %line @ "\n");
}

function SocketTestClient::onConnected(%this)
{
   $socketTestConnected = 1;
   %this.send("hello over tcp\n");
}

function SocketTestClient::onLine(%this, %line)
{
   $socketTestReply = %line;
}

$socketTestPort = 28764;
$socketTestReply = "";
$socketTestConnected = 0;
$Pref::Net::BindAddress = "127.0.0.1";
new TCPObject(SocketTestServer);
new TCPObject(SocketTestClient);
SocketTestServer.listen($socketTestPort);
SocketTestClient.connect("127.0.0.1:" @ $socketTestPort);
for (%i = 0; %i < 500 && $socketTestReply $= ""; %i++)
   testRunPasses(1, 10);
socketCheck("the client connects to the listener on 127.0.0.1", $socketTestConnected, 1);
socketCheck("the listener sees the client's loopback address", getSubStr($socketTestPeerAddress, 0, 13), "IP:127.0.0.1:");
socketCheck("the line comes back through the accepted connection", $socketTestReply, "echo: hello over tcp");

SocketTestClient.delete();
if (isObject(SocketTestPeer))
   SocketTestPeer.delete();
SocketTestServer.delete();
$Pref::Net::BindAddress = "";
