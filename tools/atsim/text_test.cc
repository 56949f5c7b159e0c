/*
 * Checks the text handling of atsim: query and Base64 decoding, UNC paths, playlist entries,
 * command-line options and HTTP requests. Most tests run a table of inputs through one function
 * and print the input when a case fails, so a new case usually needs just one more row. They work
 * on strings in memory and need neither a server nor files on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/atsim/http_server.h"
#include "tools/atsim/options.h"
#include "tools/atsim/playlist.h"
#include "tools/atsim/query.h"
#include "tools/atsim/unc_path.h"

namespace atsim {
namespace {

TEST(FormDecode, TakesPlusAsBlankAndPercentAsByte) {
  // The text with a zero byte is built with its length, 3, since a plain literal would end at that
  // byte. The last rows cover a "%" with no digits after it, with two characters that are not
  // hexadecimal, and with a single digit.
  struct Case {
    const char* encoded;
    std::string text;
  } cases[] = {
      {"Choose+a+song", "Choose a song"},
      {"instant%2Dmix+playlist+from%2E", "instant-mix playlist from."},
      {"%5c%5CPC%5Cmusic", "\\\\PC\\music"},
      {"%E9%00x", std::string("\xE9\0x", 3)},
      {"100%", "100%"},
      {"%zz%4", "%zz%4"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(formDecode(c.encoded), c.text) << c.encoded;
}

TEST(ParseQuery, SplitsDecodesAndKeepsTheFirstOfARepeatedName) {
  // "LINE2" is looked up below in lower case, and its "%26" must come out as a value rather than
  // split the query. The second "line1" must not replace the first.
  auto query = parseQuery("line1=a+b&LINE2=%26&timeout=-5&line1=second&empty=&flag");
  EXPECT_EQ(query["line1"], "a b");
  EXPECT_EQ(query["line2"], "&");
  EXPECT_EQ(query["timeout"], "-5");
  EXPECT_EQ(query["empty"], "");
  // count tells a present name from a missing one; operator[] would insert the missing name with
  // an empty value.
  EXPECT_EQ(query.count("flag"), 1u);
  EXPECT_TRUE(parseQuery("").empty());
}

TEST(Base64Decode, DecodesStandardTextAndRefusesAnythingElse) {
  // The good rows end in no, two and one "=", and the empty text decodes to no bytes. The bad rows
  // have a length that is no multiple of four, "=" too early in the group, or a character outside
  // the alphabet.
  struct Case {
    const char* text;
    bool good;
    std::string bytes;
  } cases[] = {
      {"OnB3", true, ":pw"},
      {"QWxhZGRpbjpvcGVuIHNlc2FtZQ==", true, "Aladdin:open sesame"},
      {"Zm8=", true, "fo"},
      {"", true, ""},
      {"Zm8", false, ""},
      {"Z=8=", false, ""},
      {"Zm8*", false, ""},
      {"====", false, ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    EXPECT_EQ(base64Decode(c.text, &bytes), c.good) << c.text;
    // After a refusal the content of bytes is not part of the result, so it is compared for good
    // text only.
    if (c.good) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

TEST(UncPath, NormalizesSeparatorsDotsAndParents) {
  // In the fourth row both ".." components are dropped, because only the host and share are left
  // to take back. The last row shows that a relative path gains no leading backslashes.
  struct Case {
    const char* path;
    const char* normal;
  } cases[] = {
      {"\\\\PC\\music\\Rock\\Song.mp3", "\\\\PC\\music\\Rock\\Song.mp3"},
      {"//PC/music/Rock/Song.mp3", "\\\\PC\\music\\Rock\\Song.mp3"},
      {"\\\\PC\\music\\.\\Rock\\..\\Pop\\\\a.mp3", "\\\\PC\\music\\Pop\\a.mp3"},
      {"\\\\PC\\music\\..\\..\\a.mp3", "\\\\PC\\music\\a.mp3"},
      {"Rock\\a.mp3", "Rock\\a.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalizeUnc(c.path), c.normal) << c.path;
  EXPECT_EQ(uncFolder("\\\\PC\\music\\a.mp3"), "\\\\PC\\music");
  EXPECT_EQ(uncBaseName("\\\\PC\\music\\a.mp3"), "a.mp3");
  EXPECT_EQ(uncBaseName("a.mp3"), "a.mp3");
  EXPECT_TRUE(hasExtension("List.M3U", ".m3u"));
  // The name is shorter than the extension, which must give false rather than a substring position
  // below zero.
  EXPECT_FALSE(hasExtension("m3u", ".m3u"));
}

TEST(PlaylistEntries, ResolvesUncAndRelativeEntriesAndSkipsComments) {
  // Relative entries are expected below this playlist's own folder, so "..\shared.mp3" lands one
  // level up, directly in the share. Its name contains blanks, as does one entry, so blanks inside
  // a path must survive.
  const std::string playlist = "\\\\PC\\ATCommand\\127.0.0.2\\!Generate Playlist Based on Song.m3u";
  // The second row starts with a UTF-8 byte order mark, which must not hide the "#" of the first
  // comment. It also holds an empty line and an entry with blanks around it. An entry with a drive
  // letter counts as absolute and stays unchanged.
  struct Case {
    std::string content;
    std::vector<std::string> entries;
  } cases[] = {
      {"please wait.wav\r\n", {"\\\\PC\\ATCommand\\127.0.0.2\\please wait.wav"}},
      {"\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,x\n\\\\PC\\music\\Rock\\Song.mp3\n\n  ..\\shared.mp3  \n",
       {"\\\\PC\\music\\Rock\\Song.mp3", "\\\\PC\\ATCommand\\shared.mp3"}},
      {"sub/dir/a.mp3\nC:\\music\\b.mp3", {"\\\\PC\\ATCommand\\127.0.0.2\\sub\\dir\\a.mp3", "C:\\music\\b.mp3"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(playlistEntries(c.content, playlist), c.entries) << c.content;
}

TEST(ParseOptions, ReadsEveryOptionAndRefusesBadOnes) {
  Options options;
  std::string error;
  // ASSERT stops the test here on failure, as the checks below would then only compare unfilled
  // options.
  ASSERT_TRUE(parseOptions({"--address", "127.0.0.2", "--port", "8080", "--password", "pw", "--share",
                            "\\\\PC\\music=/m", "--share", "\\\\PC\\ATCommand=/b", "--control-port", "0", "--name",
                            "Kitchen", "--ready-file", "/tmp/r"},
                           &options, &error))
      << error;
  EXPECT_EQ(options.address, "127.0.0.2");
  EXPECT_EQ(options.port, 8080);
  EXPECT_EQ(options.password, "pw");
  EXPECT_EQ(options.shares, (std::vector<std::string>{"\\\\PC\\music=/m", "\\\\PC\\ATCommand=/b"}));
  EXPECT_EQ(options.controlPort, 0);
  EXPECT_EQ(options.name, "Kitchen");
  EXPECT_EQ(options.readyFile, "/tmp/r");

  // In turn: a port one above the largest 16-bit number, a port with a letter in it, an option
  // lacking its value, an unknown option and a word that is no option.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--port", "65536"}, {"--port", "8o"}, {"--port"}, {"--colour", "red"}, {"stray"}}) {
    Options ignored;
    EXPECT_FALSE(parseOptions(bad, &ignored, &error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
  Options help;
  EXPECT_TRUE(parseOptions({"--help"}, &help, &error));
  EXPECT_TRUE(help.help);
}

TEST(ParseRequest, TakesMethodPathQueryAndHeaders) {
  HttpRequest request;
  // The query holds a blank, so the target cannot simply end at the second blank of the request
  // line. The query is expected undecoded, header names in lower case and header values without
  // the blanks around them.
  const std::string raw =
      "GET /apicmd.asp?cmd=a b&c HTTP/1.0\r\nAccept: */*\r\nAuthorization:  Basic OnB3 \r\n\r\n";
  ASSERT_TRUE(parseRequest(raw, &request));
  EXPECT_EQ(request.raw, raw);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "/apicmd.asp");
  EXPECT_EQ(request.query, "cmd=a b&c");
  EXPECT_EQ(request.headers["authorization"], "Basic OnB3");
  EXPECT_EQ(request.headers["accept"], "*/*");
  HttpRequest bad;
  EXPECT_FALSE(parseRequest("hello\r\n\r\n", &bad));
  EXPECT_FALSE(parseRequest("", &bad));
}

}  // namespace
}  // namespace atsim
