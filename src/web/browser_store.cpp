#include "web/browser_store.hpp"

#include <emscripten.h>

#include <iostream>

// clang-format off
// Each file of the folder is an entry "gridblade:<file name>" of local
// storage; names other than plain file names are ignored.
EM_JS(void, read_progress_folder, (), {
    FS.mkdirTree('/progress');
    try {
        for (let i = 0; i < localStorage.length; i++) {
            const key = localStorage.key(i);
            if (!key.startsWith('gridblade:')) continue;
            const name = key.slice('gridblade:'.length);
            if (!/^[A-Za-z0-9._-]+$/.test(name)) continue;
            const text = atob(localStorage.getItem(key));
            const bytes = new Uint8Array(text.length);
            for (let j = 0; j < text.length; j++) bytes[j] = text.charCodeAt(j);
            FS.writeFile('/progress/' + name, bytes);
        }
    } catch (error) {
        console.warn('saved progress could not be read from the browser: ' + error);
    }
});

EM_JS(int, write_progress_folder, (), {
    try {
        const names = FS.readdir('/progress').filter(n => n !== '.' && n !== '..');
        for (const name of names) {
            const bytes = FS.readFile('/progress/' + name);
            let text = "";
            for (let i = 0; i < bytes.length; i += 8192) {
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
            }
            localStorage.setItem('gridblade:' + name, btoa(text));
        }
        for (let i = localStorage.length - 1; i >= 0; i--) {
            const key = localStorage.key(i);
            if (key.startsWith('gridblade:') && !names.includes(key.slice('gridblade:'.length))) {
                localStorage.removeItem(key);
            }
        }
        return 1;
    } catch (error) {
        console.warn('saved progress could not be written to the browser: ' + error);
        return 0;
    }
});
// clang-format on

namespace gb::web {

std::unique_ptr<BlobStore> open_browser_store() {
    read_progress_folder();
    auto store = BlobStore::open(
        "/progress/progress.blob", [](const std::string& message) { std::cerr << message << "\n"; },
        [] { return write_progress_folder() != 0; });
    // A damaged file was moved aside in the folder: keep that in the browser too.
    write_progress_folder();
    return store;
}

}  // namespace gb::web
