#pragma once
// The saved progress in a browser: the one-file store in a folder whose
// files the page keeps in the browser's local storage (one entry a file,
// base64). Local storage is written at once, so progress saved when the page
// is hidden or left (a reload, a phone switching apps) is never lost to a
// write still under way.

#include <memory>

#include "platform/blobstore/blob_store.hpp"

namespace gb::web {

// Fills the progress folder from local storage and opens the store over it;
// every flush writes the folder back. Problems go to the browser console.
std::unique_ptr<BlobStore> open_browser_store();

}  // namespace gb::web
