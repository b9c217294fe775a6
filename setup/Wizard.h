#pragma once
// The wizard's four pages inside the host window, their controls and click
// handlers, and the horizontal slide between pages.
#include <string>

namespace setup {

// Creates every page and control once, fills the SetupState's references and
// gives the install job its progress and slide hooks. Needs the attached
// host window in SetupState. The same as buildFirstPage, then
// buildOtherPages.
void buildWizard() noexcept;
// The four pages, the welcome page's controls, the close button and the
// window's keys and hooks: what the first frame shows and needs.
void buildFirstPage() noexcept;
// The controls of the three pages out of view, once after buildFirstPage
// (later calls do nothing).
void buildOtherPages() noexcept;

// Slides page `from` out and page `to` in on an animation thread of its own;
// a newer slide ends an older one after the older one's current step.
// Forward moves both pages to the left, backward to the right.
void slidePages(int from, int to, bool forward) noexcept;

// Starts the install job on a thread of its own, then applies the custom
// page's two options as their boxes stand. Once per process: true when this
// call started the job, false when a job was started before (a second click
// or an Enter on the button that kept the focus).
bool startInstall() noexcept;

// The shell's folder dialog; the chosen path in UTF-16 without surrounding
// blanks, or L"" when the user cancelled or picked nothing that is a path.
[[nodiscard]] std::wstring chooseFolder(const char* title, const char* initialSelection) noexcept;

// What the browse buttons ask for a folder; tests replace the dialog, which
// cannot be driven reliably. Whatever it returns goes through the same
// conversion for storing as the dialog's answer. Returns the previous
// chooser; null restores the dialog.
using FolderChooser = std::wstring (*)(const char* title, const char* initialSelection) noexcept;
FolderChooser setFolderChooser(FolderChooser chooser) noexcept;

// Click handlers (registered for XM_CLICK; their results are ignored).
void onAgreeClicked() noexcept;
void onLicenceClicked() noexcept;
void onCustomInstallClicked() noexcept;
void onQuickInstallClicked() noexcept;
void onBrowseInstallDir() noexcept;
void onBrowseGameDir() noexcept;
void onStartInstallClicked() noexcept;
void onBackClicked() noexcept;
void onExperienceNowClicked() noexcept;

// The title of the folder dialog of both browse buttons.
inline constexpr char kChooseFolderTitle[] = "请选择软件安装目录";
// Shown when the chosen folder's path cannot be stored (see storableFolder);
// the folder stays what it was.
inline constexpr char kFolderRefusedText[] = "所选目录的路径中含有无法保存的字符，请选择其他目录。";
inline constexpr char kFolderRefusedTitle[] = "提示";

}  // namespace setup
