#pragma once

#include <functional>
#include <string>

namespace songlib {

/// The packaged catalog, in the service's state folder; empty on a system whose
/// programs are not packaged (Windows: they live in a folder of their own).
extern const char kPackagedCatalogPath[];

/// What decides where the catalog is.
struct CatalogPlaces {
  std::string dbOption;     ///< --db FILE; empty: not given
  std::string environment;  ///< SONGLIB_DB; empty: not set
  std::string programDir;   ///< folder of the running program; empty: unknown
  bool packagedProgram = false;  ///< the program lives where the package puts it
  std::string packagedCatalog = kPackagedCatalogPath;  ///< empty: no packaged place
};

/// The catalog's path: --db, then SONGLIB_DB, then songlib.db beside the program
/// if it exists, then the packaged catalog if it exists. When neither exists
/// (a library yet to be made), the packaged place for a packaged program (or
/// one whose folder is unknown) and beside the program otherwise. Without a
/// packaged place, beside the program (or in the current folder when the
/// program's folder is unknown).
std::string chooseCatalogPath(const CatalogPlaces& places, const std::function<bool(const std::string&)>& exists);

/// True when the chosen catalog is the packaged one although the program is a
/// copy outside the package and neither --db nor SONGLIB_DB named it: a copy
/// with no catalog of its own then works on the service's library.
bool copyUsesPackagedCatalog(const CatalogPlaces& places, const std::string& chosen);

/// chooseCatalogPath for the running program, with its environment and its
/// files; dbOption as given on its command line. copyUsesPackaged, when given,
/// receives copyUsesPackagedCatalog of the choice.
std::string catalogPathFor(const std::string& dbOption, bool* copyUsesPackaged = nullptr);

}  // namespace songlib
