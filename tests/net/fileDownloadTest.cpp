// File download over a local pair: chunking, missing files, the switches,
// the size and path rules on both ends, and damaged transfers.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "connectionTestSupport.h"
#include "net/fileDownload.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

using namespace connectionTest;

namespace
{
/// A client end that receives ghosts (so it takes download messages) and
/// counts finished download steps.
class DownloadConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   U32 segmentsComplete = 0;
   std::vector<U32> messages;
   void fileDownloadSegmentComplete() override { segmentsComplete++; }
   void handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount) override
   {
      // The message is noted before the base class handles it, so messages that the base class
      // refuses are counted as well.
      messages.push_back(message);
      Parent::handleConnectionMessage(message, sequence, ghostCount);
   }
   DECLARE_CONOBJECT(DownloadConnection);
};
} // namespace
IMPLEMENT_CONOBJECT(DownloadConnection);
IMPLEMENT_REMOTE_CREATION(DownloadConnection);

namespace
{
std::vector<std::vector<std::string>> gProgress;

// Skips argv[0], the command's name, and keeps the three arguments: the file, the bytes received
// so far and the full size.
void recordProgress(SimObject*, S32 argc, const char** argv) { gProgress.emplace_back(argv + 1, argv + argc); }

class FileDownloadTest : public ConnectionTest
{
protected:
   DownloadConnection* client = nullptr;
   NetConnection* server = nullptr;
   /// A folder of game data under the working folder, named after this process.
   std::string folder = "net_download_" + std::to_string(getpid());

   void SetUp() override
   {
      DownloadConnection* made = new DownloadConnection;
      ASSERT_TRUE(made->registerObject());
      // connectLocal returns an error text, empty on success. client is set only after this, so it
      // stays null if the setup stops here.
      ASSERT_STREQ(made->connectLocal(), "");
      client = made;
      // Without this the client would refuse every download message with "Invalid packet.", as the
      // last test shows for the server end.
      client->setReceivesGhosts(true);
      server = NetConnection::getLocalClientConnection();
      gProgress.clear();
      Con::addCommand(nullptr, "onFileChunkReceived", recordProgress, "", 4, 4);
   }
   void TearDown() override
   {
      // remove_all does not fail on a path that does not exist, so tests that never wrote or
      // downloaded anything can share this cleanup.
      std::filesystem::remove_all(workPath(folder));
      std::filesystem::remove_all(userPath(folder));
      std::filesystem::remove_all(userPath("downloads"));
      // Console variables outlive the fixture, so a switch left on would stop the downloads of
      // later tests.
      Con::setVariable("$NetConnection::neverUploadFiles", "");
      Con::setVariable("$NetConnection::neverDownloadFiles", "");
      ConnectionTest::TearDown();
   }

   static std::string workPath(const std::string& name)
   {
      return std::string(Platform::getCurrentDirectory()) + "/" + name;
   }
   static std::string userPath(const std::string& name)
   {
      return std::string(Platform::getUserDataDirectory()) + "/" + name;
   }
   /// A data file of size bytes (byte i is i * 7) under the folder; its relative name.
   std::string dataFile(const std::string& name, U32 size)
   {
      std::vector<U8> bytes(size);
      // The value wraps at 256: byte 37 is 259 - 256 = 3. The chunks at bytes 0, 63 and 126 start
      // with 0, 185 and 114, so a chunk that is lost, repeated or out of place shows up in the
      // comparison.
      for (U32 i = 0; i < size; i++)
         bytes[i] = U8(i * 7);
      const std::string relative = folder + "/" + name;
      EXPECT_TRUE(testSupport::writeFile(workPath(relative), bytes));
      return relative;
   }
   static std::vector<U8> expectedBytes(U32 size)
   {
      std::vector<U8> bytes(size);
      for (U32 i = 0; i < size; i++)
         bytes[i] = U8(i * 7);
      return bytes;
   }
   std::vector<U8> downloaded(const std::string& relative)
   {
      return testSupport::readFile(userPath("downloads/local/" + relative));
   }
   // Replaces the client's list, starts the request by hand and lets the packets flow. The number
   // of frames must be enough for the request, the chunks and the closing message to arrive.
   void fetch(const std::vector<std::string>& names, int frames = 10)
   {
      client->getMissingFiles() = names;
      client->sendNextFileDownloadRequest();
      testSupport::exchangePackets(frames);
   }
};

TEST_F(FileDownloadTest, AFileTravelsIn63ByteChunksAndAMissingOneIsSkipped)
{
   const std::string missing = folder + "/missing.bin";
   const std::string first = dataFile("first.bin", 130);
   const std::string second = dataFile("second.bin", 63);
   fetch({missing, first, second});

   EXPECT_TRUE(console.mentions("No such file '" + missing + "'."));
   EXPECT_TRUE(console.mentions("Sending file '" + first + "'."));
   EXPECT_TRUE(console.mentions("Saving file " + first + "."));
   EXPECT_TRUE(console.mentions("Saving file " + second + "."));
   // 130 bytes: 63, 63 and the last 4 (which completes the file).
   const std::vector<std::vector<std::string>> progress = {{first, "63", "130"}, {first, "126", "130"}};
   EXPECT_EQ(gProgress, progress) << "the 63-byte file completes with its one chunk";
   EXPECT_EQ(downloaded(first), expectedBytes(130));
   EXPECT_EQ(downloaded(second), expectedBytes(63));
   EXPECT_TRUE(client->getMissingFiles().empty());
   EXPECT_EQ(client->getFilesDownloaded(), 2u);
   EXPECT_EQ(client->segmentsComplete, 1u);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "");
}

TEST_F(FileDownloadTest, AnEmptyFileIsSavedWithoutAChunk)
{
   const std::string empty = dataFile("empty.bin", 0);
   fetch({empty});
   // Checks for the file itself, because its contents would be an empty vector, which is also what
   // the other tests take as a sign that nothing was saved.
   EXPECT_TRUE(std::filesystem::exists(userPath("downloads/local/" + empty)));
   EXPECT_EQ(client->segmentsComplete, 1u);
}

TEST_F(FileDownloadTest, AnEmptyRequestIsAnsweredWithTheNextStepOnly)
{
   server->getMissingFiles().clear();
   // The event is posted directly, past sendNextFileDownloadRequest, so that a request without
   // names really goes out.
   client->postNetEvent(new FileDownloadRequestEvent(std::vector<std::string>{}));
   testSupport::exchangePackets(4);
   EXPECT_EQ(client->messages, std::vector<U32>{NetConnection::SendNextDownloadRequest});
   EXPECT_FALSE(console.mentions("Sending file"));
}

TEST_F(FileDownloadTest, TheSwitchesStopEitherEnd)
{
   const std::string file = dataFile("file.bin", 10);
   Con::setVariable("$NetConnection::neverUploadFiles", "1");
   const std::string other = dataFile("other.bin", 10);
   fetch({file, other});
   EXPECT_FALSE(console.mentions("Sending file"));
   // One answer per name and one for the request: the client moves on once.
   EXPECT_EQ(client->messages.size(), 3u);
   EXPECT_EQ(client->segmentsComplete, 1u);
   EXPECT_EQ(console.count("Sending request for file"), 2u) << "asked once";
   Con::setVariable("$NetConnection::neverUploadFiles", "");

   // The first half logged two request lines, which would make the check for none below fail.
   console.clear();
   Con::setVariable("$NetConnection::neverDownloadFiles", "1");
   fetch({file});
   EXPECT_FALSE(console.mentions("Sending request for file"));
   // The counter runs on from the first half, so 2 means one more step. A client that may not
   // download still finishes the step instead of waiting.
   EXPECT_EQ(client->segmentsComplete, 2u);
   EXPECT_TRUE(downloaded(file).empty());
}

TEST_F(FileDownloadTest, TheServerSendsOnlyGameDataFiles)
{
   const std::string good = dataFile("data.png", 5);
   dataFile("prefs.cs", 5);
   EXPECT_TRUE(testSupport::writeFile(userPath(folder + "/mine.txt"), std::string("player's own")));
   // Each name breaks a path rule: absolute, leading out of the folder, a backslash, a drive
   // letter, empty, an empty part, or a slash at the end. They must be refused by their form,
   // whether or not such a file exists.
   const char* const refused[] = {"/etc/passwd", "../secret.txt", "a/../../b", "a\\b.png", "c:/x.png", "", "a//b",
                                  "dir/"};
   for (const char* name : refused)
      EXPECT_EQ(FileDownload::openServedFile(name), nullptr) << name;
   // prefs.cs exists but is refused by name, mine.txt exists only in the user data folder,
   // absent.png does not exist, and the last name is a folder.
   for (const std::string& name : {folder + "/prefs.cs", folder + "/mine.txt", folder + "/absent.png", folder})
      EXPECT_EQ(FileDownload::openServedFile(name.c_str()), nullptr) << name;
   Stream* stream = FileDownload::openServedFile(good.c_str());
   ASSERT_NE(stream, nullptr);
   EXPECT_EQ(stream->getStreamSize(), 5u);
   // The caller owns the stream that openServedFile returns.
   delete stream;

   // A refused request is answered like a missing file.
   const std::string prefs = folder + "/prefs.cs";
   client->getMissingFiles() = {prefs};
   // Posted by hand, because the client's own request step refuses script names before they are
   // sent. Only this way does the server's check get to answer.
   client->postNetEvent(new FileDownloadRequestEvent(client->getMissingFiles()));
   testSupport::exchangePackets(4);
   EXPECT_TRUE(console.mentions("No such file '" + folder + "/prefs.cs'."));
   EXPECT_TRUE(downloaded(folder + "/prefs.cs").empty());
}

TEST_F(FileDownloadTest, TheClientNeverFetchesWhatWouldRunAsScript)
{
   // The extension of saved games comes from this variable, so "game.sav" is refused only while it
   // is set. It is cleared again after the table.
   Con::setVariable("$QUORL::SaveGame::extension", "sav");
   struct Case
   {
      const char* name;
      bool allowed;
   };
   const Case cases[] = {
      {"art/a.png", true},     {"a.png.txt", true},   {"shapes/b.dts", true}, {"a.cs", false},
      {"A.CS", false},         {"a.cs.dso", false},   {"ui/main.gui", false}, {"ui/main.gui.dso", false},
      {"levels/m.mis", false}, {"code.bas", false},   {"game.sav", false},    {"x/prefs.cs", false},
      {"../a.png", false},     {"/tmp/a.png", false}, {"a\\b.png", false},
   };
   // The last extension decides, so "a.png.txt" passes, while upper case and a compiled ".dso"
   // ending do not get a script through. Paths that leave the download folder are refused as well.
   for (const Case& c : cases)
      EXPECT_EQ(FileDownload::isDownloadable(c.name), c.allowed) << c.name;
   Con::setVariable("$QUORL::SaveGame::extension", "");

   // The file really exists on the server's side, so the empty result below comes from the
   // client's refusal and not from a missing file.
   const std::string script = dataFile("run.cs", 20);
   fetch({script});
   EXPECT_TRUE(console.mentions("Refusing to download '" + script + "'."));
   EXPECT_FALSE(console.mentions("Sending request for file"));
   EXPECT_TRUE(downloaded(script).empty());
}

TEST_F(FileDownloadTest, DamagedTransfersStopWithAnError)
{
   struct Case
   {
      const char* what;
      std::function<void(NetConnection*)> run;
      const char* error;
   };
   const U8 bytes[63] = {};
   const Case cases[] = {
      {"a size above the limit",
       [](NetConnection* c) { c->handleConnectionMessage(NetConnection::FileDownloadSizeMessage, 0x7FFFFFFF, 0); },
       "File from server is too large."},
      {"a chunk past the announced size",
       [&](NetConnection* c) {
          c->handleConnectionMessage(NetConnection::FileDownloadSizeMessage, 70, 0);
          c->chunkReceived(bytes, 63);
          c->chunkReceived(bytes, 8);
       },
       "Invalid file chunk from server."},
      {"a chunk after an empty one, without a new size",
       [&](NetConnection* c) {
          c->handleConnectionMessage(NetConnection::FileDownloadSizeMessage, 200, 0);
          c->chunkReceived(bytes, 63);
          // An empty chunk ends the file early, at 63 of 200 bytes. The announced size is used up
          // with it, so the 10 bytes that follow belong to no file and are refused.
          c->chunkReceived(bytes, 0);
          c->chunkReceived(bytes, 10);
       },
       "Invalid file chunk from server."},
   };
   for (const Case& c : cases)
   {
      // The cases share one client, so each starts with a fresh list. Two names are given so that
      // one is still wanted after the first file has ended.
      client->getMissingFiles() = {"a.png", "b.png"};
      NetConnection::clearLastError();
      c.run(client);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), c.error) << c.what;
   }

   // Nothing was asked for: nothing is taken.
   client->getMissingFiles().clear();
   for (U32 length : {0u, 5u})
   {
      NetConnection::clearLastError();
      client->chunkReceived(bytes, length);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), "Invalid file chunk from server.") << length;
   }
   NetConnection::clearLastError();
   // The size of 10 is acceptable in itself, so the error can only come from the empty list.
   client->handleConnectionMessage(NetConnection::FileDownloadSizeMessage, 10, 0);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "Invalid file chunk from server.");

   // Download messages reach only an end that receives ghosts.
   for (U32 message : {NetConnection::SendNextDownloadRequest, NetConnection::FileDownloadSizeMessage})
   {
      NetConnection::clearLastError();
      // The server end was never set to receive ghosts, so the two messages that the client
      // accepts are refused here.
      server->handleConnectionMessage(message, 10, 0);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), "Invalid packet.") << message;
   }
}
} // namespace
