// The directory search returns plain files only for the attributes asked
// here (read-only and archive), so hidden files, directories, FIFOs and the
// like never count as the catalog or as the file shown in its place.
#include "shell/catalog_location.h"

#include "platform/console.h"
#include "platform/dos_directory.h"
#include "screenkit/frames.h"
#include "screenkit/saved_screen.h"
#include "screenkit/video.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

constexpr uint8_t kPlainFileRequest = kAttrReadOnly | kAttrArchive;

// FindNthFile's own search state.
SearchRecord nthFileSearch;

// What the title shows for a time that has no date, as the open of the file
// shows it: the directory search gives such an entry the packed time 0.
constexpr char kUnknownFileDate[] = "?\?-?\?-?\?\?\?";

// A packed date whose month or day is 0 names no day at all.
std::string DirectoryDateText(PackedDateTime time) {
    const uint32_t date = time >> 16;
    const uint32_t month = (date >> 5) & 0x0F;
    const uint32_t day = date & 0x1F;
    if (month == 0 || day == 0) return kUnknownFileDate;
    return FormatFileDate(time);
}

char UpperCaseLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Frame and blank inside, drawn in TextAttribute with its intensity bit set.
void ShowDriveBox() {
    SaveBoxArea();
    SetIntensity();
    DrawFrame(1, 4, 50, 9, 0);
    SetTextWindow(2, 5, 49, 8);
    ClearWindow();
    SetScreenWindow();
    ClearIntensity();
    MoveCursor(2, 5);
}

}  // namespace

void ResetCatalogLocation() { nthFileSearch = SearchRecord{}; }

void QualifyPathWith(const std::string& name, std::string& dir, std::string& mask, const std::string& base,
                     char separator, bool driveLetters) {
    std::string b = base;
    if (b.empty() || b.back() != separator) b += separator;

    std::string d;
    const size_t lastSeparator = name.rfind(separator);
    if (lastSeparator != std::string::npos) {
        d = name.substr(0, lastSeparator + 1);
    } else if (driveLetters && name.find(':') == 1) {
        d = name.substr(0, 2);
    }
    mask = name.substr(d.size());

    const bool hasDrive = driveLetters && d.size() >= 2 && d[1] == ':';
    if (d.empty()) {
        dir = b;
    } else if (d[0] == separator) {
        // The base's drive in front; without drive letters the path is absolute.
        dir = (driveLetters ? b.substr(0, 2) : std::string()) + d;
    } else if (hasDrive && d.size() == 2) {
        dir = d + separator;  // the root of that drive
    } else if (hasDrive && d[2] != separator) {
        dir = d.substr(0, 2) + separator + d.substr(2);  // counted from that drive's root
    } else if (hasDrive) {
        dir = d;
    } else {
        dir = b + d;  // relative to the base
    }
}

void QualifyPath(const std::string& name, std::string& dir, std::string& mask, const std::string& base) {
    QualifyPathWith(name, dir, mask, base, kPathSeparator, kPathDriveLetters);
}

bool DriveReady(char drive, char currentDrive) {
    drive = UpperCaseLetter(drive);
    currentDrive = UpperCaseLetter(currentDrive);
    const bool otherDrive = drive != currentDrive;
    if (otherDrive) ShowDriveBox();
    const int64_t free = DriveFreeSpace(static_cast<uint8_t>(drive) - 64);
    if (otherDrive) RestoreBoxArea();
    return free >= 0;
}

void FindNthFile(uint16_t n, bool& ok) {
    ok = false;
    unsigned count = 0;
    FindFirst(viewer.searchDir + viewer.fileMask, kPlainFileRequest, nthFileSearch);
    while (DosError == 0 && count < n) {
        if (nthFileSearch.attribute != kAttrDirectory && nthFileSearch.attribute != kAttrVolumeLabel) ++count;
        if (count < n) FindNext(nthFileSearch);
    }
    if (count == n && DosError == 0) {
        viewer.fileName = nthFileSearch.name;
        viewer.fileDateText = DirectoryDateText(nthFileSearch.time);
        ok = true;
    }
}

bool LocateCatalog() {
    viewer.fileName = kNoFileName;
    viewer.fileDateText = kNoFileDate;
    CurrentDirectory(0, viewer.startDir);
    if (viewer.startDir.empty() || viewer.startDir.back() != kPathSeparator) viewer.startDir += kPathSeparator;
    QualifyPath(std::string(kCatalogName), viewer.searchDir, viewer.fileMask, viewer.startDir);

    const char drive = viewer.searchDir[0];
    if (!DriveReady(drive, viewer.startDir[0])) {
        viewer.driveMessage = std::string(" Drive ") + drive + " niet gereed of bestaat niet.";
        return false;
    }
    bool found = false;
    FindNthFile(1, found);
    if (found) return true;
    if (DosError == kDosTooManyOpenFiles) {
        // No descriptor for the listing: the catalog may well be there, and
        // the open that follows tells whether it can be opened.
        viewer.fileName = kCatalogName;
        return true;
    }
    viewer.noFilesMessage = kNoFilesText;
    return false;
}

}  // namespace lorvan
