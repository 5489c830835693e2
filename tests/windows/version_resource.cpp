// Reads the version resource of a DLL as Windows shows it in the file's
// properties, and checks it: file and product version VERSION both as numbers and
// as text, product name PRODUCT, and "BUILD build" in the description. Prints
// each mismatch; exits 1 on any.
//
// usage: version_resource DLL VERSION PRODUCT BUILD
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string text(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT size = 0;
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &size) || size == 0) return "<none>";
  return std::string(value);
}

std::string dotted(DWORD high, DWORD low) {
  return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) + "." +
         std::to_string(LOWORD(low));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: version_resource DLL VERSION PRODUCT BUILD\n");
    return 2;
  }
  const std::string version = argv[2], product = argv[3], build = argv[4];
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoA(argv[1], 0, size, info.data())) {
    std::fprintf(stderr, "%s: no version resource (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) || fixed == nullptr) {
    std::fprintf(stderr, "%s: no fixed version information\n", argv[1]);
    return 1;
  }
  struct Expected {
    const char* what;
    std::string got;
    std::string want;
  };
  const Expected expected[] = {
      {"fixed file version", dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), version},
      {"fixed product version", dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), version},
      {"FileVersion", text(info, "FileVersion"), version},
      {"ProductVersion", text(info, "ProductVersion"), version},
      {"ProductName", text(info, "ProductName"), product},
  };
  int failures = 0;
  for (const Expected& e : expected) {
    if (e.got == e.want) continue;
    std::fprintf(stderr, "%s: %s is '%s', not '%s'\n", argv[1], e.what, e.got.c_str(), e.want.c_str());
    ++failures;
  }
  const std::string description = text(info, "FileDescription");
  if (description.find(" " + build + " build") == std::string::npos) {
    std::fprintf(stderr, "%s: FileDescription '%s' does not name the %s build\n", argv[1], description.c_str(),
                 build.c_str());
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
