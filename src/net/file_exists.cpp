#include <cstdint>

#include "net/fetch.h"
#include "platform/files/files.h"

namespace tmall::net {

// Opened without blocking and kept only when regular: a FIFO in the way must not hang the caller,
// and a folder or device opens but holds no file to read.
bool FileExists(const std::string& path) { return files::OpenRegularFile(path, SIZE_MAX).has_value(); }

}  // namespace tmall::net
