/*
 * Finds the placement folder under the user's roaming application data folder.
 */
#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include "placement_folder.h"
#include "wide_text_win32.h"

Result<std::filesystem::path> placement_folder(std::string_view identifier) {
    PWSTR roaming = nullptr;
    HRESULT found = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming);
    if (FAILED(found)) {
        // The returned buffer is freed on failure too; freeing a null pointer does nothing.
        CoTaskMemFree(roaming);
        return fail("the roaming application data folder is unknown");
    }
    // The path copies the text before the buffer is freed.
    std::filesystem::path folder(roaming);
    CoTaskMemFree(roaming);
    return folder / wide_from_utf8(identifier);
}
