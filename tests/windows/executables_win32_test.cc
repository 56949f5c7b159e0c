// The four programs as Windows sees them before it runs them: the headers say
// Windows 7 or later, each carries its manifest (its own rights, Windows 7 to
// 11, common controls 6, and for the two with windows each monitor's DPI) and
// a version block with the project's version.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one program is expected to show. The tests open the file at path, and compare the other
// fields with its manifest and version block.
struct Program {
  const char* path;
  const char* name;
  // Decides whether the manifest must declare the per-monitor DPI settings or must not have both
  // of them.
  bool hasWindows;
  const char* description;
};

// The paths are macros set by the build. A name is given without ".exe", which the version test
// adds; the description must equal the FileDescription text exactly.
const Program kPrograms[] = {
    {SENTREL_PROGRAM, "sentrel", true, "sentrel"},
    {VORBLEND_PROGRAM, "Vorblend", true, "Creates a playlist using songlib"},
    {SONGLIB_PROGRAM, "songlib", false, "songlib: the music library and mixer of sentrel"},
    {SONGLIB_WATCH_PROGRAM, "songlib-watch", false,
     "songlib-watch: starts the library watch of sentrel without a window"},
};

// The program loaded as a file of resources, not to be run.
class LoadedProgram {
 public:
  // Loaded as data, the program's code does not run and its DLLs are not loaded, but its resources
  // can be found. module_ is null when the load fails.
  explicit LoadedProgram(const char* path)
      : module_(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~LoadedProgram() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// Returns a copy, because the resource's memory belongs to the module and goes with it. The text
// has no closing null, so its length comes from SizeofResource. Empty when there is no such
// resource.
std::string manifestOf(HMODULE module) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  if (found == nullptr) return std::string();
  const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
  return std::string(text, SizeofResource(module, found));
}

// Reads at most the first 4096 bytes, where the headers are expected. A file that cannot be opened
// or read gives an empty vector, which the caller's size check turns into a test failure.
std::vector<char> fileBytes(const char* path) {
  std::vector<char> bytes;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(4096);
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  bytes.resize(read);
  CloseHandle(file);
  return bytes;
}

class EachProgram : public testing::TestWithParam<Program> {};

TEST_P(EachProgram, HeadersSayWindows7OrLater) {
  std::vector<char> bytes = fileBytes(GetParam().path);
  ASSERT_GE(bytes.size(), sizeof(IMAGE_DOS_HEADER));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
  // The new headers start at e_lfanew and must lie wholly within the bytes read: with an offset of
  // 128 and a structure of 248 bytes, at least 376 are needed.
  ASSERT_LE(static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32), bytes.size());
  // The 32-bit layout serves for 64-bit programs too: the version fields lie at the same offsets
  // in both, since the wider ImageBase takes the room of BaseOfData.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
  // Windows 7 is version 6.1. The loader refuses a program that asks for a later subsystem version
  // than the system has, so exactly 6.1 lets it start there.
  EXPECT_EQ(6, nt->OptionalHeader.MajorOperatingSystemVersion);
  EXPECT_EQ(1, nt->OptionalHeader.MinorOperatingSystemVersion);
  EXPECT_EQ(6, nt->OptionalHeader.MajorSubsystemVersion);
  EXPECT_EQ(1, nt->OptionalHeader.MinorSubsystemVersion);
}

TEST_P(EachProgram, CarriesItsManifest) {
  LoadedProgram program(GetParam().path);
  // Must stop the test here: with a null module FindResourceA would search the test program itself
  // and might find the wrong manifest.
  ASSERT_NE(nullptr, program.get()) << GetParam().path;
  std::string manifest = manifestOf(program.get());
  ASSERT_FALSE(manifest.empty()) << GetParam().name << " has no manifest";
  // Plain text searches, so the spelling, the quotes and the order of attributes in the manifest
  // must match these parts.
  for (const char* part : {
           "name=\"Sentrel.", "requestedExecutionLevel level=\"asInvoker\"",
           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // Windows 8
           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // Windows 8.1
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and 11
           "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
       }) {
    EXPECT_NE(std::string::npos, manifest.find(part)) << GetParam().name << ": " << part;
  }
  // Both the newer and the older form of the DPI setting must be there; one alone counts as false,
  // and so fails a program with windows.
  bool perMonitor = manifest.find(">PerMonitorV2, PerMonitor<") != std::string::npos &&
                    manifest.find(">true/pm<") != std::string::npos;
  EXPECT_EQ(GetParam().hasWindows, perMonitor) << GetParam().name;
  // Never the UTF-8 code page: the players' names are in the PC's own.
  EXPECT_EQ(std::string::npos, manifest.find("activeCodePage"));
}

TEST_P(EachProgram, CarriesTheProjectsVersion) {
  DWORD size = GetFileVersionInfoSizeA(GetParam().path, nullptr);
  ASSERT_GT(size, 0u) << GetParam().name << " has no version block";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(GetParam().path, 0, size, block.data()));
  // Looks up one text of the version block. The pointer it gets leads into block, so the text is
  // copied; a missing entry gives an empty text, which then fails the comparison below.
  auto text = [&](const char* name) {
    char* value = nullptr;
    UINT chars = 0;
    // The eight digits name the language and code page of the string table. The programs'
    // resources must use the same ones, or no text is found.
    std::string query = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars)) return std::string();
    return std::string(value);
  };
  EXPECT_EQ(PROJECT_VERSION, text("FileVersion"));
  EXPECT_EQ(PROJECT_VERSION, text("ProductVersion"));
  EXPECT_EQ("Sentrel", text("ProductName"));
  EXPECT_EQ(GetParam().description, text("FileDescription"));
  EXPECT_EQ(std::string(GetParam().name) + ".exe", text("OriginalFilename"));
}

// Runs each of the three tests once for each program, twelve in all. The names made here must
// differ from one another, as GoogleTest refuses duplicates: "songlib-watch" becomes
// "songlib_watch".
INSTANTIATE_TEST_SUITE_P(Programs, EachProgram, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;  // test names take no '-'
                           return name;
                         });

}  // namespace
