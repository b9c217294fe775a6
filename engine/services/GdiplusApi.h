#pragma once
// The GDI+ headers need the COM property types that WIN32_LEAN_AND_MEAN
// leaves out of <windows.h>.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
