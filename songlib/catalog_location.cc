/*
 * Works out which catalog file the program uses. catalogPathFor collects the candidates from the
 * command line, the environment and the executable's folder, and hands them to chooseCatalogPath
 * with a test for existing files. That choice depends on nothing but its arguments, so it can be
 * tried without a disk. copyUsesPackagedCatalog then judges the chosen path against the same
 * places.
 */
#include "songlib/catalog_location.h"

#include <filesystem>

#include "core/watcher_places.h"
#include "platform/utf8_program.h"
#include "songlib/catalog.h"
#include "songlib/utf8_path.h"

namespace songlib {

const char kPackagedCatalogPath[] = SONGLIB_PACKAGED_CATALOG;

namespace {

// The folder into which the package puts the programs, where the watcher finds
// its packaged places too.
bool isPackagedProgramDir(const std::filesystem::path& dir) {
  std::string packaged = core::packagedProgramDir();
  // The packaged folder's text ends with a slash and a parent path's does not, so one is added
  // before comparing.
  return !packaged.empty() && utf8Text(dir) + "/" == packaged;
}

}  // namespace

std::string chooseCatalogPath(const CatalogPlaces& places, const std::function<bool(const std::string&)>& exists) {
  if (!places.dbOption.empty()) return places.dbOption;
  if (!places.environment.empty()) return places.environment;
  std::string beside;
  if (!places.programDir.empty()) beside = utf8Join(places.programDir, kCatalogFileName);
  if (!beside.empty() && exists(beside)) return beside;
  const std::string& packaged = places.packagedCatalog;
  if (packaged.empty()) return beside.empty() ? std::string(kCatalogFileName) : beside;
  if (exists(packaged)) return packaged;
  // The condition is the whole of packagedProgram || beside.empty(), as || binds tighter than the
  // question mark.
  return places.packagedProgram || beside.empty() ? packaged : beside;
}

bool copyUsesPackagedCatalog(const CatalogPlaces& places, const std::string& chosen) {
  return !places.packagedProgram && places.dbOption.empty() && places.environment.empty() &&
         !places.packagedCatalog.empty() && chosen == places.packagedCatalog;
}

std::string catalogPathFor(const std::string& dbOption, bool* copyUsesPackaged) {
  CatalogPlaces places;
  places.dbOption = dbOption;
  platform::utf8Environment("SONGLIB_DB", &places.environment);
  std::string exe = platform::utf8ExecutablePath();
  if (!exe.empty()) {
    std::filesystem::path dir = utf8Path(exe).parent_path();
    places.programDir = utf8Text(dir);
    places.packagedProgram = isPackagedProgramDir(dir);
  }
  std::string chosen = chooseCatalogPath(places, [](const std::string& path) {
    std::error_code ignored;
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    return std::filesystem::exists(utf8Path(path), ignored);
  });
  if (copyUsesPackaged) *copyUsesPackaged = copyUsesPackagedCatalog(places, chosen);
  return chosen;
}

}  // namespace songlib
