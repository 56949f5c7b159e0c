// Writes an Ogg Vorbis file again with its headers repeated before the audio, a
// stream FFmpeg refuses and libvorbisfile plays (testing/ogg_pages.h), for the
// tests that compare the programs of two systems on it:
//   ogg_refused IN.ogg OUT.ogg   exits 0, or 1 when IN cannot be read or OUT written

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "testing/ogg_pages.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ogg_refused IN.ogg OUT.ogg\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string ogg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::cerr << "ogg_refused: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << testing_support::ogg_pages::withRepeatedHeaders(ogg);
  if (!out.flush()) {
    std::cerr << "ogg_refused: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
