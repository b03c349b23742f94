#include "web/browser_store.hpp"

#include <emscripten.h>

#include <iostream>

namespace gb::web {

namespace {

constexpr const char* kFolder = "/progress";

std::function<void()>& ready_callback() {
    static std::function<void()> callback;
    return callback;
}

}  // namespace

}  // namespace gb::web

extern "C" {

// Called from the page's script when the folder has been read in.
EMSCRIPTEN_KEEPALIVE void gridblade_progress_loaded() {
    auto callback = std::move(gb::web::ready_callback());
    if (callback) callback();
}

}

// clang-format off
EM_JS(void, mount_and_load_progress, (), {
    FS.mkdir('/progress');
    if (typeof indexedDB === 'undefined') {
        _gridblade_progress_loaded();
        return;
    }
    FS.mount(IDBFS, {}, '/progress');
    FS.syncfs(true, function(error) {
        if (error) console.warn('saved progress could not be read from the browser: ' + error);
        _gridblade_progress_loaded();
    });
});

// Several flushes in one frame (every holder of a scene that closes) make one
// write to IndexedDB at a time: a flush while one is under way runs once more
// after it.
EM_JS(void, persist_progress, (), {
    if (typeof indexedDB === 'undefined') return;
    if (Module.gbSyncing) {
        Module.gbSyncAgain = true;
        return;
    }
    Module.gbSyncing = true;
    const run = function() {
        FS.syncfs(false, function(error) {
            if (error) console.warn('saved progress could not be written to the browser: ' + error);
            if (Module.gbSyncAgain) {
                Module.gbSyncAgain = false;
                run();
            } else {
                Module.gbSyncing = false;
            }
        });
    };
    run();
});
// clang-format on

namespace gb::web {

void load_progress_folder(std::function<void()> ready) {
    ready_callback() = std::move(ready);
    mount_and_load_progress();
}

std::unique_ptr<BlobStore> open_browser_store() {
    return BlobStore::open(std::string(kFolder) + "/progress.blob",
                           [](const std::string& message) { std::cerr << message << "\n"; },
                           [] { persist_progress(); });
}

}  // namespace gb::web
