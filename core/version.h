#pragma once

namespace core {

/// The version of the programs, as the build names it ("1.0.0.1").
extern const char kVersion[];
/// The date and time of the commit the programs are built from, in UTC (or what
/// SOURCE_DATE_EPOCH gave the build): "Jul 17 2003" with the day blank-padded,
/// and "12:08:18". The same sources give the same texts.
extern const char kBuildDate[];
extern const char kBuildTime[];

}  // namespace core
