/*
 * Opens a shared library at run time, fills a table of function pointers from it and passes bars
 * through that table. Small wrappers with the same names on both platforms hide the system loader,
 * so the loading code is written once. The table must be filled by a successful load before bars
 * are fed. The path functions work out where the library lies from the location of the running
 * program, not from the current directory.
 */
#include "library_calls.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

namespace {

#ifdef _WIN32
using Handle = HMODULE;
Handle openLibrary(const std::string& path) { return LoadLibraryA(path.c_str()); }
void* symbol(Handle h, const char* name) { return reinterpret_cast<void*>(GetProcAddress(h, name)); }
std::string lastError() { return "error " + std::to_string(GetLastError()); }
#else
using Handle = void*;
// RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps this
// library's symbols from serving libraries loaded afterwards.
Handle openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* symbol(Handle h, const char* name) { return dlsym(h, name); }
std::string lastError() {
  const char* e = dlerror();
  // dlerror returns null when no error is pending, and a std::string must not be built from null.
  return e ? e : "unknown error";
}
#endif

template <typename F>
bool resolve(Handle h, const char* name, F& out, std::string& error) {
  void* p = symbol(h, name);
  if (p == nullptr) {
    error = std::string("missing function ") + name;
    return false;
  }
  out = reinterpret_cast<F>(p);
  return true;
}

}  // namespace

bool loadQvrLibrary(const std::string& path, QvrLibrary& lib, std::string& error) {
  Handle h = openLibrary(path);
  if (h == nullptr) {
    error = "cannot load library " + path + ": " + lastError();
    return false;
  }
  // The chain stops at the first missing name, so error holds that name and the members after it
  // keep their earlier values.
  return resolve(h, "QVR_IndicatorInit", lib.init, error) && resolve(h, "QVR_IndicatorSetBar", lib.setBar, error) &&
         resolve(h, "QVR_IndicatorSetBarNoCalc", lib.setBarNoCalc, error) &&
         resolve(h, "QVR_IndicatorSetParameter", lib.setParameter, error) &&
         resolve(h, "QVR_IndicatorValue", lib.value, error) && resolve(h, "QVR_IndicatorError", lib.error, error) &&
         resolve(h, "QVR_IndicatorTest", lib.test, error);
}

std::string libraryFileName(const std::string& buildName) {
#ifdef _WIN32
  return buildName + "/QVRIndicators.dll";
#else
  return buildName + "/libQVRIndicators.so";
#endif
}

std::string programDirectory() {
#ifdef _WIN32
  std::vector<char> buf(32768);
  const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  std::string path(buf.data(), n);
  const size_t slash = path.find_last_of("\\/");
#else
  std::vector<char> buf(4096);
  // readlink writes no terminating zero, so the string is built from the returned length; a
  // failure (-1) gives an empty path.
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string path = n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
  const size_t slash = path.find_last_of('/');
#endif
  // Keeps the separator, so "/opt/a/tool" gives "/opt/a/"; without one the result is empty and
  // paths built on it are relative.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string defaultLibraryPath(const std::string& buildName, const std::string& installedDirectory) {
  const std::string beside = programDirectory() + libraryFileName(buildName);
  const std::string installed = programDirectory() + installedDirectory + libraryFileName(buildName);
  std::error_code ec;
  // The error_code overloads do not throw; a check that fails counts as a file that does not
  // exist.
  return !std::filesystem::exists(beside, ec) && std::filesystem::exists(installed, ec) ? installed : beside;
}

int feed(const QvrLibrary& lib, int id, const HostBar& b, bool calculate) {
  const auto call = calculate ? lib.setBar : lib.setBarNoCalc;
  return call(id, b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2);
}
