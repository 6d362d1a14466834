// What a screen reader says for the driver form's controls beyond what template 102 shows: every
// other field is named by the label before it, and buttons and check boxes by their own texts.
#include "res/resource.h"
#include "res/templates.h"

namespace {
constexpr UINT kForm = IDD_PATCHDRIVER_DIALOG;

constexpr ACCESSIBLETEXT kTexts[] = {
    {kForm, IDC_CURRENT_VERSION, nullptr,
     "The version installed now; the check looks for a newer one"},
    {kForm, IDC_PRODUCT_NAME, nullptr, "The product's name in the directory servers' lists"},
    {kForm, IDC_DISPLAY_NAME, nullptr, "The product's name as the patch library's windows show it"},
    {kForm, IDC_DIRECTORY_SERVER1, "Directory Server 1",
     "A URL or folder that lists the product's patches; tried first"},
    {kForm, IDC_DIRECTORY_SERVER2, "Directory Server 2", "Tried when the first gives no answer"},
    {kForm, IDC_DIRECTORY_SERVER3, "Directory Server 3", "Tried when the others give no answer"},
    {kForm, IDC_PATCH_FOLDER, nullptr, "Where the downloaded patch is saved"},
    {kForm, IDC_SELECT_IMAGE, nullptr, "A bitmap shown in the Select Host dialog"},
    {kForm, IDC_BROWSE_SELECT_IMAGE, "Browse for the Select Dialog image",
     "Opens a file dialog to choose a bitmap (*.bmp)"},
    {kForm, IDC_PROXY_IMAGE, nullptr, "A bitmap shown in the Proxy Configuration dialog"},
    {kForm, IDC_BROWSE_PROXY_IMAGE, "Browse for the Proxy Dialog image",
     "Opens a file dialog to choose a bitmap (*.bmp)"},
    {kForm, IDC_DOWNLOAD_IMAGE, nullptr, "A bitmap shown in the Download dialog"},
    {kForm, IDC_BROWSE_DOWNLOAD_IMAGE, "Browse for the Download Dialog image",
     "Opens a file dialog to choose a bitmap (*.bmp)"},
    {kForm, IDC_ABORTABLE_CHECK, nullptr, "Whether the version check may be cancelled"},
    {kForm, IDC_AUTOMATIC, nullptr,
     "Checks the version, downloads a patch when one is found, and runs it"},
    {kForm, IDC_PATCH_FILE, nullptr, "Read only: where the patch downloaded in this run was saved"},
    {kForm, IDC_DELETE_PATCH, nullptr, "Deletes the file named in Downloaded Patch File"},
    {kForm, IDC_AUTO_DELETE, nullptr, "Deletes the downloaded patch when the window is closed"},
    {kForm, IDCANCEL, nullptr, "Saves the settings and closes the window"},
};
} // namespace

const std::span<const ACCESSIBLETEXT> g_accessibleTexts = kTexts;
