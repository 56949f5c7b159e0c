// A name server for the end-to-end tests that takes every question and never
// answers, as a name server behind a lost link does: a lookup through it waits for
// the resolver's own time limits.
//   silent_name_server ADDRESS PORT READY-FILE
// Writes READY-FILE once it listens; ends on SIGTERM or SIGINT.
#include <arpa/inet.h>   // inet_pton(), htons()
#include <netinet/in.h>  // sockaddr_in
#include <sys/socket.h>  // socket(), bind(), recv()
#include <unistd.h>      // close()

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: silent_name_server ADDRESS PORT READY-FILE\n");
    return 2;
  }
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[2])));
  if (inet_pton(AF_INET, argv[1], &where.sin_addr) != 1) {
    std::fprintf(stderr, "silent_name_server: %s is no IPv4 address\n", argv[1]);
    return 2;
  }
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    std::fprintf(stderr, "silent_name_server: cannot listen on %s port %s: %s\n", argv[1], argv[2],
                 std::strerror(errno));
    return 1;
  }
  std::ofstream(argv[3]) << "ready\n";
  char question[4096];
  for (;;) {
    if (recv(fd, question, sizeof question, 0) < 0 && errno != EINTR) break;
  }
  close(fd);
  return 1;
}
