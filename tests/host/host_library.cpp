/*
 * Locates, loads and caches the built libraries for the host tests, and supplies their random bars
 * and test name suffixes. Tests either share one image per build through a mutex-guarded map or
 * load a private copy from a unique temporary path. Both routes pass through libraryPath and
 * loadQvrLibrary and throw std::runtime_error with the loader's message on failure.
 */
#include "host_library.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "random_walk.h"

namespace qvr::host {

std::string libraryPath(Build build) {
  return std::string(QVR_BUILD_TREE) + "/" + libraryFileName(std::string(buildName(build)));
}

const QvrLibrary& sharedLibrary(Build build) {
  static std::mutex mutex;
  static std::map<Build, QvrLibrary> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(build);
  if (it == loaded.end()) {
    QvrLibrary lib;
    std::string error;
    if (!loadQvrLibrary(libraryPath(build), lib, error)) throw std::runtime_error(error);
    // A failed load throws before this point, so the map holds only usable libraries and a later
    // call tries again.
    it = loaded.emplace(build, lib).first;
  }
  return it->second;
}

QvrLibrary freshLibraryCopy(Build build) {
  static std::atomic<int> copies{0};
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("qvr-host-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // dlopen returns the image already loaded when given the same file again, so each copy needs a
  // file of its own. The counter separates copies within the process, the process id in the
  // directory name separates processes.
  const fs::path copy = dir / (std::to_string(copies++) + "-" + std::string(buildName(build)) + ".so");
  fs::copy_file(libraryPath(build), copy, fs::copy_options::overwrite_existing);
  QvrLibrary lib;
  std::string error;
  if (!loadQvrLibrary(copy.string(), lib, error)) throw std::runtime_error(error);
  fs::remove(copy);  // the loaded image stays mapped
  return lib;
}

std::vector<HostBar> randomWalkBars(int count, unsigned seed, int barsPerDay) {
  return randomWalk(seed, count, {100, 0.4, barsPerDay});
}

std::string buildTestName(const ::testing::TestParamInfo<Build>& info) {
  std::string name(buildName(info.param));
  // GoogleTest accepts only letters, digits and underscores in parameter names.
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

}  // namespace qvr::host
