/* QVRIndicators: the library's version. Written by the CMake configure from the
 * project's version; edit the version there, not here. */
#ifndef QVR_VERSION_H
#define QVR_VERSION_H

#define QVR_VERSION_MAJOR 1
#define QVR_VERSION_MINOR 0
#define QVR_VERSION_PATCH 0
#define QVR_VERSION_STRING "1.0.0"

#endif /* QVR_VERSION_H */
