// GameConnection: the connect request and accept, the script callbacks of
// the connection's stages, control and camera objects, screen effects, lag,
// the game data section and the console methods.
#include "game/gameConnection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "game/cameraFX.h"
#include "game/gameFunctions.h"
#include "game/processList.h"
#include "game/shapeBase.h"
#include "platform/platform.h"
#include "sim/pathManager.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"

// Carries the game's part of a network connection on both the client and the server, with
// isConnectionToServer choosing the side. A connect request is checked and passed to script, the
// accept fixes the protocol version, and onEstablished then gives each side its ghosting role.
// After that each packet begins with a game section: the client sends a checksum of its control
// object and its moves, and the server answers with a move acknowledgement, screen effects and
// control and camera state. Reader and writer must take the fields in the same order. Control and
// camera objects point back at their connection, so changes go through setControlObject and
// setCameraObject.
IMPLEMENT_CONOBJECT(GameConnection);
IMPLEMENT_REMOTE_CREATION(GameConnection);

U32 GameConnection::smLagThresholdMs = 0;

namespace
{
/// The process-wide flag behind "specialFog"; nothing else reads it.
bool gSpecialFog = false;
// Shared by writeServerGameData and readServerGameData; both must use the same width or every
// later field in the packet is misread.
constexpr U32 FloatBits = 7;
/// White-out travels divided by this, in 7 bits.
constexpr F32 WhiteOutScale = 1.5f;
// readString is given no buffer size, so each array passed to it here has this size: 255
// characters and the terminator.
constexpr U32 StringBufferSize = 256;
constexpr U32 ReturnBufferSize = 64;

/// The local client's control camera, for scene objects facing the camera.
bool localControlCamera(Matrix4F* transform)
{
   // The cast gives null both when no object has this name and when it is of another class, so the
   // caller gets false and an untouched transform.
   GameConnection* connection = dynamic_cast<GameConnection*>(Sim::findObject("LocalClientConnection"));
   return connection && connection->getControlCameraTransform(0, transform);
}

// The initializer runs for its side effect during static initialization, which hooks the function
// in without an explicit setup call; the bool itself carries nothing.
[[maybe_unused]] const bool gInstalledCameraService = [] {
   sceneObjectServices().localControlCamera = localControlCamera;
   return true;
}();
} // namespace

// Starting the timer at construction puts the first forced control request of a recording at least
// ControlRequestTimeMs later.
GameConnection::GameConnection() { mLastControlRequestTime = Platform::getVirtualMilliseconds(); }

GameConnection::~GameConnection()
{
   stopRecording();
   // The connection owns this stream; deleting a null pointer does nothing, so no demo need be
   // open.
   delete mDemoReadStream;
   mDemoReadStream = nullptr;
}

void GameConnection::consoleInit()
{
   Con::addVariable("specialFog", TypeBool, &gSpecialFog);
}

void GameConnection::setDisconnectReason(const char* reason)
{
   // A null reason is stored as empty text, and one longer than the buffer is cut. The text is
   // kept until onRemove hands it to disconnect and to the onDrop callback.
   dStrcpyBounded(mDisconnectReason, sizeof(mDisconnectReason), reason ? reason : "");
}

void GameConnection::setConnectArgs(U32 argc, const char** argv)
{
   // Copies the texts into strings, so argv need not outlive the call. Arguments beyond
   // MaxConnectArgs are dropped, which keeps the request within the count readConnectRequest
   // accepts.
   mConnectArgv.assign(argv, argv + std::min(argc, MaxConnectArgs));
}

// ---- stages ----------------------------------------------------------------------------------------

namespace
{
/// Calls method on the connection with the connect arguments as its arguments.
void callWithArguments(GameConnection* connection, const char* method, const char* first,
                       const std::vector<std::string>& arguments)
{
   const char* argv[Con::MaxExecuteArgs];
   S32 argc = 0;
   argv[argc++] = method;
   // The second slot stands for the object itself; script arguments start at index 2, as in the
   // console methods below.
   argv[argc++] = "";
   if (first)
      argv[argc++] = first;
   for (const std::string& argument : arguments)
      argv[argc++] = argument.c_str();
   Con::execute(connection, argc, argv);
}
} // namespace

void GameConnection::onEstablished(bool isInitiator)
{
   // The initiator is the client: it receives ghosts and sends none, while the accepting side does
   // the reverse. These roles are set before any script callback, so the script meets a connection
   // that is already configured.
   setSendingEvents(true);
   setTranslatesStrings(true);
   if (isInitiator)
   {
      setSendsGhosts(false);
      setReceivesGhosts(true);
      setTypeFlag(ConnectionToServer);
      // Registered before the callback, so script run by onConnectionAccepted can already find the
      // server connection.
      setServerConnection(this);
      Con::executef(this, 1, "onConnectionAccepted");
      return;
   }
   setSendsGhosts(true);
   setReceivesGhosts(false);
   // The connection joins the client group before onConnect, so a script walking the group from
   // that callback finds the new client in it.
   Sim::getClientGroup()->addObject(this);
   callWithArguments(this, "onConnect", nullptr, mConnectArgv);
}

void GameConnection::onConnectAttemptTimedOut() { Con::executef(this, 1, "onConnectRequestTimedOut"); }

void GameConnection::onRejected(const char* reason) { Con::executef(this, 2, "onConnectRequestRejected", reason); }

void GameConnection::onAcceptFailed(const char* reason)
{
   // A failed accept reaches the script through the same callback as a rejected request; only the
   // reason text tells them apart.
   Con::executef(this, 2, "onConnectRequestRejected", reason);
}

void GameConnection::onTimedOut()
{
   // A client hears of the timeout at once. A server only notes the reason here, and its script
   // learns of it when onRemove calls onDrop. onDisconnected and onPacketError divide the work in
   // the same way.
   if (isConnectionToServer())
      Con::executef(this, 1, "onConnectionTimedOut");
   else
      setDisconnectReason("TimedOut");
}

void GameConnection::onDisconnected(const char* reason)
{
   if (isConnectionToServer())
      Con::executef(this, 2, "onConnectionDropped", reason);
   else
      setDisconnectReason(reason);
}

void GameConnection::onPacketError(const char* errorText)
{
   if (isConnectionToServer())
      Con::executef(this, 2, "onConnectionError", errorText);
   else
      setDisconnectReason("Packet Error.");
   // Comes last because the connection may be gone afterwards; the reason must already be stored,
   // since removal passes it on.
   deleteObject();
}

void GameConnection::onRemove()
{
   // The other end is told the reason first, while this object is still fully registered and its
   // base class has not yet begun its own removal.
   if (isNetworkConnection())
      disconnect(mDisconnectReason);
   if (!isConnectionToServer())
      Con::executef(this, 2, "onDrop", mDisconnectReason);
   // GameBase holds its controlling client as a plain pointer, which does not clear itself, so the
   // control object must let go before this connection disappears.
   if (ShapeBase* control = mControlObject)
      control->setControllingClient(nullptr);
   Parent::onRemove();
}

// ---- connect request and accept ------------------------------------------------------------------

void GameConnection::writeConnectRequest(BitStream* stream)
{
   Parent::writeConnectRequest(stream);
   // The order of these fields is the wire format that readConnectRequest follows: game string,
   // current version, minimum version, password, argument count, arguments.
   stream->writeString(GameString);
   stream->write(CurrentProtocolVersion);
   stream->write(MinRequiredProtocolVersion);
   stream->writeString(mJoinPassword.c_str());
   stream->write(U32(mConnectArgv.size()));
   for (const std::string& argument : mConnectArgv)
      stream->writeString(argument.c_str());
}

bool GameConnection::readConnectRequest(BitStream* stream, const char** errorText)
{
   if (!Parent::readConnectRequest(stream, errorText))
      return false;
   char gameString[StringBufferSize];
   stream->readString(gameString);
   U32 currentProtocol = 0, minProtocol = 0;
   stream->read(&currentProtocol);
   stream->read(&minProtocol);
   char password[StringBufferSize];
   stream->readString(password);
   // The error flag is tested before the contents are judged, so a request that ends early is
   // refused as one from another game.
   if (stream->getErrorFlag() || dStrcmp(gameString, GameString) != 0)
   {
      *errorText = "CHR_GAME";
      return false;
   }
   // The two tests make sure the version ranges overlap. For a server at version 10 that accepts
   // from 8, a client whose current version is 7 is refused here, and a client that demands at
   // least 11 is refused by the next test.
   if (currentProtocol < MinRequiredProtocolVersion)
   {
      *errorText = "CHR_PROTOCOL_LESS";
      return false;
   }
   if (minProtocol > CurrentProtocolVersion)
   {
      *errorText = "CHR_PROTOCOL_GREATER";
      return false;
   }
   // The lower current version is one both ranges contain: client 9 and server 10 give 9.
   // writeConnectAccept sends this value back.
   mProtocolVersion = std::min(currentProtocol, CurrentProtocolVersion);
   const char* serverPassword = Con::getVariable("Pref::Server::Password");
   // An empty server password lets every client past this step, whatever password it sent.
   if (serverPassword[0] && dStrcmp(serverPassword, password) != 0)
   {
      *errorText = "CHR_PASSWORD";
      return false;
   }
   U32 argc = 0;
   stream->read(&argc);
   // The count comes from the network, so it is bounded before the loop runs; this also limits how
   // many entries go into the fixed argv array below.
   if (argc > MaxConnectArgs || stream->getErrorFlag())
   {
      *errorText = "CR_INVALID_ARGS";
      return false;
   }
   mConnectArgv.clear();
   for (U32 i = 0; i < argc; i++)
   {
      char argument[StringBufferSize];
      stream->readString(argument);
      mConnectArgv.emplace_back(argument);
   }
   // A read past the end only raises the flag, so one test after the loop covers all the
   // arguments.
   if (stream->getErrorFlag())
   {
      *errorText = "CR_INVALID_ARGS";
      return false;
   }
   char address[Net::AddressTextSize];
   NetAddressToString(getNetAddress(), address);
   // The arguments reach the script as data, never as script text.
   const char* argv[Con::MaxExecuteArgs];
   S32 count = 0;
   argv[count++] = "onConnectRequest";
   argv[count++] = "";
   argv[count++] = address;
   for (const std::string& argument : mConnectArgv)
      argv[count++] = argument.c_str();
   // The script decides last, after the version and password checks. An empty result accepts the
   // client; any other text refuses it and is sent on as the reason.
   const char* refusal = Con::execute(this, count, argv);
   if (refusal && refusal[0])
   {
      // Static because errorText is used after this function returns, when a local array would be
      // gone. The next refusal overwrites it.
      static char refusalText[StringBufferSize];
      dStrcpyBounded(refusalText, sizeof(refusalText), refusal);
      *errorText = refusalText;
      return false;
   }
   return true;
}

void GameConnection::writeConnectAccept(BitStream* stream)
{
   Parent::writeConnectAccept(stream);
   stream->write(mProtocolVersion);
}

bool GameConnection::readConnectAccept(BitStream* stream, const char** errorText)
{
   if (!Parent::readConnectAccept(stream, errorText))
      return false;
   U32 version = 0;
   stream->read(&version);
   // The server answered with the lower of the two current versions; the client goes on only when
   // that equals its own current version.
   if (stream->getErrorFlag() || version != CurrentProtocolVersion)
   {
      *errorText = "CHR_PROTOCOL";
      return false;
   }
   mProtocolVersion = version;
   return true;
}

// ---- control and camera ----------------------------------------------------------------------------

void GameConnection::releaseObject(ShapeBase* object)
{
   if (object && object != mControlObject && object != mCameraObject)
      object->setControllingClient(nullptr);
}

void GameConnection::takeObject(ShapeBase* object)
{
   // An object has one controller at a time, so control through another object ends before a
   // connection takes over.
   object->clearControllingObject();
   if (GameConnection* other = object->getControllingClient(); other && other != this)
   {
      // The previous connection lets go through its own setter, so its pointer, and its scope
      // object where that applies, stay in step.
      if (other->getControlObject() == object)
         other->setControlObject(nullptr);
      else
         other->setCameraObject(nullptr);
   }
   // Must come after the other connection's release, because that release sets the object's
   // controlling client to null.
   object->setControllingClient(this);
}

void GameConnection::setControlObject(ShapeBase* object)
{
   if (mControlObject == object)
      return;
   ShapeBase* old = mControlObject;
   mControlObject = object;
   // An object that is still this connection's camera stays under its control; only one that fills
   // neither role is released. setCameraObject mirrors this test.
   if (old && old != mCameraObject)
      old->setControllingClient(nullptr);
   if (object)
      takeObject(object);
   // The scope object follows the camera whenever there is one, so a new control object changes it
   // only without a camera.
   if (!mCameraObject)
      setScopeObject(object);
}

void GameConnection::setCameraObject(ShapeBase* object)
{
   if (mCameraObject == object)
      return;
   ShapeBase* old = mCameraObject;
   mCameraObject = object;
   if (old && old != mControlObject)
      old->setControllingClient(nullptr);
   if (object)
      takeObject(object);
   // Clearing the camera moves the scope back to the control object, or to none if that is missing
   // too.
   setScopeObject(object ? object : static_cast<ShapeBase*>(mControlObject));
   // The client's view starts from the new camera's own field of view.
   if (object && isConnectionToServer())
      gameSetCameraFov(object->getCameraFov());
}

ShapeBase* GameConnection::getCameraObject() const
{
   // The camera object wins; without one the view belongs to the control object, and the result is
   // null when neither is set.
   return mCameraObject ? static_cast<ShapeBase*>(mCameraObject) : static_cast<ShapeBase*>(mControlObject);
}

ShapeBase* GameConnection::getControlCameraObject() const
{
   ShapeBase* object = getCameraObject();
   if (!object)
      return nullptr;
   // Walks outward from the camera object through its mounts, and the last object that uses its
   // eye point wins. If A is mounted on B and B on C, and both B and C use theirs, the view is
   // taken from C; if none does, it stays with A.
   ShapeBase* eye = object;
   // At most as many steps as objects could be mounted: a mount loop ends.
   for (U32 steps = 0; object && steps < 64; steps++, object = object->getObjectMount())
      if (object->usesEyePoint())
         eye = object;
   return eye;
}

bool GameConnection::getControlCameraTransform(F32, Matrix4F* matrix)
{
   ShapeBase* object = getControlCameraObject();
   if (!object)
      return false;
   object->getCameraTransform(nullptr, matrix);
   return true;
}

bool GameConnection::getControlCameraFov(F32* fov)
{
   ShapeBase* object = getControlCameraObject();
   if (!object)
      return false;
   *fov = object->getCameraFov();
   return true;
}

bool GameConnection::isValidControlCameraFov(F32 fov)
{
   ShapeBase* object = getControlCameraObject();
   return object && object->isValidCameraFov(fov);
}

bool GameConnection::setControlCameraFov(F32 fov)
{
   ShapeBase* object = getControlCameraObject();
   if (!object)
      return false;
   // Out-of-range values are pulled to the nearest limit instead of being refused;
   // isValidControlCameraFov is the way to test a value first.
   object->setCameraFov(std::clamp(fov, ShapeBase::MinCameraFov, ShapeBase::MaxCameraFov));
   return true;
}

bool GameConnection::getControlCameraVelocity(Point3F* velocity)
{
   // Takes the velocity of the camera object itself, without the walk through its mounts that the
   // transform and field of view use.
   ShapeBase* object = getCameraObject();
   if (!object)
      return false;
   *velocity = object->getVelocity();
   return true;
}

// ---- screen effects and lag -------------------------------------------------------------------------

void GameConnection::setBlackOut(bool fadeToBlack, S32 timeMs)
{
   mFadeToBlack = fadeToBlack;
   mBlackOutTimeMs = timeMs;
   mBlackOutStartTime = Sim::getCurrentTime();
   // Without a duration there is nothing to fade, so the end value applies at once.
   if (timeMs <= 0)
      mBlackOut = fadeToBlack ? 1.0f : 0.0f;
}

F32 GameConnection::getBlackOut()
{
   const U32 now = Sim::getCurrentTime();
   // The value is worked out from the clock on each call, so no tick has to advance it. In a 2000
   // ms fade, 500 ms after the start f is 0.25: black-out is 0.25 when fading to black and 0.75
   // when fading back. Once the time is over it stays at 1 or 0.
   if (mBlackOutTimeMs > 0 && now < mBlackOutStartTime + U32(mBlackOutTimeMs))
   {
      const F32 f = F32(now - mBlackOutStartTime) / F32(mBlackOutTimeMs);
      mBlackOut = mFadeToBlack ? f : 1.0f - f;
   }
   else
      mBlackOut = mFadeToBlack ? 1.0f : 0.0f;
   return mBlackOut;
}

void GameConnection::detectLag()
{
   // The script is called only when the state changes, not on every check, so mLagging must change
   // together with each callback. A gap exactly equal to the threshold is not yet late.
   const bool late = Sim::getCurrentTime() - mLastPacketTime > smLagThresholdMs;
   if (late && !mLagging)
   {
      mLagging = true;
      Con::executef(this, 2, "setLagIcon", "true");
   }
   else if (!late && mLagging)
   {
      mLagging = false;
      Con::executef(this, 2, "setLagIcon", "false");
   }
}

// ---- the game data section -----------------------------------------------------------------------

void GameConnection::writePacketBody(BitStream* stream, SentPacketNote* note)
{
   // An empty block marks in the recording that a packet was sent at this point; only the client
   // side records it.
   if (isConnectionToServer())
      recordBlock(BlockTypeSendPacket, 0, nullptr);
   char stringBuffer[StringBufferSize] = {};
   // The game section starts with no compression point and a zeroed string buffer. readPacketBody
   // does exactly the same, because both ends must decode against equal state.
   stream->clearCompressionPoint();
   stream->setPrefixStringBuffer(stringBuffer);
   writeGameData(stream);
   stream->clearCompressionPoint();
   // The buffer is a local array, so the stream must drop it before this function returns. The
   // base class's part is written without it, as it is read.
   stream->setPrefixStringBuffer(nullptr);
   Parent::writePacketBody(stream, note);
}

void GameConnection::readPacketBody(BitStream* stream)
{
   char stringBuffer[StringBufferSize] = {};
   stream->clearCompressionPoint();
   stream->setPrefixStringBuffer(stringBuffer);
   // Reading the section can run script, such as initialControlSet, and script may delete this
   // connection. The guarded pointer becomes null then, and no member may be touched afterwards.
   SimObjectPtr<GameConnection> self = this;
   readGameData(stream);
   if (self.isNull())
      return;
   stream->clearCompressionPoint();
   stream->setPrefixStringBuffer(nullptr);
   // After a bad ghost index the rest of the section is left unread, so the base class would start
   // at the wrong bit; it reads only when no error is recorded.
   if (!getErrorBuffer()[0])
      Parent::readPacketBody(stream);
}

void GameConnection::packetReceived(SentPacketNote* note)
{
   // Restarts the interval that detectLag measures.
   mLastPacketTime = Sim::getCurrentTime();
   Parent::packetReceived(note);
}

void GameConnection::writeGameData(BitStream* stream)
{
   if (!isConnectionToServer())
   {
      writeServerGameData(stream);
      return;
   }
   U32 checksum = 0;
   if (ShapeBase* control = mControlObject)
   {
      // The shown state lies between two ticks, so the object is put at its latest tick for the
      // checksum and then moved back. With 32 ms ticks and a last delta of 8, it returns to 0.25
      // of a tick before the latest one.
      control->interpolateTick(0);
      checksum = control->getPacketDataChecksum(this);
      control->interpolateTick(F32(gClientProcessList.getLastDelta()) / ProcessList::TickMs);
   }
   // While recording, the checksum is replaced by 0 once per ControlRequestTimeMs. The server then
   // finds a mismatch, unless its own checksum is 0, and sends the full control state, which a
   // recording otherwise gets only after a misprediction.
   if (isRecording() && Platform::getVirtualMilliseconds() - mLastControlRequestTime > ControlRequestTimeMs)
   {
      mLastControlRequestTime = Platform::getVirtualMilliseconds();
      checksum = 0;
   }
   stream->write(checksum);
   moveWritePacket(stream);
}

void GameConnection::readGameData(BitStream* stream)
{
   if (isConnectionToServer())
   {
      readServerGameData(stream);
      return;
   }
   // Kept until writeServerGameData compares it with the server's own checksum for the control
   // object.
   stream->read(&mLastControlObjectChecksum);
   moveReadPacket(stream);
}

void GameConnection::writeServerGameData(BitStream* stream)
{
   // Moves still waiting in the list have been received but not used, so they are not
   // acknowledged: with mLastMoveAck at 120 and 3 waiting, the client is told 117.
   stream->write(U32(mLastMoveAck - mMoveList.size()));
   ShapeBase* control = mControlObject;
   const F32 flash = control ? control->getDamageFlash() : 0;
   const F32 whiteOut = control ? control->getWhiteOut() : 0;
   // One bit covers the usual case of no effect. Otherwise each effect has its own flag; a
   // white-out of 0.75 travels as 0.5 and is multiplied back by the reader.
   if (stream->writeFlag(control && (flash != 0 || whiteOut != 0)))
   {
      if (stream->writeFlag(flash != 0))
         stream->writeFloat(flash, FloatBits);
      if (stream->writeFlag(whiteOut != 0))
         stream->writeFloat(whiteOut / WhiteOutScale, FloatBits);
   }
   // A control object without a ghost index cannot be named to the client, so it is treated like
   // having none and only a cleared flag is sent.
   const S32 controlIndex = control ? getGhostIndex(control) : -1;
   if (stream->writeFlag(controlIndex >= 0))
   {
      // Equal checksums mean the client predicted the same state, so the position alone is enough.
      // On a difference the ghost index and the full state go out to correct it.
      if (stream->writeFlag(control->getPacketDataChecksum(this) != mLastControlObjectChecksum))
      {
         stream->writeInt(controlIndex, GhostIdBitSize);
         control->writePacketData(this, stream);
      }
      else
      {
         const Point3F position = control->getPosition();
         stream->write(position.x);
         stream->write(position.y);
         stream->write(position.z);
         // Both ends set the same point from the unrounded position, so camera data written after
         // it can be decoded relative to it.
         stream->setCompressionPoint(position);
      }
   }
   ShapeBase* camera = mCameraObject;
   // A camera that is also the control object is not sent a second time; the client then has no
   // separate camera and falls back to the control object.
   const S32 cameraIndex = camera && camera != control ? getGhostIndex(camera) : -1;
   if (stream->writeFlag(cameraIndex >= 0))
   {
      stream->writeInt(cameraIndex, GhostIdBitSize);
      camera->writePacketData(this, stream);
   }
}

void GameConnection::readServerGameData(BitStream* stream)
{
   U32 ack = 0;
   stream->read(&ack);
   moveAcknowledged(ack);
   // Effects are sent only when they are not zero, so the old values must be cleared first or a
   // finished flash would stay on screen.
   mDamageFlash = mWhiteOut = 0;
   if (stream->readFlag())
   {
      if (stream->readFlag())
         mDamageFlash = stream->readFloat(FloatBits);
      if (stream->readFlag())
         mWhiteOut = stream->readFloat(FloatBits) * WhiteOutScale;
   }
   if (stream->readFlag())
   {
      if (stream->readFlag())
      {
         // The ghost named must exist here; any other index is a bad packet.
         const U32 index = U32(stream->readInt(GhostIdBitSize));
         ShapeBase* control = dynamic_cast<ShapeBase*>(resolveGhost(index));
         if (!control)
         {
            setLastError("Invalid packet.");
            return;
         }
         // Noted before setControlObject fills the pointer; otherwise the first control object
         // could not be told from a later one.
         const bool first = mControlObject.isNull();
         // The state that follows already contains the acknowledged moves, so the client's move
         // position is set to the same point.
         mLastClientMove = mLastMoveAck;
         if (control != mControlObject)
            setControlObject(control);
         control->readPacketData(this, stream);
         // Runs after the state has been read, so the script sees the object as the server
         // described it.
         if (first)
            Con::executef(this, 1, "initialControlSet");
      }
      else
      {
         Point3F position;
         stream->read(&position.x);
         stream->read(&position.y);
         stream->read(&position.z);
         stream->setCompressionPoint(position);
      }
   }
   if (stream->readFlag())
   {
      const U32 index = U32(stream->readInt(GhostIdBitSize));
      ShapeBase* camera = dynamic_cast<ShapeBase*>(resolveGhost(index));
      if (!camera)
      {
         setLastError("Invalid packet.");
         return;
      }
      setCameraObject(camera);
      camera->readPacketData(this, stream);
   }
   else
      setCameraObject(nullptr);
}

// ---- console methods ----------------------------------------------------------------------------

ConsoleMethod(GameConnection, setJoinPassword, void, 3, 3, "") { object->setJoinPassword(argv[2]); }

// At most 17 words, less the method name and the object, leave 15 connect arguments.
ConsoleMethod(GameConnection, setConnectArgs, void, 3, 17, "") { object->setConnectArgs(U32(argc - 2), argv + 2); }

ConsoleMethod(GameConnection, activateGhosting, void, 2, 2, "") { object->activateGhosting(); }

ConsoleMethod(GameConnection, resetGhosting, void, 2, 2, "") { object->resetGhosting(); }

ConsoleMethod(GameConnection, setControlObject, bool, 3, 3, "")
{
   ShapeBase* control = dynamic_cast<ShapeBase*>(Sim::findObject(argv[2]));
   if (!control)
      return false;
   object->setControlObject(control);
   return true;
}

ConsoleMethod(GameConnection, getControlObject, S32, 2, 2, "")
{
   return object->getControlObject() ? S32(object->getControlObject()->getId()) : 0;
}

ConsoleMethod(GameConnection, isAIControlled, bool, 2, 2, "") { return object->isAIControlled(); }

ConsoleMethod(GameConnection, play2D, bool, 3, 3, "") { return false; }

ConsoleMethod(GameConnection, play3D, bool, 4, 4, "") { return false; }

ConsoleMethod(GameConnection, setBlackOut, void, 4, 4, "") { object->setBlackOut(dAtob(argv[2]), dAtoi(argv[3])); }

ConsoleMethod(GameConnection, delete, void, 2, 3, "")
{
   // The optional argument must be stored before deleteObject, since removal sends it to the other
   // end and to onDrop.
   if (argc == 3)
      object->setDisconnectReason(argv[2]);
   object->deleteObject();
}

ConsoleMethod(GameConnection, listClassIDs, void, 2, 2, "")
{
   Con::printf("--------------- Class ID Listing ----------------");
   Con::printf(" id    |   name");
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->next)
   {
      // A negative id means the class has no number in this connection's class group, so it is
      // left out.
      const S32 id = rep->getClassId(object->getNetClassGroup());
      if (id >= 0)
         Con::printf("%7.7d| %s", id, rep->getClassName());
   }
}

ConsoleMethod(GameConnection, getServerConnection, S32, 1, 2, "")
{
   if (NetConnection* server = NetConnection::getServerConnection())
      return S32(server->getId());
   Con::errorf("GameConnection::getServerConnection - no connection available.");
   // No connection gives -1 here, whereas the control and camera getters give 0 for no object.
   return -1;
}

ConsoleMethod(GameConnection, setCameraObject, S32, 3, 3, "")
{
   ShapeBase* camera = dynamic_cast<ShapeBase*>(Sim::findObject(argv[2]));
   if (!camera)
      return 0;
   object->setCameraObject(camera);
   return 1;
}

ConsoleMethod(GameConnection, getCameraObject, S32, 2, 2, "")
{
   // Without a separate camera this returns the control object's id, so a result other than 0 does
   // not prove that a camera was set.
   ShapeBase* camera = object->getCameraObject();
   return camera ? S32(camera->getId()) : 0;
}

ConsoleMethod(GameConnection, clearCameraObject, void, 2, 2, "") { object->setCameraObject(nullptr); }

ConsoleMethod(GameConnection, setFirstPerson, void, 3, 3, "") { dAtob(argv[2]); }

// ---- the layer's console functions ---------------------------------------------------------------

namespace
{
/// The results of containerFindFirst, walked by containerFindNext.
struct FindResults
{
   // These pointers are used only within containerFindFirst, until their ids are taken; by the
   // next call they may point at deleted objects.
   DynamicArray<SceneObject*> found;
   /// Kept as ids: an object deleted between two calls is skipped.
   DynamicArray<U32> ids;
   U32 position = 0;
} gFindResults;

const char* nextFound()
{
   while (gFindResults.position < gFindResults.ids.size())
   {
      // The position moves on before the test, so a deleted object is passed once and never tried
      // again. Empty text marks the end.
      const U32 id = gFindResults.ids[gFindResults.position++];
      if (Sim::findObject(id))
         return Con::getReturnBufferf(ReturnBufferSize, "%d", S32(id));
   }
   return "";
}

F32 scanFloat(const char* text) { return F32(dAtof(text)); }
} // namespace

ConsoleFunction(containerFindFirst, const char*, 6, 6, "")
{
   // Base 0 accepts decimal as well as hexadecimal text, so 16384 and 0x4000 give the same mask.
   const U32 mask = U32(std::strtoul(argv[1], nullptr, 0));
   Point3F centre;
   std::sscanf(argv[2], "%g %g %g", &centre.x, &centre.y, &centre.z);
   // The extents are half sizes, measured from the centre: centre 10 with extent 5 covers 5 to 15.
   // Taking absolute values keeps the box's minimum below its maximum for negative input.
   const Point3F extent{std::fabs(scanFloat(argv[3])), std::fabs(scanFloat(argv[4])), std::fabs(scanFloat(argv[5]))};
   // There is one result set for all scripts, so a new search, even one started inside a loop over
   // an earlier one, ends the earlier walk.
   gFindResults.found.clear();
   gFindResults.ids.clear();
   gFindResults.position = 0;
   gServerContainer.findObjects({centre - extent, centre + extent}, mask, Container::findObjectsCollector,
                                &gFindResults.found);
   for (SceneObject* object : gFindResults.found)
      gFindResults.ids.push_back(object->getId());
   return nextFound();
}

ConsoleFunction(containerFindNext, const char*, 1, 1, "") { return nextFound(); }

ConsoleFunction(cleanupCameraPaths, void, 1, 1, "")
{
   gCameraFXManager.clear();
   // The path manager may not exist, while the camera effects can be cleared in any case.
   if (gPathManager)
      gPathManager->clearPaths();
}
