// Finds the catalog VORDANE.VDN in the current directory at start-up and
// names it in the viewer state, or prepares the start-up message saying why
// not. Also the general routines it is built from: the n-th plain file of a
// directory search, splitting a path against a base, and whether a drive is usable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_services.h"

namespace lorvan {

inline constexpr std::string_view kCatalogName = "VORDANE.VDN";
inline constexpr std::string_view kNoFileName = "geen";
inline constexpr std::string_view kNoFileDate = "?\?-?\?-??";  // escaped: no trigraph warnings
inline constexpr std::string_view kNoFilesText =
    "Geen files gevonden in de opgegeven directory van opgegeven filenaam.";

// The separator of this system's paths, and whether they start with a drive.
constexpr char kPathSeparator = kSystemPathSeparator;
constexpr bool kPathDriveLetters = kSystemDriveLetters;

// Fills startDir, searchDir, fileMask, fileName and fileDateText. True when the
// catalog was found; otherwise noFilesMessage or driveMessage is set.
bool LocateCatalog();

// The n-th plain file matching searchDir + fileMask, in directory order: on
// success fileName and fileDateText describe it and ok is true; otherwise ok
// is false and both are left as they were.
void FindNthFile(uint16_t n, bool& ok);

// Splits name into a full directory (ending in the separator) and the rest,
// against the base directory, with this system's paths.
void QualifyPath(const std::string& name, std::string& dir, std::string& mask, const std::string& base);

// The same for paths with the given separator; driveLetters says whether
// they may start with a drive ("C:"), which only then has its own rules.
void QualifyPathWith(const std::string& name, std::string& dir, std::string& mask, const std::string& base,
                     char separator, bool driveLetters);

// Forgets the directory search FindNthFile keeps between its calls.
void ResetCatalogLocation();

// Whether the drive (A = drive 1) has a usable file system. When the two
// letters differ an empty box is shown over rows 4-9 while the drive is asked,
// and the cells under it are put back afterwards.
bool DriveReady(char drive, char currentDrive);

}  // namespace lorvan
