#pragma once
// The saved progress in a browser: the one-file store in a folder that the
// browser keeps in IndexedDB. The folder is read in before the game starts
// and written back after every flush.

#include <functional>
#include <memory>

#include "platform/blobstore/blob_store.hpp"

namespace gb::web {

// Mounts the progress folder and reads it in from IndexedDB, then calls
// `ready` (at once where the browser has no IndexedDB, as under node).
void load_progress_folder(std::function<void()> ready);

// The store over that folder; problems go to the browser console.
std::unique_ptr<BlobStore> open_browser_store();

}  // namespace gb::web
