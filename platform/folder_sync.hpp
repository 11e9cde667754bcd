// Making a folder's entries durable: a file renamed or linked into a folder
// survives a power cut only once the folder itself is flushed, a step Windows'
// write-through moves don't need. Called by core's atomic file write, the
// database key's installer and the seal key's.
#pragma once
#include <filesystem>

namespace vantrel::platform {

// Flushes the folder (the current one when empty); a folder that can't be
// opened is passed over, as the rename before it has already happened.
void sync_folder(const std::filesystem::path& dir);

}  // namespace vantrel::platform
