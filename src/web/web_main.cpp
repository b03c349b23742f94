// The game in a browser page (placeholder: steps Level1.1 headless).
#include <emscripten.h>

#include <iostream>

#include "app/session.hpp"
#include "platform/blobstore/blob_store.hpp"

int main() {
    auto store = gb::BlobStore::open("/progress/progress.blob",
                                     [](const std::string& m) { std::cerr << m << "\n"; });
    gb::app::Session session("/content", std::move(store), 1);
    session.store().set_string("LevelName", "Level1.1");
    session.world().load_scene_now("Level1.1");
    for (int i = 0; i < 500; ++i) session.world().step(0.02f);
    std::cout << "stepped " << session.world().time() << " s, errors "
              << session.world().error_reports().size() << "\n";
    return 0;
}
