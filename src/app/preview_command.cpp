#include "app/commands.hpp"
#include "app/preview.hpp"

namespace gb::app {

// Builds the level like `gridblade build` and draws it. The picture is written
// whenever the playing field was placed, error reports or not, since a level
// that half builds is just what an author wants to look at; the exit code is
// then 1 all the same. When nothing was built (no scene, an unknown level) no
// picture is written.
int preview_command(const PreviewOptions& options, std::ostream& out, std::ostream& err) {
    if (options.size < kMinPreviewWidth || options.size > kMaxPreviewWidth) {
        err << "preview: --size must be between " << kMinPreviewWidth << " and " << kMaxPreviewWidth
            << ", got " << options.size << "\n";
        return 2;
    }
    const auto scene =
        build_preview_scene(options.world.content, options.level, options.world.seed, err);
    if (!scene || !scene->field_placed) {
        err << "preview: " << options.level << " was not built; no picture written\n";
        return 1;
    }
    const PreviewLayout layout = layout_preview(*scene, options.size);
    const Raster picture = render_preview(*scene, layout);
    const std::vector<std::uint8_t> png = picture.png();
    std::string problem = "the picture could not be encoded";
    if (png.empty() || !write_file(options.out, png, problem)) {
        err << "preview: cannot write '" << options.out << "': " << problem << "\n";
        return 1;
    }
    out << "wrote " << options.out << " (" << picture.width() << "x" << picture.height()
        << "): " << options.level << ", seed " << scene->seed << ", " << scene->boxes.size()
        << " boxes, " << scene->arenas.size() << " arenas, " << scene->exits.size() << " exits, "
        << scene->error_reports << " error reports\n";
    return scene->error_reports == 0 ? 0 : 1;
}

}  // namespace gb::app
