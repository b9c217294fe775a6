#pragma once
// Identifiers of the data carried in TamiloSetup.exe's own image.
#define IDI_APP_ICON 129
#define IDR_HELPER_DLL 201
#define IDR_THEME 202
