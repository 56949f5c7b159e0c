#include "platform/paths.h"

namespace platform {

const char kPathSeparator = '/';

const char kDefaultBaseMonitorDir[] = "/srv/ATCommand";
const char kDefaultPlaylistOutputFilename[] = "/srv/ATCommand/Auto Generated Playlist.m3u";
const char kDefaultPlaylistGeneratorFilename[] = "Vorblend";

}  // namespace platform
