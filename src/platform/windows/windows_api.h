// The Windows headers as the platform takes them: without the rarely used parts, and without
// the min and max macros and the A/W name macros that would rename our own methods.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
