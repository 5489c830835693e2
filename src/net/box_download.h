#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/box_slots.h"
#include "net/http_client.h"

namespace qvr {

inline constexpr int kBoxDownloadDone = 0;   // a reply was read, whatever it held
inline constexpr int kBoxNoSession = -2;     // no session could be opened
inline constexpr int kBoxUrlNotOpened = -3;  // no server address, no connection or no answer

// The most bytes of a reply body that a download reads.
inline constexpr std::size_t kMaxBoxReplyBytes = std::size_t{1} << 20;

// Fetches the boxes of symbolText at interval from boxServerAddress() within
// boxDownloadDeadline() and copies every box a reply line marks as present
// into its slot; slots no line marks keep their values. Five slots ask for
// five boxes a line, one slot for one box a line. Blocks until the reply has
// been read, kMaxBoxReplyBytes of it have been, or the deadline has passed:
// cut before the answer the download is kBoxUrlNotOpened, cut in the body
// kBoxDownloadDone with the lines completed before the cut.
int downloadBoxLevels(const char* symbolText, int32_t interval, BoxSlots slots) noexcept;

// The same through client from serverAddress.
int downloadBoxLevels(HttpClient& client, std::string_view serverAddress, const char* symbolText, int32_t interval,
                      BoxSlots slots) noexcept;

}  // namespace qvr
