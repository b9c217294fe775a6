#pragma once
// Identifiers of the data carried in TamiloSetup.exe's own image.
#define IDI_APP_ICON 129
#define IDR_HELPER_DLL 201
#define IDR_THEME 202
// The payload written out beside the program before installing.
#define IDR_ARCHIVER 203
#define IDR_FULL_ARCHIVE 204
#define IDR_UPGRADE_ARCHIVE 205
// The wizard's pictures (PNG).
#define IDR_WIZARD_BACKGROUND 210
#define IDR_WIZARD_LOGO 211
#define IDR_WIZARD_FINISH 212
#define IDR_CLOSE_NORMAL 213
#define IDR_CLOSE_HOVER 214
#define IDR_CLOSE_PRESSED 215
