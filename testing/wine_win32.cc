#include <windows.h>  // GetModuleHandleA(), GetProcAddress()

#include "testing/wine.h"

namespace testing_support {

// Wine's ntdll tells its version; that of Windows has no such function.
bool runningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testing_support
