// Test set-up for code that reads and writes files: every test program that
// includes this runs with HOME and the working directory inside one fresh
// temporary folder (the engine captures both on first use, so they are set
// before any test runs), removed again at exit.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fileTestRoots
{
inline std::filesystem::path& base()
{
   static std::filesystem::path path;
   return path;
}
inline std::filesystem::path home() { return base() / "home"; }
inline std::filesystem::path work() { return base() / "work"; }
inline std::filesystem::path userFolder() { return home() / ".VelmoraGames" / "DunmarshEp1"; }

inline void writeFile(const std::filesystem::path& path, const std::string& content)
{
   std::filesystem::create_directories(path.parent_path());
   std::ofstream out(path, std::ios::binary);
   out << content;
}

inline std::string readFile(const std::filesystem::path& path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Empties both roots (the user folder's own path is left in place).
inline void clearRoots()
{
   for (const auto& root : {userFolder(), work()})
   {
      std::filesystem::create_directories(root);
      for (const auto& entry : std::filesystem::directory_iterator(root))
         std::filesystem::remove_all(entry.path());
   }
}

class Environment : public ::testing::Environment
{
public:
   void SetUp() override
   {
      char pattern[] = "/tmp/engine-files-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      base() = pattern;
      std::filesystem::create_directories(userFolder());
      std::filesystem::create_directories(work());
      setenv("HOME", home().c_str(), 1);
      ASSERT_EQ(chdir(work().c_str()), 0);
   }
   void TearDown() override
   {
      if (chdir("/") == 0)
         std::filesystem::remove_all(base());
   }
};

inline ::testing::Environment* const installed = ::testing::AddGlobalTestEnvironment(new Environment);

/// Fixture base: fresh, empty roots for every test.
class Test : public ::testing::Test
{
protected:
   void SetUp() override { clearRoots(); }
};
} // namespace fileTestRoots
